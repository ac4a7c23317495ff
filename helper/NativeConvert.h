// Native Cinema 4D and Blender files handed to the installed application,
// which exports them to a format the model importer reads. The exchange
// files live in the cache folder under this process's temporary names; the
// application runs there too, given every path from the root, so that
// nothing in the caller's working folder reaches it.
#pragma once
#include <string>
#include <vector>

namespace dvk {

constexpr double kConvertTimeoutSeconds = 240.0;

// The cache-folder path of this process's temporary file name:
// "tvx_" + process id + "_" + name, at most 63 characters.
std::string TempPath(const std::string& name);

// Entry names of folder without those beginning with '.', in descending byte
// order (so "App 2025" comes before "App 2024"); empty when it cannot be read.
std::vector<std::string> ListDir(const std::string& folder);

// Deletes a converted file and, for ".obj", its ".mtl"; nothing for "".
void RemoveConverted(const std::string& path);

// Where Cinema 4D's c4dpy and Blender are looked for, in order. A variable
// set to an empty text is no candidate.
std::vector<std::string> C4dCandidates();
std::vector<std::string> BlenderCandidates();

// The first candidate that is a regular file, or "".
std::string FirstExisting(const std::vector<std::string>& candidates);

// Converts a Cinema 4D file to FBX with c4dpy. True when the FBX exists
// afterwards (whatever c4dpy's exit code); converted is then its path.
bool ConvertC4d(const std::string& input, std::string& converted, std::string& error);

// Converts a Blender file with Blender in background mode. True when it left
// a glb, fbx or obj (tried in that order); converted is then its path.
bool ConvertBlend(const std::string& input, std::string& converted, std::string& error);

}  // namespace dvk
