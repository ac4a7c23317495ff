#include "core/FontCtx.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace dvk {
namespace {

// What the library may allocate while it builds one glyph outline: blocks of
// at most limit bytes, the first that fits taken from a block reserved
// beforehand. Its CFF reader writes through whatever it gets, so a CFF outline
// is reserved in full; its glyf reader gives up on a null block. Either way a
// refusal fails the glyph.
struct OutlineHeap {
  size_t limit = 0;
  void* reserved = nullptr;
  size_t reservedBytes = 0;
  bool reservedInUse = false;
  bool refused = false;
};

void* OutlineAlloc(size_t n, void* heap);
void OutlineFree(void* p, void* heap);

}  // namespace
}  // namespace dvk

// The only user of stb_truetype: its functions stay local to this file, so no
// other library compiling it can clash at link time. Its asserts fire on
// malformed data that the checks below leave to its own bounded reading; they
// must not end the process in a debug build. Its allocations go to the
// outline heap set in its font information's userdata.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STBTT_assert(x) ((void)0)
#define STBTT_malloc(x, u) dvk::OutlineAlloc(x, u)
#define STBTT_free(x, u) dvk::OutlineFree(x, u)
#include <stb/stb_truetype.h>

namespace dvk {
namespace {

void* OutlineAlloc(size_t n, void* heap) {
  OutlineHeap* h = static_cast<OutlineHeap*>(heap);
  if (h == nullptr || n > h->limit) {
    if (h != nullptr) h->refused = true;
    return nullptr;
  }
  if (h->reserved != nullptr && !h->reservedInUse && n <= h->reservedBytes) {
    h->reservedInUse = true;
    return h->reserved;
  }
  void* p = ::operator new(n, std::nothrow);
  if (p == nullptr) h->refused = true;
  return p;
}

void OutlineFree(void* p, void* heap) {
  OutlineHeap* h = static_cast<OutlineHeap*>(heap);
  if (h != nullptr && p != nullptr && p == h->reserved) h->reservedInUse = false;
  else ::operator delete(p);
}

uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

bool IsCollection(const uint8_t* data) {
  return data[0] == 't' && data[1] == 't' && data[2] == 'c' && data[3] == 'f';
}

// stb_truetype reads a collection's offset table without knowing the size:
// refuse face indices whose table entry lies outside the data.
bool FaceEntryInside(const uint8_t* data, uint64_t size, int faceIndex) {
  if (!IsCollection(data)) return true;
  const uint64_t numFaces = ReadU32(data + 8);
  if (uint64_t(faceIndex) >= numFaces) return true;  // stb answers -1 itself
  return 12 + 4 * (uint64_t(faceIndex) + 1) <= size;
}

// stb_truetype trusts the table directory: a truncated or cut file would make
// it read past the data. Every table the directory names must lie inside it.
bool TablesInside(const uint8_t* data, uint64_t size, uint64_t offset) {
  if (offset + 12 > size) return false;
  const uint64_t numTables = (uint32_t(data[offset + 4]) << 8) | data[offset + 5];
  if (offset + 12 + 16 * numTables > size) return false;
  for (uint64_t t = 0; t < numTables; ++t) {
    const uint8_t* rec = data + offset + 12 + 16 * t;
    if (uint64_t(ReadU32(rec + 8)) + ReadU32(rec + 12) > size) return false;
  }
  return true;
}

int FaceOffset(const uint8_t* data, uint64_t size, int faceIndex) {
  if (faceIndex < 0 || !FaceEntryInside(data, size, faceIndex)) return -1;
  return stbtt_GetFontOffsetForIndex(data, faceIndex);
}

// The library sets up a CFF font through a 512 MiB window instead of the
// table's size. CffIndexEnd and CffInside repeat its set-up walk on the real
// extent and refuse every step that would leave the table; afterwards the
// windows it kept are cut to the table (ClampCff), and its later reads stay
// inside them by themselves.

// End of the INDEX at pos, or -1 when any part of it lies outside [0, len)
// or one of its offsets points past its data (the library subtracts them in
// int). count, when given, receives the number of entries.
int64_t CffIndexEnd(const uint8_t* cff, int64_t len, int64_t pos, int64_t* count = nullptr) {
  if (pos < 0 || pos + 2 > len) return -1;
  const int64_t n = (int64_t(cff[pos]) << 8) | cff[pos + 1];
  if (count != nullptr) *count = n;
  if (n == 0) return pos + 2;
  if (pos + 3 > len) return -1;
  const int64_t offSize = cff[pos + 2];
  if (offSize < 1 || offSize > 4) return -1;
  const int64_t offsets = pos + 3;
  if (offsets + offSize * (n + 1) > len) return -1;
  auto offsetAt = [&](int64_t i) {
    int64_t v = 0;
    for (int64_t k = 0; k < offSize; ++k) v = (v << 8) | cff[offsets + offSize * i + k];
    return v;
  };
  const int64_t dataEnd = offsetAt(n);
  if (dataEnd < 1) return -1;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t v = offsetAt(i);
    if (v < 1 || v > dataEnd) return -1;
  }
  const int64_t end = offsets + offSize * (n + 1) + dataEnd - 1;
  return end <= len ? end : -1;
}

stbtt__buf CffRange(const uint8_t* cff, int64_t from, int64_t to) {
  return stbtt__new_buf(cff + from, size_t(to - from));
}

// Dictionary bytes and FDSelect entries the set-up walks, here and in the
// library, at most: real fonts have some hundreds.
constexpr int64_t kMaxCffSetupWalk = 1 << 20;

// The private dictionary and its local subroutines, as stbtt__get_subrs finds
// them; walk counts the bytes of both dictionaries.
bool CffSubrsInside(const uint8_t* cff, int64_t len, stbtt__buf fontDict, int64_t& walk) {
  stbtt_uint32 priv[2] = {0, 0}, subrs = 0;
  walk += fontDict.size;
  if (walk > kMaxCffSetupWalk) return false;
  stbtt__dict_get_ints(&fontDict, 18, 2, priv);
  if (!priv[1] || !priv[0]) return true;
  const int64_t at = priv[1], size = priv[0];
  if (at + size > len) return false;
  walk += size;
  if (walk > kMaxCffSetupWalk) return false;
  stbtt__buf dict = CffRange(cff, at, at + size);
  stbtt__dict_get_ints(&dict, 19, 1, &subrs);
  return !subrs || CffIndexEnd(cff, len, at + subrs) >= 0;
}

// A CID font's dictionaries and the choice of one per glyph: every choice
// names a dictionary that exists.
bool CffFontDictsInside(const uint8_t* cff, int64_t len, int64_t fdArray, int64_t fdSelect,
                        int64_t glyphs, int64_t& walk) {
  int64_t dicts = 0;
  const int64_t end = CffIndexEnd(cff, len, fdArray, &dicts);
  if (end < 0 || dicts < 1 || fdSelect >= len) return false;
  const stbtt__buf index = CffRange(cff, fdArray, end);
  for (int64_t i = 0; i < dicts; ++i)
    if (!CffSubrsInside(cff, len, stbtt__cff_index_get(index, int(i)), walk)) return false;
  stbtt__buf select = CffRange(cff, fdSelect, len);
  const int format = stbtt__buf_get8(&select);
  if (format == 0) {
    for (int64_t g = 0; g < glyphs; ++g)
      if (stbtt__buf_get8(&select) >= dicts) return false;
  } else if (format == 3) {
    const int ranges = int(stbtt__buf_get16(&select));
    walk += ranges;
    if (walk > kMaxCffSetupWalk) return false;
    stbtt__buf_get16(&select);
    for (int i = 0; i < ranges; ++i) {
      if (stbtt__buf_get8(&select) >= dicts) return false;
      stbtt__buf_get16(&select);
    }
  }
  return true;
}

bool CffInside(const uint8_t* cff, int64_t len, int& charstringCount) {
  if (len < 4) return false;
  const int64_t names = cff[2];
  const int64_t topDicts = CffIndexEnd(cff, len, names);
  const int64_t strings = CffIndexEnd(cff, len, topDicts);
  const int64_t globalSubrs = CffIndexEnd(cff, len, strings);
  if (globalSubrs < 0 || CffIndexEnd(cff, len, globalSubrs) < 0) return false;
  const stbtt__buf topDict = stbtt__cff_index_get(CffRange(cff, topDicts, strings), 0);
  // The library walks the top dictionary once for each entry it looks up.
  int64_t walk = topDict.size;
  if (walk > kMaxCffSetupWalk) return false;
  stbtt__buf dict = topDict;
  stbtt_uint32 charstrings = 0, fdArray = 0, fdSelect = 0;
  stbtt__dict_get_ints(&dict, 17, 1, &charstrings);
  stbtt__dict_get_ints(&dict, 0x100 | 36, 1, &fdArray);
  stbtt__dict_get_ints(&dict, 0x100 | 37, 1, &fdSelect);
  int64_t count = 0;
  if (!charstrings || CffIndexEnd(cff, len, charstrings, &count) < 0) return false;
  if (!CffSubrsInside(cff, len, topDict, walk)) return false;
  if (fdArray && !CffFontDictsInside(cff, len, fdArray, fdSelect, count, walk)) return false;
  charstringCount = int(count);
  return true;
}

void ClampCffBuffer(stbtt__buf& b, const uint8_t* cff, int64_t len) {
  if (b.data == nullptr) return;
  const uint8_t* end = cff + len;
  if (b.data < cff || b.data > end) {
    b = stbtt__new_buf(nullptr, 0);
    return;
  }
  b.size = int(std::min<int64_t>(b.size, end - b.data));
  b.cursor = std::min(b.cursor, b.size);
}

void ClampCff(stbtt_fontinfo& fi, const uint8_t* cff, int64_t len) {
  fi.cff.size = int(len);
  for (stbtt__buf* b : {&fi.charstrings, &fi.gsubrs, &fi.subrs, &fi.fontdicts, &fi.fdselect})
    ClampCffBuffer(*b, cff, len);
}

// What stbtt__cid_get_glyph_subrs reads for glyph: the FDSelect ranges up to
// the glyph's, its font dictionary and that dictionary's private one.
uint64_t CidLookupWalk(const stbtt_fontinfo& fi, int glyph) {
  stbtt__buf select = fi.fdselect;
  stbtt__buf_seek(&select, 0);
  uint64_t walk = 1;
  int fd = -1;
  const int format = stbtt__buf_get8(&select);
  if (format == 0) {
    stbtt__buf_skip(&select, glyph);
    fd = stbtt__buf_get8(&select);
  } else if (format == 3) {
    const int ranges = int(stbtt__buf_get16(&select));
    int start = int(stbtt__buf_get16(&select));
    for (int i = 0; i < ranges; ++i, ++walk) {
      const int v = stbtt__buf_get8(&select);
      const int end = int(stbtt__buf_get16(&select));
      if (glyph >= start && glyph < end) {
        fd = v;
        break;
      }
      start = end;
    }
  }
  stbtt__buf dict = stbtt__cff_index_get(fi.fontdicts, fd);
  walk += uint64_t(dict.size);
  stbtt_uint32 priv[2] = {0, 0};
  stbtt__dict_get_ints(&dict, 18, 2, priv);
  if (priv[1] && priv[0]) walk += priv[0];
  return walk;
}

// The bytes the library runs for glyph, as its charstring reader finds them.
CffGlyphCode CffCode(const stbtt_fontinfo& fi, int glyph) {
  const bool cid = fi.fdselect.size != 0;
  const stbtt__buf local = cid ? stbtt__cid_get_glyph_subrs(&fi, glyph) : fi.subrs;
  auto bytes = [](const stbtt__buf& b) { return CffBytes{b.data, uint64_t(b.size)}; };
  return {bytes(fi.charstrings), bytes(fi.gsubrs), bytes(local),
          cid ? CidLookupWalk(fi, glyph) : 0};
}

}  // namespace

