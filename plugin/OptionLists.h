// Name lists behind the plug-in's option parameters and file filters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

constexpr int32_t kNumStyles = 32;
constexpr int32_t kNumMaterials = 50;
constexpr int32_t kNumMotions = 16;
constexpr int32_t kNumLogoExts = 8;
constexpr int32_t kNumModelExts = 48;

// Style and material names in option order (rows of Looks.def).
extern const char* const kStyleNames[kNumStyles];
extern const char* const kMaterialNames[kNumMaterials];

// Motion presets, in the order of the Motion option.
extern const char* const kMotionNames[kNumMotions];

// File types offered for Logo File and 3D File (lower case, no dot).
extern const char* const kLogoExts[kNumLogoExts];
extern const char* const kModelExts[kNumModelExts];

// Appends the entries of a named list ("fonts", "styles", "materials", "envs",
// "hdris", "motions", "glints", "logoexts", "modelexts") to out. Returns false
// for an unknown list name.
bool AppendNamedList(const std::string& list, std::vector<std::string>& out);

}  // namespace dvk
