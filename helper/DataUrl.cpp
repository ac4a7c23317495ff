/*
 * Locates data: URLs in raw SVG text and decodes one into a media type and bytes. FindHrefDataUrl
 * matches attributes by their characters, without parsing XML, and yields an offset range.
 * DecodeDataUrl takes such a value as a string, splits it at the first comma, undoes percent
 * escapes and hands the result to DecodeBase64 when the header asks for it. The character helpers
 * handle ASCII only and ignore the locale.
 */
#include "helper/DataUrl.h"

#include <cstring>

namespace dvk {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// word must be lower case, since only text is lowered. Testing at > size first keeps size - at
// from wrapping.
bool StartsNoCase(const char* text, size_t size, size_t at, const char* word) {
  const size_t n = std::strlen(word);
  if (at > size || size - at < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(text[at + i]) != word[i]) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Forgiving base64: blanks skipped, up to two '=' at a length that is a
// multiple of 4, a last group of 2 or 3 characters.
bool DecodeBase64(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  std::string text;
  text.reserve(in.size());
  for (uint8_t c : in)
    if (!Blank(char(c))) text.push_back(char(c));
  // Padding is dropped only at a full multiple of 4: "QQ==" becomes "QQ", while "QQ=" keeps its
  // '=' and fails below as an invalid character.
  if (text.size() % 4 == 0) {
    for (int i = 0; i < 2 && !text.empty() && text.back() == '='; ++i) text.pop_back();
  }
  // A single leftover character carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return false;
  out.clear();
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = Base64Value(c);
    // out may already hold bytes here, so the caller has to go by the return value.
    if (v < 0) return false;
    bits = (bits << 6) | uint32_t(v);
    if (++count == 4) {
      out.push_back(uint8_t(bits >> 16));
      out.push_back(uint8_t(bits >> 8));
      out.push_back(uint8_t(bits));
      bits = 0;
      count = 0;
    }
  }
  // Two characters carry 12 bits, of which the low 4 are spare: "QQ" is 16 and 16, so bits is 1040
  // and 1040 >> 4 gives 65, 'A'.
  if (count == 2) out.push_back(uint8_t(bits >> 4));
  // Three characters carry 18 bits: two bytes and 2 spare bits.
  if (count == 3) {
    out.push_back(uint8_t(bits >> 10));
    out.push_back(uint8_t(bits >> 2));
  }
  return true;
}

}  // namespace

bool FindHrefDataUrl(const char* text, size_t size, size_t from, size_t& begin, size_t& end) {
  for (size_t at = from; at + 4 <= size; ++at) {
    if (std::memcmp(text + at, "href", 4) != 0) continue;
    // The name must start the text or follow a blank or a colon, so "xlink:href" matches and
    // "xhref" does not.
    if (at > 0 && !Blank(text[at - 1]) && text[at - 1] != ':') continue;
    size_t i = at + 4;
    while (i < size && Blank(text[i])) ++i;
    if (i >= size || text[i] != '=') continue;
    ++i;
    while (i < size && Blank(text[i])) ++i;
    if (i >= size || (text[i] != '"' && text[i] != '\'')) continue;
    const char quote = text[i];
    const size_t value = i + 1;
    const void* close = std::memchr(text + value, quote, size - value);
    if (!close) return false;
    const size_t valueEnd = size_t(static_cast<const char*>(close) - text);
    size_t start = value;
    while (start < valueEnd && Blank(text[start])) ++start;
    if (StartsNoCase(text, valueEnd, start, "data:") &&
        !std::memchr(text + value, '&', valueEnd - value)) {
      // Leading blanks stay in the range; DecodeDataUrl skips them itself.
      begin = value;
      end = valueEnd;
      return true;
    }
    // Resumes behind the closing quote, so an "href" inside a value that was passed over is not
    // taken for an attribute.
    at = valueEnd;
  }
  return false;
}

bool DecodeDataUrl(const std::string& url, std::string& mime, std::vector<uint8_t>& bytes) {
  mime.clear();
  bytes.clear();
  size_t start = 0;
  while (start < url.size() && Blank(url[start])) ++start;
  if (!StartsNoCase(url.data(), url.size(), start, "data:")) return false;
  // What follows '#' names a fragment, not data.
  const size_t stop = url.find('#', start);
  const size_t comma = url.find(',', start);
  // With no '#', stop is npos, the largest size_t, and the comparison holds for any comma found. A
  // comma behind '#' belongs to the fragment.
  if (comma == std::string::npos || comma > stop) return false;

  std::string header = url.substr(start + 5, comma - start - 5);
  while (!header.empty() && Blank(header.back())) header.pop_back();
  bool base64 = false;
  // "image/png;base64" has 16 characters: cut is 10, header[9] is the ';', and the header shrinks
  // to "image/png". Without the semicolon the word does not select base64.
  if (header.size() >= 6 && StartsNoCase(header.data(), header.size(), header.size() - 6, "base64")) {
    size_t cut = header.size() - 6;
    while (cut > 0 && header[cut - 1] == ' ') --cut;
    if (cut > 0 && header[cut - 1] == ';') {
      base64 = true;
      header.resize(cut - 1);
    }
  }
  const size_t params = header.find(';');
  std::string type = header.substr(0, params);
  size_t a = 0, b = type.size();
  while (a < b && Blank(type[a])) ++a;
  while (b > a && Blank(type[b - 1])) --b;
  type = type.substr(a, b - a);
  for (char& c : type) c = Lower(c);
  // No media type, or plain text (the default of a URL without one): the
  // decoder goes by the bytes.
  const size_t slash = type.find('/');
  if (slash != std::string::npos && slash > 0 && slash + 1 < type.size() && type != "text/plain")
    mime = type;

  std::vector<uint8_t> raw;
  const size_t last = stop == std::string::npos ? url.size() : stop;
  raw.reserve(last - comma);
  for (size_t i = comma + 1; i < last; ++i) {
    // An incomplete or non-hex escape stays as literal text, and none may reach into the fragment.
    // "%2B" gives 2 * 16 + 11 = 43, '+'.
    if (url[i] == '%' && i + 2 < last && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      raw.push_back(uint8_t(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])));
      i += 2;
    } else {
      raw.push_back(uint8_t(url[i]));
    }
  }
  if (!base64) {
    bytes.swap(raw);
    return true;
  }
  // Unescaping comes first because the base64 text may itself be escaped, such as "%3D" for '='.
  return DecodeBase64(raw, bytes);
}

}  // namespace dvk
