/*
 * Turns CSS text into font-size candidates in two stages. ParseFontRules walks a sheet once, hands
 * each rule's body to ParseFontDeclarations and its prelude to ParseSelectors, and calls itself
 * for imported sheets; values stay text at this stage, because relative sizes need a parent.
 * DeclaredFontSize later turns one stored value into a number through WordSize and KeywordSize.
 * Splitting relies on FindOutside, so separators inside quotes, parentheses and brackets do not
 * cut a value. Doubtful input tends to be read as the larger size or the wider match, as an upper
 * bound needs.
 */
#include "helper/SvgFontRules.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "helper/DataUrl.h"

namespace dvk {

namespace {

// Bounds the recursion of ParseFontRules. A sheet read at depth 8 may not import another, so a
// caller that starts at 1 instead of 0 gets one level less.
constexpr int kMaxImportDepth = 8;
constexpr double kInitialSize = 12.0;  // librsvg's "medium"
constexpr double kKeywordStep = 1.2;   // between absolute keywords, and larger / smaller

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Changes ASCII letters only, so UTF-8 bytes in names pass through and the locale plays no part.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string StripComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) break;
      out.push_back(' ');
      i = end + 1;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The position of the first of stops at or after from that stands outside
// quotes, parentheses and brackets; npos when none.
size_t FindOutside(const std::string& s, size_t from, const char* stops) {
  int depth = 0;
  char quote = 0;
  for (size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    if (quote) {
      // An escaped character, a quote above all, cannot end the string.
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      // Braces do not count towards the depth, so callers can search for them as stops. An
      // unmatched closer leaves the depth at 0 instead of making it negative.
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth == 0) {
      for (const char* p = stops; *p; ++p)
        if (c == *p) return i;
    }
  }
  return std::string::npos;
}

// Empty pieces are kept and there is at least one piece: "a,,b" gives "a", "" and "b", and an
// empty string gives one empty piece. Callers have to cope with empty ones.
std::vector<std::string> SplitOutside(const std::string& s, const char* stops) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = FindOutside(s, from, stops);
    parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// '|' and '*' count as part of a name, so that ParseCompound gets a namespace prefix or the
// universal selector in one read.
bool IdentChar(char c) { return !Blank(c) && c != '.' && c != '#' && c != '[' && c != ':' && c != '('; }

// May return an empty name and leave i where it was, so a loop around it must advance i itself.
std::string ReadIdent(const std::string& s, size_t& i) {
  const size_t b = i;
  while (i < s.size() && IdentChar(s[i])) ++i;
  return s.substr(b, i - b);
}

// Moves i past the bracketed or parenthesised group that starts at it.
void SkipGroup(const std::string& s, size_t& i, char open, char close) {
  int depth = 0;
  for (; i < s.size(); ++i) {
    if (s[i] == open) ++depth;
    if (s[i] == close && --depth == 0) {
      ++i;
      return;
    }
  }
}

// Keeps the tests on element, id and classes and skips the others, which can only widen the match.
// "svg|Text.Big#a:not(.x)" gives element "text", class "big" and id "a". Names are lowercased, so
// they must be compared with lowercased ones.
SelectorSubject ParseCompound(const std::string& compound) {
  SelectorSubject subject;
  size_t i = 0;
  std::string element = ReadIdent(compound, i);
  const size_t bar = element.rfind('|');
  if (bar != std::string::npos) element = element.substr(bar + 1);
  if (element != "*") subject.element = Lower(element);
  while (i < compound.size()) {
    const char c = compound[i];
    if (c == '.' || c == '#') {
      ++i;
      const std::string name = Lower(ReadIdent(compound, i));
      if (c == '.') subject.classes.push_back(name);
      else subject.id = name;
    } else if (c == '[') {
      SkipGroup(compound, i, '[', ']');
    } else if (c == ':') {
      while (i < compound.size() && compound[i] == ':') ++i;
      ReadIdent(compound, i);
      if (i < compound.size() && compound[i] == '(') SkipGroup(compound, i, '(', ')');
    } else {
      ++i;
    }
  }
  return subject;
}

// Each selector's subject: what follows its last combinator.
std::vector<SelectorSubject> ParseSelectors(const std::string& prelude) {
  std::vector<SelectorSubject> subjects;
  for (const std::string& part : SplitOutside(prelude, ",")) {
    // Without trimming, a trailing blank would count as the last combinator and leave an empty
    // subject, which matches every element.
    const std::string selector = Trim(part);
    size_t start = 0;
    for (size_t at = 0; (at = FindOutside(selector, at, " \t\n\r\f>+~")) != std::string::npos; ++at)
      start = at + 1;
    subjects.push_back(ParseCompound(selector.substr(start)));
  }
  return subjects;
}

// The sheet named by an @import prelude, when it is a readable data: URL.
bool ImportedSheet(const std::string& prelude, std::string& sheet) {
  std::string rest = Trim(prelude);
  // Text after the closing parenthesis or quote, such as a media list, is dropped, so a
  // conditional import is read as if it applied.
  if (Lower(rest.substr(0, 4)) == "url(") {
    const size_t close = rest.find(')');
    rest = Trim(rest.substr(4, close == std::string::npos ? std::string::npos : close - 4));
  }
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    const size_t close = rest.find(rest[0], 1);
    rest = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  std::string mime;
  std::vector<uint8_t> bytes;
  if (!DecodeDataUrl(rest, mime, bytes)) return false;
  sheet.assign(bytes.begin(), bytes.end());
  return true;
}

// "medium" has index 3, so "large" is 12 * 1.2 = 14.4 and "x-small" is 12 / 1.44, about 8.33. A
// negative result means the word is no size keyword.
double KeywordSize(const std::string& word, double parent) {
  static const char* const kAbsolute[] = {"xx-small", "x-small", "small",    "medium",
                                          "large",    "x-large", "xx-large", "xxx-large"};
  for (int k = 0; k < 8; ++k)
    if (word == kAbsolute[k]) return kInitialSize * std::pow(kKeywordStep, k - 3);
  if (word == "larger") return parent * kKeywordStep;
  if (word == "smaller") return parent / kKeywordStep;
  if (word == "inherit" || word == "unset" || word == "revert") return parent;
  if (word == "initial") return kInitialSize;
  return -1.0;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Whether text is a whole CSS number: strtod also reads "5." and "0x10",
// which CSS reads otherwise.
bool CssNumber(const std::string& text) {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && Digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    size_t fraction = 0;
    for (++i; i < text.size() && Digit(text[i]); ++i) ++fraction;
    if (fraction == 0) return false;
    digits += fraction;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    for (; i < text.size() && Digit(text[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

// One word of a value: a keyword or a number with its unit. known tells
// whether the unit or keyword is one librsvg reads.
double WordSize(const std::string& word, double parent, bool& known) {
  known = false;
  if (word.empty()) return -1.0;
  const char c = word[0];
  // Words such as "inf" and "nan" would be numbers to strtod; the first character sends them to
  // the keywords instead.
  if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) {
    const double size = KeywordSize(word, parent);
    known = size >= 0.0;
    return size;
  }
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || std::isnan(v)) return -1.0;
  const std::string unit = end;
  // An unsure number still yields a size: "-20px" gives 20 and "0x10" gives 16, both with known
  // false.
  known = std::isfinite(v) && v >= 0.0 && CssNumber(word.substr(0, size_t(end - word.c_str())));
  double scale;
  if (unit.empty() || unit == "px") scale = 1.0;
  else if (unit == "in") scale = 96.0;
  else if (unit == "cm") scale = 96.0 / 2.54;
  else if (unit == "mm") scale = 96.0 / 25.4;
  else if (unit == "pt") scale = 96.0 / 72.0;
  else if (unit == "pc") scale = 16.0;
  else if (unit == "em") scale = parent;
  else if (unit == "ex") scale = parent / 2.0;
  else if (unit == "%") scale = parent / 100.0;
  else {
    known = false;
    // With a parent of 12, "2vw" gives 2 * 96 = 192.
    scale = std::fmax(96.0, parent);  // a unit librsvg may learn: the largest reading
  }
  return std::fabs(v) * scale;
}

}  // namespace

std::vector<FontDeclaration> ParseFontDeclarations(const std::string& text) {
  std::vector<FontDeclaration> out;
  // Repeated declarations all stay, since no cascade is worked out here.
  for (const std::string& piece : SplitOutside(StripComments(text), ";")) {
    const size_t colon = piece.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(Trim(piece.substr(0, colon)));
    if (name != "font-size" && name != "font") continue;
    std::string value = Trim(piece.substr(colon + 1));
    const size_t bang = value.find('!');
    if (bang != std::string::npos) value = Trim(value.substr(0, bang));
    out.push_back({name == "font", value});
  }
  return out;
}

bool ParseFontRules(const std::string& sheet, int depth, std::vector<FontRule>& rules) {
  const std::string text = StripComments(sheet);
  // One import that is too deep makes the result false for good, but the walk goes on. The
  // recursive call stands left of the && so that its rules are appended even after an earlier
  // failure.
  bool ok = true;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (Blank(text[i]) || text[i] == '}')) ++i;  // '}' ends an at-rule block
    if (i >= text.size()) break;
    if (text[i] == '@') {
      // The rules of an at-rule's block are read as if it were not there.
      const size_t stop = FindOutside(text, i, ";{");
      const std::string prelude = text.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
      if (Lower(prelude.substr(0, 7)) == "@import") {
        std::string imported;
        if (ImportedSheet(prelude.substr(7), imported)) {
          if (depth >= kMaxImportDepth) ok = false;
          else ok = ParseFontRules(imported, depth + 1, rules) && ok;
        }
      }
      if (stop == std::string::npos) break;
      // After ';' the statement is over. After '{' the walk continues inside the block, and the
      // block's own '}' is skipped at the top of the loop.
      i = stop + 1;
      continue;
    }
    const size_t open = FindOutside(text, i, "{}");
    if (open == std::string::npos) break;
    // A '}' before any '{' means bare declarations, as in an @font-face block; they belong to no
    // selector and are passed over.
    if (text[open] == '}') {
      i = open + 1;
      continue;
    }
    size_t close = FindOutside(text, open + 1, "}");
    // A body left open runs to the end of the sheet and still counts.
    if (close == std::string::npos) close = text.size();
    FontRule rule;
    rule.declarations = ParseFontDeclarations(text.substr(open + 1, close - open - 1));
    if (!rule.declarations.empty()) {
      rule.subjects = ParseSelectors(text.substr(i, open - i));
      rules.push_back(std::move(rule));
    }
    i = close + 1;
  }
  return ok;
}

double DeclaredFontSize(const FontDeclaration& d, double parent, bool* sure) {
  // WordSize and KeywordSize compare with lowercase names, so the value must be lowered first.
  const std::string value = Lower(Trim(d.value));
  bool known = false;
  if (sure) *sure = false;
  if (!d.shorthand) {
    const double size = WordSize(value, parent, known);
    if (sure) *sure = known;
    return size;
  }
  // font: [style] [variant] [weight] [stretch] size[/line-height] family.
  // Every word is read as a size; the family's may be quoted.
  double best = -1.0;
  // "bold 20px/1.5 serif" gives 20, as the line height is cut off and the other words are no
  // sizes. "700 20px serif" gives 700: the weight reads as a plain number, which is too large but
  // still a bound. Hence sure stays false for the shorthand.
  for (const std::string& part : SplitOutside(value, " \t\n\r\f,")) {
    const std::string word = part.substr(0, part.find('/'));
    if (word.empty() || word[0] == '"' || word[0] == '\'') continue;
    best = std::fmax(best, WordSize(word, parent, known));
  }
  return best;
}

}  // namespace dvk
