// Builds tiny font files with just a table directory, stub cmap/glyf tables and
// a naming table: enough for the font list scan, nothing for a renderer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk::test {

struct NameRec {
  uint16_t platform, encoding, language, id;
  std::string text;  // ASCII; encoded per platform
};

inline void Be16(std::string& s, uint32_t v) {
  s.push_back(char(v >> 8));
  s.push_back(char(v));
}
inline void Be32(std::string& s, uint32_t v) {
  Be16(s, v >> 16);
  Be16(s, v & 0xffff);
}

inline std::string NameTable(const std::vector<NameRec>& names) {
  std::string storage, recs;
  for (const NameRec& n : names) {
    std::string enc;
    if (n.platform == 1) {
      enc = n.text;
    } else {
      for (char c : n.text) Be16(enc, uint8_t(c));
    }
    Be16(recs, n.platform);
    Be16(recs, n.encoding);
    Be16(recs, n.language);
    Be16(recs, n.id);
    Be16(recs, uint32_t(enc.size()));
    Be16(recs, uint32_t(storage.size()));
    storage += enc;
  }
  std::string t;
  Be16(t, 0);
  Be16(t, uint32_t(names.size()));
  Be16(t, uint32_t(6 + recs.size()));
  return t + recs + storage;
}

// One face whose tables start at base (absolute offsets, as in a collection).
inline std::string Face(const std::vector<NameRec>& names, uint32_t base, bool outlines = true) {
  std::vector<std::pair<std::string, std::string>> tables = {{"cmap", "\0\0\0\0"}};
  tables[0].second = std::string(4, '\0');
  if (outlines) tables.push_back({"glyf", std::string(4, '\0')});
  tables.push_back({"name", NameTable(names)});
  std::string head;
  Be32(head, 0x00010000);
  Be16(head, uint32_t(tables.size()));
  Be16(head, 0);
  Be16(head, 0);
  Be16(head, 0);
  uint32_t off = base + 12 + 16 * uint32_t(tables.size());
  std::string body;
  for (auto& t : tables) {
    head += t.first;
    Be32(head, 0);
    Be32(head, off + uint32_t(body.size()));
    Be32(head, uint32_t(t.second.size()));
    body += t.second;
  }
  return head + body;
}

inline std::vector<NameRec> WinNames(const std::string& family, const std::string& style,
                                     const std::string& full) {
  std::vector<NameRec> v = {{3, 1, 0x409, 1, family}, {3, 1, 0x409, 2, style}};
  if (!full.empty()) v.push_back({3, 1, 0x409, 4, full});
  return v;
}

// A collection of faces, each made by make(base offset).
template <class MakeFace>
std::string Collection(uint32_t count, MakeFace make) {
  std::string head = "ttcf";
  Be32(head, 0x00010000);
  Be32(head, count);
  const uint32_t dirEnd = 12 + 4 * count;
  std::string body;
  std::vector<uint32_t> offs;
  for (uint32_t i = 0; i < count; ++i) {
    offs.push_back(dirEnd + uint32_t(body.size()));
    body += make(i, offs.back());
  }
  for (uint32_t o : offs) Be32(head, o);
  return head + body;
}

}  // namespace dvk::test
