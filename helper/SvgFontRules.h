// The font-size declarations of CSS as far as an upper bound of an SVG
// element's font size needs them: inline declarations, style-sheet rules
// with the subject of each selector (the last compound: its element name,
// classes and id; attribute tests, pseudo-classes and ancestors are taken to
// match), and the sizes that font-size and font values give.
#pragma once
#include <string>
#include <vector>

namespace dvk {

// A declaration that may set the font size: a font-size or font property.
struct FontDeclaration {
  bool shorthand = false;  // font: the size is one of its words
  std::string value;       // without !important
};

// What an element must carry for a selector to select it; empty parts test nothing.
struct SelectorSubject {
  std::string element;
  std::string id;
  std::vector<std::string> classes;
};

struct FontRule {
  std::vector<SelectorSubject> subjects;
  std::vector<FontDeclaration> declarations;
};

// The font declarations of an inline style attribute's text, in order.
std::vector<FontDeclaration> ParseFontDeclarations(const std::string& text);

// Appends the rules of a style sheet that declare a font size. Rules inside
// at-rule blocks count as well; @import of a data: URL is read when depth
// allows, otherwise the sheet counts as unreadable. False when an import
// went too deep.
bool ParseFontRules(const std::string& sheet, int depth, std::vector<FontRule>& rules);

// The largest size a declaration can give in user units, for a parent whose
// size is at most parent; negative when it sets none (not a size, or a
// value librsvg would drop). sure, when given, tells whether the value is
// one librsvg certainly takes (a font-size of a known unit or keyword), so
// that the inherited size is not in play.
double DeclaredFontSize(const FontDeclaration& d, double parent, bool* sure = nullptr);

}  // namespace dvk
