// Scratch folders for test and benchmark programs, gone when the program ends.
#pragma once
#include <string>

namespace dvk {

// Makes a new folder /tmp/<prefix>XXXXXX and returns its path ("" on failure).
// The folder and all it holds are removed when the calling process exits
// normally; a forked child that exits leaves it to its parent.
std::string MakeScratchDir(const char* prefix);

}  // namespace dvk
