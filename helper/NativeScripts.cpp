/*
 * Holds the two export scripts as raw string literals, which ConvertC4d and ConvertBlend write to
 * a temporary file and hand to the application. Both callers judge success by the exported file's
 * existence; the exit code only ends up in their error text.
 */
#include "helper/NativeScripts.h"

namespace dvk {

const char* const kC4dScript = R"PY(import sys
import c4d
doc = c4d.documents.LoadDocument(sys.argv[1], c4d.SCENEFILTER_OBJECTS | c4d.SCENEFILTER_MATERIALS)
if doc is None:
    sys.exit(2)
ok = c4d.documents.SaveDocument(doc, sys.argv[2], c4d.SAVEDOCUMENTFLAGS_DONTADDTORECENTLIST, 1026370)
sys.exit(0 if ok else 3)
)PY";

// A failed mesh conversion is only printed, and export goes on. Each exporter sits in a lambda so
// that an operator missing from the running Blender raises inside attempt's try and the next one
// gets its turn. A failed attempt deletes its file, since ConvertBlend takes the first that
// exists.
const char* const kBlendScript = R"PY(import os
import sys
import bpy

glb, fbx, obj = sys.argv[sys.argv.index("--") + 1:][:3]

try:
    layer = bpy.context.view_layer
    shapes = [o for o in layer.objects
              if o.visible_get() and o.type in {'CURVE', 'FONT', 'SURFACE', 'META'}]
    if shapes:
        for o in layer.objects:
            o.select_set(o in shapes)
        layer.objects.active = shapes[0]
        bpy.ops.object.convert(target='MESH')
except Exception as e:
    print("Olvane: convert to mesh failed", e)


def attempt(path, export):
    try:
        export()
        if os.path.isfile(path) and os.path.getsize(path) > 0:
            return True
    except Exception as e:
        print("Olvane: export failed", e)
    try:
        os.remove(path)
    except OSError:
        pass
    return False


ok = (attempt(glb, lambda: bpy.ops.export_scene.gltf(filepath=glb, export_format='GLB', export_apply=True))
      or attempt(glb, lambda: bpy.ops.export_scene.gltf(filepath=glb, export_format='GLB'))
      or attempt(fbx, lambda: bpy.ops.export_scene.fbx(filepath=fbx, use_mesh_modifiers=True))
      or attempt(obj, lambda: bpy.ops.wm.obj_export(filepath=obj, apply_modifiers=True, export_materials=True))
      or attempt(obj, lambda: bpy.ops.export_scene.obj(filepath=obj, use_mesh_modifiers=True)))
sys.exit(0 if ok else 3)
)PY";

}  // namespace dvk
