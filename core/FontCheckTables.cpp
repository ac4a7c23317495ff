// The checks of the tables the library reads to set up a face, map code
// points, read advances and kern pairs: directory entries, cmap, hmtx, loca,
// kern and GPOS.
#include "core/FontCheck.h"

#include <algorithm>
#include <cstring>

#include "core/FontCheckBytes.h"

namespace dvk {
namespace {

using fontcheck::Span;
using fontcheck::SpanOf;
using fontcheck::U16;
using fontcheck::U32;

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

// Most iterations of the library's binary search over n entries.
uint64_t SearchSteps(uint64_t n) {
  uint64_t steps = 0;
  for (; n > 0; n >>= 1) ++steps;
  return steps;
}

// What kerning costs: the check's own walk of the pair subtables, and what
// one kerning call of the library may walk.
struct KernCost {
  uint64_t walk = 0;  // subtables, coverage entries, pair sets the check reads
  uint64_t call = 0;  // lookups, subtables and search steps of one call
  bool Over() const { return walk > kMaxKernWalk || call > kMaxKernCallSteps; }
};

// Highest coverage index a coverage table can give, or -1 for none; the
// entries the library searches (glyphs or ranges) in entries.
bool CoverageMax(const Span& g, uint64_t at, int64_t& maxIndex, uint64_t& entries,
                 KernCost& cost) {
  maxIndex = -1;
  entries = 0;
  if (!g.Has(at, 2)) return false;
  const uint32_t format = g.U16At(at);
  if (format == 1) {
    if (!g.Has(at, 4)) return false;
    entries = g.U16At(at + 2);
    if (!g.Has(at + 4, 2 * entries)) return false;
    maxIndex = int64_t(entries) - 1;
  } else if (format == 2) {
    if (!g.Has(at, 4)) return false;
    entries = g.U16At(at + 2);
    if (!g.Has(at + 4, 6 * entries)) return false;
    cost.walk += entries;
    if (cost.Over()) return true;
    for (uint64_t r = 0; r < entries; ++r) {
      const uint64_t rec = at + 4 + 6 * r;
      const int64_t first = g.U16At(rec), last = g.U16At(rec + 2), index = g.U16At(rec + 4);
      if (first <= last) maxIndex = std::max(maxIndex, index + last - first);
    }
  }
  return true;
}

// Checks a class definition; steps: what the library's lookup in it costs.
bool CheckClassDef(const Span& g, uint64_t at, uint64_t& steps) {
  steps = 1;
  if (!g.Has(at, 2)) return false;
  const uint32_t format = g.U16At(at);
  if (format == 1) return g.Has(at, 6) && g.Has(at + 6, 2 * uint64_t(g.U16At(at + 4)));
  if (format != 2) return true;
  if (!g.Has(at, 4)) return false;
  steps += SearchSteps(g.U16At(at + 2));
  return g.Has(at + 4, 6 * uint64_t(g.U16At(at + 2)));
}

enum class Kern { kSound, kDamaged, kTooCostly };

// Every pair adjustment subtable the library may walk, with the reads it
// makes. A kerning call runs through every lookup and searches the coverage
// of every pair subtable until one covers the first glyph, so the sum of
// those searches is what each call may cost.
Kern CheckGpos(const Span& g, KernCost& cost) {
  constexpr Kern kDamaged = Kern::kDamaged;
  if (!g.Has(0, 4)) return kDamaged;
  if (g.U16At(0) != 1 || g.U16At(2) != 0) return Kern::kSound;
  if (!g.Has(0, 10)) return kDamaged;
  const uint64_t list = g.U16At(8);
  if (!g.Has(list, 2)) return kDamaged;
  const uint64_t lookups = g.U16At(list);
  if (!g.Has(list + 2, 2 * lookups)) return kDamaged;
  for (uint64_t i = 0; i < lookups; ++i) {
    const uint64_t lookup = list + g.U16At(list + 2 + 2 * i);
    if (!g.Has(lookup, 6)) return kDamaged;
    ++cost.walk;
    ++cost.call;
    if (g.U16At(lookup) != 2) continue;
    const uint64_t subtables = g.U16At(lookup + 4);
    if (!g.Has(lookup + 6, 2 * subtables)) return kDamaged;
    for (uint64_t k = 0; k < subtables; ++k) {
      const uint64_t t = lookup + g.U16At(lookup + 6 + 2 * k);
      ++cost.walk;
      ++cost.call;
      if (cost.Over()) return Kern::kTooCostly;
      if (!g.Has(t, 4)) return kDamaged;
      int64_t maxIndex = -1;
      uint64_t entries = 0;
      if (!CoverageMax(g, t + g.U16At(t + 2), maxIndex, entries, cost)) return kDamaged;
      cost.call += SearchSteps(entries);
      if (cost.Over()) return Kern::kTooCostly;
      if (maxIndex < 0) continue;
      const uint32_t format = g.U16At(t);
      if (format != 1 && format != 2) continue;
      if (!g.Has(t, 8)) return kDamaged;
      if (g.U16At(t + 4) != 4 || g.U16At(t + 6) != 0) continue;
      // The search of the subtable that covers the first glyph; counted for
      // every subtable, as any of them may be the one.
      if (format == 1) {
        if (!g.Has(t, 10)) return kDamaged;
        const uint64_t pairSets = g.U16At(t + 8);
        // The library reads a pair set's offset before comparing the index
        // with the count: the coverage must not reach past the pair sets.
        if (uint64_t(maxIndex) >= pairSets || !g.Has(t + 10, 2 * pairSets)) return kDamaged;
        cost.walk += pairSets;
        if (cost.Over()) return Kern::kTooCostly;
        uint64_t longest = 0;
        for (uint64_t s = 0; s < pairSets; ++s) {
          const uint64_t set = t + g.U16At(t + 10 + 2 * s);
          if (!g.Has(set, 2) || !g.Has(set + 2, 4 * uint64_t(g.U16At(set)))) return kDamaged;
          longest = std::max<uint64_t>(longest, g.U16At(set));
        }
        cost.call += SearchSteps(longest);
      } else {
        if (!g.Has(t, 16)) return kDamaged;
        uint64_t steps1 = 0, steps2 = 0;
        if (!CheckClassDef(g, t + g.U16At(t + 8), steps1) ||
            !CheckClassDef(g, t + g.U16At(t + 10), steps2))
          return kDamaged;
        const uint64_t classes1 = g.U16At(t + 12), classes2 = g.U16At(t + 14);
        if (!g.Has(t + 16, 2 * classes1 * classes2)) return kDamaged;
        cost.call += steps1 + steps2;
      }
      if (cost.Over()) return Kern::kTooCostly;
    }
  }
  return cost.Over() ? Kern::kTooCostly : Kern::kSound;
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
  // The library prefers GPOS pair kerning and reads the kern table only
  // without it. Kerning that would cost too much is left out: the text is
  // still drawn, unkerned.
  if (t.gpos.offset) {
    KernCost cost;
    const Kern k = CheckGpos(SpanOf(t, t.gpos), cost);
    t.kerning = k == Kern::kSound;
    t.kernWalk = uint32_t(std::min<uint64_t>(cost.walk, UINT32_MAX));
    t.kernCallSteps = uint32_t(std::min<uint64_t>(cost.call, UINT32_MAX));
    return k != Kern::kDamaged;
  }
  return !t.kern.offset || CheckKern(SpanOf(t, t.kern));
}

}  // namespace dvk
