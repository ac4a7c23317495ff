// The import helper's command line: one pass, left to right, into plain fields.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

enum class ImportMode { Usage, ListFonts, Picture, Text, Model };

struct ImportArgs {
  std::string in;        // --in: model file
  std::string out;       // --out: output file (required)
  std::string err;       // --err: error file
  std::string logo;      // --logo: picture file
  std::string font;      // --font: font file
  std::string textFile;  // --textfile: text as UTF-8
  std::string fontDir;   // --fontdir: one font folder instead of the system ones
  int32_t face = 0;      // --face, clamped to 0..63
  float line = 0.5f;     // --line: line spacing
  float spacing = 0.0f;  // --spacing: letter spacing
  int64_t maxTris = 3000000;  // --max-tris, clamped to 1,000..50,000,000
  bool listFonts = false;     // --listfonts
};

// Parses the arguments after the program path. Options come in name/value
// pairs; "--listfonts" stands alone and counts only where a name is expected,
// so it can also be the value of another option. Unknown names are skipped
// with their value, a last name without a value is ignored, later pairs win.
// Numbers are read as C's atoi/atof would in the "C" locale, whatever the
// process locale says: text that is no number gives 0.
ImportArgs ParseImportArgs(const std::vector<std::string>& args);

// The mode a parsed command line selects, first match wins: no --out, font
// list, picture, text, model.
ImportMode SelectMode(const ImportArgs& a);

// Locale-independent prefix conversions with atoi/atol/atof semantics.
int64_t ParseIntPrefix(const std::string& s);
double ParseFloatPrefix(const std::string& s);

}  // namespace dvk
