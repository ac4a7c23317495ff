/*
 * Turns the argument list into plain fields and those into one mode. ParseImportArgs converts
 * numbers through the two prefix parsers, which share SkipLead for blanks and sign; SelectMode
 * then looks only at the resulting fields. Nothing here reports an error: text that is no number
 * becomes 0 and is then clamped where a range applies.
 */
#include "helper/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace dvk {

namespace {

// Skips what atoi/atof skip before the number: white space and one '+'.
const char* SkipLead(const std::string& s, bool& negative) {
  const char* p = s.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  negative = false;
  // from_chars accepts no plus sign, so it is stepped over here.
  if (*p == '+') ++p;
  else if (*p == '-' && (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '.')) {
    negative = true;
    ++p;
  }
  return p;
}

}  // namespace

int64_t ParseIntPrefix(const std::string& s) {
  bool negative = false;
  const char* p = SkipLead(s, negative);
  const char* end = s.c_str() + s.size();
  uint64_t v = 0;
  auto r = std::from_chars(p, end, v);
  if (r.ec == std::errc::result_out_of_range) v = std::numeric_limits<uint64_t>::max();
  else if (r.ec != std::errc()) return 0;
  // Saturate rather than overflow: a huge number is clamped by the caller anyway.
  const uint64_t lim = uint64_t(std::numeric_limits<int64_t>::max());
  // The limit is symmetric, so the negation below cannot overflow; a huge negative number gives
  // -(2^63 - 1).
  if (v > lim) v = lim;
  return negative ? -int64_t(v) : int64_t(v);
}

double ParseFloatPrefix(const std::string& s) {
  bool negative = false;
  const char* p = SkipLead(s, negative);
  const char* end = s.c_str() + s.size();
  double v = 0.0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) return negative ? -HUGE_VAL : HUGE_VAL;
  if (r.ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

ImportArgs ParseImportArgs(const std::vector<std::string>& args) {
  ImportArgs a;
  for (size_t i = 0; i < args.size();) {
    const std::string& name = args[i];
    if (name == "--listfonts") {
      a.listFonts = true;
      ++i;
      continue;
    }
    if (i + 1 >= args.size()) break;  // a last name without a value
    const std::string& value = args[i + 1];
    // Both slots are consumed before the name is known, so "--foo --listfonts" skips the pair and
    // lists nothing.
    i += 2;
    // Integers are clamped in 64 bits before narrowing: "--face 4294967297" gives 63 instead of
    // wrapping to 1, and "--max-tris abc" reads as 0 and becomes 1000.
    if (name == "--in") a.in = value;
    else if (name == "--out") a.out = value;
    else if (name == "--err") a.err = value;
    else if (name == "--logo") a.logo = value;
    else if (name == "--font") a.font = value;
    else if (name == "--textfile") a.textFile = value;
    else if (name == "--fontdir") a.fontDir = value;
    else if (name == "--face") a.face = int32_t(std::clamp<int64_t>(ParseIntPrefix(value), 0, 63));
    else if (name == "--line") a.line = float(ParseFloatPrefix(value));
    else if (name == "--spacing") a.spacing = float(ParseFloatPrefix(value));
    else if (name == "--max-tris")
      a.maxTris = std::clamp<int64_t>(ParseIntPrefix(value), 1000, 50000000);
  }
  return a;
}

ImportMode SelectMode(const ImportArgs& a) {
  // Tested first, so even --listfonts needs an --out.
  if (a.out.empty()) return ImportMode::Usage;
  if (a.listFonts) return ImportMode::ListFonts;
  if (!a.logo.empty()) return ImportMode::Picture;
  if (!a.font.empty()) return ImportMode::Text;
  return ImportMode::Model;
}

}  // namespace dvk
