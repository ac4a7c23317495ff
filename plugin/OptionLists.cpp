/*
 * Holds option names and file types as constant arrays and copies a whole list, looked up by its
 * key, into a string vector. Style and material names come from one shared definition file; fonts,
 * environments and glints come from tables of other modules. A name's position is its option row,
 * so reordering an array changes what a row number means.
 */
#include "plugin/OptionLists.h"

#include <cstring>

#include "core/FontSet.h"
#include "render/EnvironmentTables.h"
#include "render/PostPlan.h"

namespace dvk {

// Looks.def is included twice with opposite macros: here each style leaves its name and the
// materials vanish, below it is the reverse.
#define DVK_STYLE(name, ...) name,
#define DVK_MATERIAL(name, ...)
const char* const kStyleNames[kNumStyles] = {
#include "plugin/Looks.def"
};
#undef DVK_STYLE
#undef DVK_MATERIAL

#define DVK_STYLE(name, ...)
#define DVK_MATERIAL(name, ...) name,
const char* const kMaterialNames[kNumMaterials] = {
#include "plugin/Looks.def"
};
#undef DVK_STYLE
#undef DVK_MATERIAL

// Must keep the order of MotionPreset, since ComputeMotion picks its case by row.
const char* const kMotionNames[kNumMotions] = {
    "Static", "Sway XY", "Spin Y",       "Spin X", "Swing",       "Float", "Tumble", "Pulse",
    "Flip",   "Coin Spin", "Wobble", "Orbit Camera", "Fly In", "Fly Through", "Shake", "Pendulum",
};

const char* const kLogoExts[kNumLogoExts] = {"png", "svg", "jpg", "jpeg", "bmp", "tga", "gif", "psd"};

const char* const kModelExts[kNumModelExts] = {
    "glb", "gltf", "fbx", "obj", "stl",  "ply",     "dae", "3ds", "blend", "c4d", "x",   "lwo",
    "lws", "ase",  "ms3d", "off", "3mf", "amf",     "ac",  "x3d", "wrl",   "md2", "md3", "md5mesh",
    "mdl", "dxf",  "b3d", "q3o", "q3s",  "nff",     "smd", "cob", "scn",   "xgl", "zgl", "ogex",
    "irrmesh", "irr", "ter", "hmp", "raw", "bvh", "csm", "sib", "iqm",   "ndo", "pmx", "mesh",
};

namespace {

// The length comes from the array's type. An array with fewer names than its declared count would
// end in null pointers, which cannot be made into strings.
template <size_t N>
void AppendAll(const char* const (&names)[N], std::vector<std::string>& out) {
  for (const char* name : names) out.emplace_back(name);
}

}  // namespace

bool AppendNamedList(const std::string& list, std::vector<std::string>& out) {
  if (list == "fonts") {
    for (const FontEntry& font : kFonts) out.emplace_back(font.name);
  } else if (list == "styles") {
    AppendAll(kStyleNames, out);
  } else if (list == "materials") {
    AppendAll(kMaterialNames, out);
  } else if (list == "envs") {
    for (const EnvEntry& env : kEnvs) out.emplace_back(env.name);
  } else if (list == "hdris") {
    for (const HdriEntry& hdri : kHdris) out.emplace_back(hdri.name);
  } else if (list == "motions") {
    AppendAll(kMotionNames, out);
  } else if (list == "glints") {
    AppendAll(kGlintStyles, out);
  } else if (list == "logoexts") {
    AppendAll(kLogoExts, out);
  } else if (list == "modelexts") {
    AppendAll(kModelExts, out);
  } else {
    // Nothing has been appended at this point.
    return false;
  }
  return true;
}

}  // namespace dvk