FontCtx::FontCtx() = default;
FontCtx::FontCtx(FontCtx&&) noexcept = default;
FontCtx& FontCtx::operator=(FontCtx&&) noexcept = default;
FontCtx::~FontCtx() = default;

bool FontCtx::Init(const uint8_t* data, uint64_t size, int faceIndex) {
  info.reset();
  glyphFacts.clear();
  if (data == nullptr || size < 64) return false;
  int offset = FaceOffset(data, size, faceIndex);
  if (offset < 0 && faceIndex != 0) offset = FaceOffset(data, size, 0);
  if (offset < 0 || uint64_t(offset) >= size) return false;
  if (!TablesInside(data, size, uint64_t(offset))) return false;
  if (!CheckFontTables(data, size, uint64_t(offset), tables)) return false;
  const bool cff = tables.glyf.offset == 0;
  int glyphs = tables.numGlyphs;
  if (cff) {
    int charstrings = 0;
    if (!CffInside(data + tables.cff.offset, tables.cff.length, charstrings)) return false;
    glyphs = std::min(glyphs, charstrings);
  }
  if (glyphs < 1) return false;
  auto fi = std::make_unique<stbtt_fontinfo>();
  if (!stbtt_InitFont(fi.get(), data, offset)) return false;
  if (cff) ClampCff(*fi, data + tables.cff.offset, tables.cff.length);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(fi.get(), &ascent, &descent, &gap);
  // The descender lies below the baseline by definition; some fonts (Coiny
  // among the built-in ones) store it positive, which would double their size.
  if (descent > 0) descent = -descent;
  if (descent >= ascent) return false;
  ascender = int16_t(ascent);
  descender = int16_t(descent);
  lineGap = int16_t(gap);
  glyphCount = glyphs;
  info = std::move(fi);
  return true;
}

