// The Python converter scripts run inside the installed applications.
#pragma once

namespace dvk {

// c4dpy script: argv[1] the Cinema 4D file, argv[2] the FBX to write. Exits
// 0 when saved, 2 when the document does not load, 3 when saving fails.
extern const char* const kC4dScript;

// Blender script: after "--" the glb, fbx and obj paths to try in turn.
// Curves, text, surfaces and metaballs are turned into meshes first. Exits 0
// once one exporter wrote a non-empty file (failed attempts leave no file),
// else 3.
extern const char* const kBlendScript;

}  // namespace dvk
