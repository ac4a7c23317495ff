#include "core/TextDecode.h"

#include "core/TextCompose.h"

namespace dvk {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// First pass: bytes to code points, escapes, CR and TAB.
std::vector<uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '\\' && i + 1 < n && (text[i + 1] == 'n' || text[i + 1] == 'N')) {
      out.push_back('\n');
      i += 2;
      continue;
    }
    size_t follow = 0;
    uint32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      follow = 1;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      follow = 2;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      follow = 3;
      c = b & 0x07;
    } else {
      c = kReplacement;  // stray continuation byte or 0xF8..0xFF
    }
    if (i + follow >= n) {
      c = kReplacement;  // sequence cut off by the end of the text
      follow = 0;
    }
    for (size_t k = 1; k <= follow; ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    i += 1 + follow;
    if (c == '\r') continue;
    out.push_back(c == '\t' ? ' ' : c);
  }
  return out;
}

bool IsCombiningMark(uint32_t c) { return c >= 0x300 && c <= 0x36F; }

}  // namespace

std::vector<uint32_t> DecodeText(const std::string& text) {
  const std::vector<uint32_t> decoded = DecodeUtf8(text);
  std::vector<uint32_t> out;
  out.reserve(decoded.size());
  for (uint32_t c : decoded) {
    if (!IsCombiningMark(c)) {
      out.push_back(c);
      continue;
    }
    if (out.empty()) continue;  // a leading mark has nothing to sit on
    uint32_t& p = out.back();
    if (uint32_t composed = FindCompose(p, c)) {
      p = composed;
      continue;
    }
    // A second mark: recompose from the base, applying the new mark first.
    uint32_t base = 0, first = 0;
    if (FindDecompose(p, base, first)) {
      if (uint32_t q = FindCompose(base, c)) {
        if (uint32_t r = FindCompose(q, first)) p = r;
      }
    }
  }
  return out;
}

}  // namespace dvk