int FontCtx::FindGlyph(uint32_t codepoint) const {
  if (codepoint > 0x10FFFF) return 0;
  const int glyph = stbtt_FindGlyphIndex(info.get(), int(codepoint));
  return glyph > 0 && glyph < glyphCount ? glyph : 0;
}

int FontCtx::Advance(int glyph) const {
  if (glyph < 0 || glyph >= glyphCount) return 0;
  int advance = 0;
  stbtt_GetGlyphHMetrics(info.get(), glyph, &advance, nullptr);
  return advance;
}

int FontCtx::Kerning(int glyph1, int glyph2) const {
  if (!tables.kerning) return 0;
  if (glyph1 < 0 || glyph1 >= glyphCount || glyph2 < 0 || glyph2 >= glyphCount) return 0;
  return stbtt_GetGlyphKernAdvance(info.get(), glyph1, glyph2);
}

bool FontCtx::GlyphShape(int glyph, std::vector<GlyphVertex>& outline, uint64_t* workLeft) const {
  outline.clear();
  if (glyph < 0 || glyph >= glyphCount) return false;
  const bool cff = tables.glyf.offset == 0;
  if (cff) {
    if (glyphFacts.size() != size_t(glyphCount)) glyphFacts.assign(size_t(glyphCount), GlyphFacts());
    GlyphFacts& f = glyphFacts[size_t(glyph)];
    if (f.state == 0) CheckCharstring(CffCode(*info, glyph), glyph, f);
    if (f.state != 1) return false;
  } else if (!CheckGlyph(tables, glyph, glyphFacts)) {
    return false;
  }
  // An outline the checks found empty (a CFF one also when the library gives
  // up on its charstring) is not run again.
  const GlyphFacts& facts = glyphFacts[size_t(glyph)];
  const uint32_t most = facts.vertices;
  if (most == 0) return true;
  if (workLeft != nullptr) {
    if (facts.work > *workLeft) return false;
    *workLeft -= facts.work;
  }
  // Everything that may fail is set up before the library runs.
  outline.reserve(most);
  OutlineHeap heap;
  heap.limit = size_t(most) * sizeof(stbtt_vertex);
  std::unique_ptr<uint8_t[]> reserve;
  if (cff && heap.limit > 0) {
    reserve.reset(new (std::nothrow) uint8_t[heap.limit]);
    if (!reserve) return false;
    heap.reserved = reserve.get();
    heap.reservedBytes = heap.limit;
  }
  info->userdata = &heap;
  stbtt_vertex* v = nullptr;
  const int n = stbtt_GetGlyphShape(info.get(), glyph, &v);
  if (heap.refused) {
    stbtt_FreeShape(info.get(), v);
    info->userdata = nullptr;
    return false;
  }
  for (int i = 0; i < n; ++i) {
    GlyphVertex g;
    g.type = GlyphVertex::Type(v[i].type);
    g.x = v[i].x;
    g.y = v[i].y;
    g.cx = v[i].cx;
    g.cy = v[i].cy;
    g.cx1 = v[i].cx1;
    g.cy1 = v[i].cy1;
    outline.push_back(g);
  }
  stbtt_FreeShape(info.get(), v);
  info->userdata = nullptr;
  return true;
}

}  // namespace dvk
