#include "core/FontCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dvk {
namespace {

// Limits on what one glyph may cost: real composites nest a few levels and
// use a handful of parts.
constexpr int kMaxGlyphHeight = 16;
constexpr uint32_t kMaxGlyphVisits = 4096;
constexpr uint32_t kMaxGlyphVertices = 1u << 20;
// Pair-kerning subtables and pair sets the library may walk per kerning call.
constexpr uint64_t kMaxKernWork = 1u << 20;

uint32_t U16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
int32_t S16(const uint8_t* p) { return int16_t(uint16_t(U16(p))); }
uint32_t U32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A table's bytes; every read asks first whether [at, at + n) lies inside.
struct Span {
  const uint8_t* p = nullptr;
  uint64_t len = 0;
  bool Has(uint64_t at, uint64_t n) const { return at <= len && n <= len - at; }
  uint32_t U16At(uint64_t at) const { return U16(p + at); }
};

Span SpanOf(const FontTables& t, const FontTable& table) {
  return {t.data + table.offset, table.length};
}

FontTable FindTable(const uint8_t* data, uint64_t faceOffset, const char* tag) {
  const uint64_t numTables = U16(data + faceOffset + 4);
  for (uint64_t i = 0; i < numTables; ++i) {
    const uint8_t* rec = data + faceOffset + 12 + 16 * i;
    if (std::memcmp(rec, tag, 4) == 0) return {U32(rec + 8), U32(rec + 12)};
  }
  return {};
}

// The character map subtable the library picks: the last Windows Unicode
// (encoding 1 or 10) or Unicode-platform record. Its reads stay inside the
// cmap table; glyph indices out of range are the caller's to refuse.
bool CheckCmap(const Span& cmap) {
  if (!cmap.Has(0, 4)) return false;
  const uint64_t numTables = cmap.U16At(2);
  if (!cmap.Has(4, 8 * numTables)) return false;
  uint64_t sub = 0;
  bool found = false;
  for (uint64_t i = 0; i < numTables; ++i) {
    const uint64_t rec = 4 + 8 * i;
    const uint32_t platform = cmap.U16At(rec);
    const uint32_t encoding = cmap.U16At(rec + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
      sub = U32(cmap.p + rec + 4);
      found = true;
    }
  }
  if (!found || sub == 0 || !cmap.Has(sub, 2)) return false;
  const Span s{cmap.p + sub, cmap.len - sub};
  switch (s.U16At(0)) {
    case 0: {
      if (!s.Has(0, 4)) return false;
      const uint64_t bytes = s.U16At(2);
      return bytes <= 6 || s.Has(0, bytes);
    }
    case 6:
      return s.Has(0, 10) && s.Has(10, 2 * uint64_t(s.U16At(8)));
    case 4: {
      if (!s.Has(0, 14)) return false;
      const uint64_t segs = s.U16At(6) >> 1;
      const uint64_t searchRange = s.U16At(8) >> 1;
      const uint64_t rangeShift = s.U16At(12) >> 1;
      if (segs == 0 || !s.Has(0, 16 + 8 * segs)) return false;
      // The library's binary search steps by the stored search fields; with
      // these two it stays among the segments whatever the entry selector.
      if (rangeShift + std::max<uint64_t>(searchRange, 1) > segs) return false;
      const uint64_t ends = 14, starts = 16 + 2 * segs, rangeOffsets = 16 + 6 * segs;
      for (uint64_t k = 0; k < segs; ++k) {
        const uint64_t offset = s.U16At(rangeOffsets + 2 * k);
        const uint64_t first = s.U16At(starts + 2 * k), last = s.U16At(ends + 2 * k);
        if (offset == 0 || first > last) continue;
        const uint64_t at = rangeOffsets + 2 * k + offset;
        if (!s.Has(at, 2 * (last - first + 1))) return false;
      }
      return true;
    }
    case 12:
    case 13:
      return s.Has(0, 16) && s.Has(16, 12 * uint64_t(U32(s.p + 12)));
    default:
      return true;  // the library maps nothing through it and reads no further
  }
}

bool CheckKern(const Span& kern) {
  if (!kern.Has(0, 4)) return false;
  if (kern.U16At(2) < 1) return true;
  if (!kern.Has(0, 10)) return false;
  if (kern.U16At(8) != 1) return true;
  return kern.Has(0, 12) && kern.Has(18, 6 * uint64_t(kern.U16At(10)));
}

// Highest coverage index a coverage table can give, or -1 for none.
bool CoverageMax(const Span& g, uint64_t at, int64_t& maxIndex) {
  maxIndex = -1;
  if (!g.Has(at, 2)) return false;
  const uint32_t format = g.U16At(at);
  if (format == 1) {
    if (!g.Has(at, 4)) return false;
    const uint64_t count = g.U16At(at + 2);
    if (!g.Has(at + 4, 2 * count)) return false;
    maxIndex = int64_t(count) - 1;
  } else if (format == 2) {
    if (!g.Has(at, 4)) return false;
    const uint64_t count = g.U16At(at + 2);
    if (!g.Has(at + 4, 6 * count)) return false;
    for (uint64_t r = 0; r < count; ++r) {
      const uint64_t rec = at + 4 + 6 * r;
      const int64_t first = g.U16At(rec), last = g.U16At(rec + 2), index = g.U16At(rec + 4);
      if (first <= last) maxIndex = std::max(maxIndex, index + last - first);
    }
  }
  return true;
}

bool CheckClassDef(const Span& g, uint64_t at) {
  if (!g.Has(at, 2)) return false;
  const uint32_t format = g.U16At(at);
  if (format == 1) return g.Has(at, 6) && g.Has(at + 6, 2 * uint64_t(g.U16At(at + 4)));
  if (format == 2) return g.Has(at, 4) && g.Has(at + 4, 6 * uint64_t(g.U16At(at + 2)));
  return true;
}

// Every pair adjustment subtable the library may walk, with the reads it makes.
bool CheckGpos(const Span& g) {
  if (!g.Has(0, 4)) return false;
  if (g.U16At(0) != 1 || g.U16At(2) != 0) return true;
  if (!g.Has(0, 10)) return false;
  const uint64_t list = g.U16At(8);
  if (!g.Has(list, 2)) return false;
  const uint64_t lookups = g.U16At(list);
  if (!g.Has(list + 2, 2 * lookups)) return false;
  uint64_t work = 0;
  for (uint64_t i = 0; i < lookups; ++i) {
    const uint64_t lookup = list + g.U16At(list + 2 + 2 * i);
    if (!g.Has(lookup, 6)) return false;
    if (g.U16At(lookup) != 2) continue;
    const uint64_t subtables = g.U16At(lookup + 4);
    if (!g.Has(lookup + 6, 2 * subtables)) return false;
    for (uint64_t k = 0; k < subtables; ++k) {
      const uint64_t t = lookup + g.U16At(lookup + 6 + 2 * k);
      if (++work > kMaxKernWork || !g.Has(t, 4)) return false;
      int64_t maxIndex = -1;
      if (!CoverageMax(g, t + g.U16At(t + 2), maxIndex)) return false;
      if (maxIndex < 0) continue;
      const uint32_t format = g.U16At(t);
      if (format != 1 && format != 2) continue;
      if (!g.Has(t, 8)) return false;
      if (g.U16At(t + 4) != 4 || g.U16At(t + 6) != 0) continue;
      if (format == 1) {
        if (!g.Has(t, 10)) return false;
        const uint64_t pairSets = g.U16At(t + 8);
        // The library reads a pair set's offset before comparing the index
        // with the count: the coverage must not reach past the pair sets.
        if (uint64_t(maxIndex) >= pairSets || !g.Has(t + 10, 2 * pairSets)) return false;
        work += pairSets;
        if (work > kMaxKernWork) return false;
        for (uint64_t s = 0; s < pairSets; ++s) {
          const uint64_t set = t + g.U16At(t + 10 + 2 * s);
          if (!g.Has(set, 2) || !g.Has(set + 2, 4 * uint64_t(g.U16At(set)))) return false;
        }
      } else {
        if (!g.Has(t, 16)) return false;
        if (!CheckClassDef(g, t + g.U16At(t + 8)) || !CheckClassDef(g, t + g.U16At(t + 10)))
          return false;
        const uint64_t classes1 = g.U16At(t + 12), classes2 = g.U16At(t + 14);
        if (!g.Has(t + 16, 2 * classes1 * classes2)) return false;
      }
    }
  }
  return true;
}

bool GlyphRange(const FontTables& t, int glyph, uint64_t& start, uint64_t& end) {
  const uint8_t* loca = t.data + t.loca.offset;
  if (t.locaFormat == 0) {
    start = 2 * uint64_t(U16(loca + 2 * glyph));
    end = 2 * uint64_t(U16(loca + 2 * glyph + 2));
  } else {
    start = U32(loca + 4 * glyph);
    end = U32(loca + 4 * glyph + 4);
  }
  return start <= end && end <= t.glyf.length;
}

// A simple outline: the contour ends, instructions, flags and coordinates the
// library reads must lie inside the glyph.
bool CheckSimpleGlyph(const Span& g, int contours, GlyphFacts& f) {
  const uint64_t ends = 10;
  if (!g.Has(ends, 2 * uint64_t(contours) + 2)) return false;
  int64_t previous = -1;
  for (int c = 0; c < contours; ++c) {
    const int64_t end = g.U16At(ends + 2 * c);
    if (end <= previous) return false;  // contour ends must increase
    previous = end;
  }
  const uint64_t points = uint64_t(previous) + 1;
  uint64_t at = ends + 2 * uint64_t(contours);
  at += 2 + g.U16At(at);
  std::vector<uint8_t> flags(points);
  for (uint64_t i = 0; i < points;) {
    if (!g.Has(at, 1)) return false;
    const uint8_t flag = g.p[at++];
    uint64_t repeat = 0;
    if (flag & 8) {
      if (!g.Has(at, 1)) return false;
      repeat = g.p[at++];
    }
    for (uint64_t r = 0; r <= repeat && i < points; ++r) flags[i++] = flag;
  }
  // The library starts a contour that begins off the curve from the point
  // after it; the last contour must have one.
  const uint64_t lastStart = contours > 1 ? uint64_t(g.U16At(ends + 2 * (contours - 2))) + 1 : 0;
  if (lastStart + 1 == points && !(flags[lastStart] & 1)) return false;
  int32_t reach = 0;
  for (int axis = 0; axis < 2; ++axis) {
    const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
    int32_t v = 0;
    for (uint64_t i = 0; i < points; ++i) {
      if (flags[i] & shortBit) {
        if (!g.Has(at, 1)) return false;
        const int32_t d = g.p[at++];
        v += (flags[i] & sameBit) ? d : -d;
      } else if (!(flags[i] & sameBit)) {
        if (!g.Has(at, 2)) return false;
        v += S16(g.p + at);
        at += 2;
      }
      reach = std::max(reach, std::abs(int32_t(int16_t(uint16_t(v)))));
    }
  }
  f.reach = uint16_t(std::min(reach, 32768));
  f.vertices = uint32_t(points + 2 * uint64_t(contours));
  return true;
}

enum class Verdict { kSound, kDamaged, kTooDeep };

Verdict Check(const FontTables& t, int glyph, int depth, std::vector<GlyphFacts>& facts);

// A composite: each part's record lies inside the glyph, each part is sound,
// the nesting is bounded and acyclic, and every transformed coordinate still
// fits the library's 16-bit vertices.
Verdict CheckCompositeGlyph(const FontTables& t, const Span& g, int depth,
                            std::vector<GlyphFacts>& facts, GlyphFacts& f) {
  constexpr Verdict kDamaged = Verdict::kDamaged;
  uint64_t at = 10;
  double reach = 0.0;
  for (bool more = true; more;) {
    if (!g.Has(at, 4)) return kDamaged;
    const uint32_t flags = g.U16At(at);
    const int part = int(g.U16At(at + 2));
    at += 4;
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (flags & 2) {
      const uint64_t n = (flags & 1) ? 4 : 2;
      if (!g.Has(at, n)) return kDamaged;
      m[4] = (flags & 1) ? S16(g.p + at) : int8_t(g.p[at]);
      m[5] = (flags & 1) ? S16(g.p + at + 2) : int8_t(g.p[at + 1]);
      at += n;
    }
    const uint64_t scales = (flags & 8) ? 1 : (flags & 64) ? 2 : (flags & 128) ? 4 : 0;
    if (!g.Has(at, 2 * scales)) return kDamaged;
    if (scales == 1) {
      m[0] = m[3] = float(S16(g.p + at) / 16384.0f);
    } else if (scales == 2) {
      m[0] = float(S16(g.p + at) / 16384.0f);
      m[3] = float(S16(g.p + at + 2) / 16384.0f);
    } else if (scales == 4) {
      for (int k = 0; k < 4; ++k) m[k] = float(S16(g.p + at + 2 * k) / 16384.0f);
    }
    at += 2 * scales;
    more = (flags & 32) != 0;
    if (part >= t.numGlyphs) continue;  // the library gives such a part no outline
    const Verdict v = Check(t, part, depth + 1, facts);
    if (v != Verdict::kSound) return v;
    const GlyphFacts& p = facts[size_t(part)];
    f.height = uint8_t(std::max<int>(f.height, p.height + 1));
    f.visits += p.visits;
    f.vertices += p.vertices;
    if (f.height > kMaxGlyphHeight || f.visits > kMaxGlyphVisits || f.vertices > kMaxGlyphVertices)
      return kDamaged;
    const double r = p.reach;
    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    const double sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    reach = std::max(reach, sx * ((std::fabs(m[0]) + std::fabs(m[2])) * r + std::fabs(m[4])));
    reach = std::max(reach, sy * ((std::fabs(m[1]) + std::fabs(m[3])) * r + std::fabs(m[5])));
  }
  if (reach > 32766.0) return kDamaged;
  f.reach = uint16_t(std::ceil(reach));
  return Verdict::kSound;
}

// A part nested too deep is left unmarked: from a shallower caller it may be sound.
Verdict Check(const FontTables& t, int glyph, int depth, std::vector<GlyphFacts>& facts) {
  GlyphFacts& slot = facts[size_t(glyph)];
  if (slot.state == 1) return Verdict::kSound;
  if (slot.state != 0) return Verdict::kDamaged;  // damaged, or being checked: a cycle
  if (depth > kMaxGlyphHeight) return Verdict::kTooDeep;
  slot.state = 2;
  GlyphFacts f;
  f.visits = 1;
  uint64_t start = 0, end = 0;
  Verdict v = GlyphRange(t, glyph, start, end) ? Verdict::kSound : Verdict::kDamaged;
  if (v == Verdict::kSound && end > start) {
    const Span g{t.data + t.glyf.offset + start, end - start};
    const int contours = g.Has(0, 10) ? S16(g.p) : 0;
    if (!g.Has(0, 10)) v = Verdict::kDamaged;
    else if (contours > 0) v = CheckSimpleGlyph(g, contours, f) ? Verdict::kSound : Verdict::kDamaged;
    else if (contours < 0) v = CheckCompositeGlyph(t, g, depth, facts, f);
  }
  f.state = v == Verdict::kSound ? 1 : v == Verdict::kDamaged ? -1 : 0;
  facts[size_t(glyph)] = f;
  return v;
}

}  // namespace

