// Font-list mode: scans font folders, reads the naming table of every face of
// every TrueType, OpenType and collection file, and writes the sorted list of
// installed fonts with the folders' modification stamps. Files are parsed by
// hand (table directory and naming table only): the font library never sees
// a file that was not chosen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dvk {

struct DirEntry {
  std::string name;
  bool isDir = false;
};

struct FaceInfo {
  std::string fullName;
  std::string family;
  std::string style;
  bool usable = false;  // has a cmap and glyf or CFF outlines
};

// Folders and regular files of folder in the system's order, without names
// starting with '.', at most 20,000; an unopenable folder gives none.
std::vector<DirEntry> ListDirectory(const std::string& folder);

// Appends the .ttf/.otf/.ttc/.otc files under folder, down to depth 2.
void CollectFontFiles(const std::string& folder, int depth, std::vector<std::string>& files);

// Appends code point cp as UTF-8 (no validity check).
void PutU8(std::string& s, uint32_t cp);

// Faces of an open font file, in collection order; a face that cannot be read
// has empty names.
std::vector<FaceInfo> ReadFontFaces(FILE* f);

// Scans FontDirs() (or fontDir alone when it is not empty) and writes the font
// list file to outPath. Returns 0, or 6 after reporting "cannot write the cache folder".
int ListFontsMode(const std::string& outPath, const std::string& fontDir);

}  // namespace dvk