bool CheckFontTables(const uint8_t* data, uint64_t size, uint64_t faceOffset, FontTables& t) {
  // The library keeps offsets, and sums of offsets, in int.
  if (size > (uint64_t(1) << 30)) return false;
  t = FontTables();
  t.data = data;
  t.cmap = FindTable(data, faceOffset, "cmap");
  t.loca = FindTable(data, faceOffset, "loca");
  t.head = FindTable(data, faceOffset, "head");
  t.glyf = FindTable(data, faceOffset, "glyf");
  t.hhea = FindTable(data, faceOffset, "hhea");
  t.hmtx = FindTable(data, faceOffset, "hmtx");
  t.kern = FindTable(data, faceOffset, "kern");
  t.gpos = FindTable(data, faceOffset, "GPOS");
  t.maxp = FindTable(data, faceOffset, "maxp");
  t.cff = FindTable(data, faceOffset, "CFF ");
  if (!t.cmap.offset || !t.head.offset || !t.hhea.offset || !t.hmtx.offset || !t.maxp.offset)
    return false;
  if (t.head.length < 54 || t.hhea.length < 36 || t.maxp.length < 6) return false;
  t.numGlyphs = int(U16(data + t.maxp.offset + 4));
  if (t.numGlyphs < 1) return false;
  const uint64_t longMetrics = U16(data + t.hhea.offset + 34);
  if (longMetrics < 1 || t.hmtx.length < 4 * std::min<uint64_t>(longMetrics, t.numGlyphs))
    return false;
  if (t.glyf.offset) {
    t.locaFormat = int(U16(data + t.head.offset + 50));
    if (!t.loca.offset || t.locaFormat > 1) return false;
    if (t.loca.length < uint64_t(t.numGlyphs + 1) * (t.locaFormat == 0 ? 2 : 4)) return false;
  } else if (!t.cff.offset) {
    return false;
  }
  if (!CheckCmap(SpanOf(t, t.cmap))) return false;
  // The library prefers GPOS pair kerning and reads the kern table only without it.
  if (t.gpos.offset) return CheckGpos(SpanOf(t, t.gpos));
  return !t.kern.offset || CheckKern(SpanOf(t, t.kern));
}

bool CheckGlyph(const FontTables& t, int glyph, std::vector<GlyphFacts>& facts) {
  if (glyph < 0 || glyph >= t.numGlyphs) return false;
  if (facts.size() != size_t(t.numGlyphs)) facts.assign(size_t(t.numGlyphs), GlyphFacts());
  return Check(t, glyph, 0, facts) == Verdict::kSound;
}

}  // namespace dvk
