#include "core/FontCheck.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/FontCheckBytes.h"

namespace dvk {
namespace {

// Limits on what one glyph may cost: real composites nest a few levels and
// use a handful of parts; the largest real outlines have tens of thousands of
// points and their charstrings run tens of thousands of operators and
// operands. Within these the library builds one glyph in some tens of
// milliseconds.
constexpr int kMaxGlyphHeight = 16;
constexpr uint32_t kMaxGlyphVisits = 4096;
constexpr uint32_t kMaxGlyphVertices = 1u << 20;
// The library appends each part of a composite by copying all parts before it.
constexpr uint64_t kMaxGlyphWork = 1u << 22;
constexpr uint64_t kMaxCharstringWork = 1u << 20;
// Largest coordinate the library's 16-bit vertices hold, with room for rounding.
constexpr double kMaxReach = 32766.0;

using fontcheck::S16;
using fontcheck::Span;
using fontcheck::U16;
using fontcheck::U32;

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
  f.work = f.vertices;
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
  uint64_t work = 0;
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
    // The library reads every record and looks its glyph up on each use, also
    // one past the font's glyphs, which gives no outline.
    ++f.visits;
    ++work;
    if (f.visits > kMaxGlyphVisits) return kDamaged;
    if (part >= t.numGlyphs) continue;
    const Verdict v = Check(t, part, depth + 1, facts);
    if (v != Verdict::kSound) return v;
    const GlyphFacts& p = facts[size_t(part)];
    f.height = uint8_t(std::max<int>(f.height, p.height + 1));
    f.visits += p.visits - 1;
    f.vertices += p.vertices;
    work += p.work + f.vertices;
    if (f.height > kMaxGlyphHeight || f.visits > kMaxGlyphVisits ||
        f.vertices > kMaxGlyphVertices || work > kMaxGlyphWork)
      return kDamaged;
    const double r = p.reach;
    const double sx = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    const double sy = std::sqrt(m[2] * m[2] + m[3] * m[3]);
    reach = std::max(reach, sx * ((std::fabs(m[0]) + std::fabs(m[2])) * r + std::fabs(m[4])));
    reach = std::max(reach, sy * ((std::fabs(m[1]) + std::fabs(m[3])) * r + std::fabs(m[5])));
  }
  if (reach > kMaxReach) return kDamaged;
  f.reach = uint16_t(std::ceil(reach));
  f.work = uint32_t(work);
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

// A charstring or INDEX as the library reads it: a read past the end gives 0,
// a seek outside the bytes goes to the end.
struct CsBuf {
  const uint8_t* p = nullptr;
  int64_t size = 0;
  int64_t cursor = 0;

  uint32_t Get8() { return cursor < size ? p[cursor++] : 0; }
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | Get8();
    return v;
  }
  void Seek(int64_t o) { cursor = (o > size || o < 0) ? size : o; }
  void Skip(int64_t o) { Seek(cursor + o); }
};

CsBuf CsRange(const CsBuf& b, int64_t o, int64_t n) {
  if (o < 0 || n < 0 || o > b.size || n > b.size - o) return {};
  return {b.p + o, n, 0};
}

CsBuf IndexItem(CsBuf b, int64_t i) {
  b.Seek(0);
  const int64_t count = b.Get(2);
  const int offSize = int(b.Get8());
  b.Skip(i * offSize);
  const int64_t start = b.Get(offSize), end = b.Get(offSize);
  return CsRange(b, 2 + (count + 1) * offSize + start, end - start);
}

CsBuf Subroutine(CsBuf index, int64_t n) {
  index.Seek(0);
  const int64_t count = index.Get(2);
  n += count >= 33900 ? 32768 : count >= 1240 ? 1131 : 107;
  if (n < 0 || n >= count) return {};
  return IndexItem(index, n);
}

// The pen of the library's charstring reader: float, as it keeps it, so the
// points seen here are the ones it converts to int.
struct CsPen {
  float firstX = 0.0f, firstY = 0.0f, x = 0.0f, y = 0.0f;
  uint64_t vertices = 0;
  uint64_t work = 0;  // operators and operands run
  bool outside = false;  // a point left the 16-bit range

  void Vertex(std::initializer_list<float> coords) {
    for (float c : coords)
      if (!(std::fabs(c) <= kMaxReach)) outside = true;
    ++vertices;
  }
  void Close() {
    if (firstX != x || firstY != y) Vertex({firstX, firstY});
  }
  void MoveBy(float dx, float dy) {
    Close();
    firstX = x = x + dx;
    firstY = y = y + dy;
    Vertex({x, y});
  }
  void LineBy(float dx, float dy) {
    x += dx;
    y += dy;
    Vertex({x, y});
  }
  void CurveBy(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    const float cx1 = x + dx1, cy1 = y + dy1;
    const float cx2 = cx1 + dx2, cy2 = cy1 + dy2;
    x = cx2 + dx3;
    y = cy2 + dy3;
    Vertex({x, y, cx1, cy1, cx2, cy2});
  }
};

// How a charstring run ends: drawn to endchar, given up by the library as
// malformed (no outline), or refused here as too costly or out of range.
enum class CsEnd { kDrawn, kGivenUp, kRefused };

// The library's Type 2 reader step by step (operators it does not know end
// the charstring there, as they end its own reading); every operator and
// operand counts as work.
CsEnd RunCharstring(const CffGlyphCode& code, int glyph, CsPen& c) {
  constexpr CsEnd kGivenUp = CsEnd::kGivenUp;
  const CsBuf globalSubrs{code.globalSubrs.p, int64_t(code.globalSubrs.size), 0};
  const CsBuf localSubrs{code.localSubrs.p, int64_t(code.localSubrs.size), 0};
  bool inHeader = true, localsFound = false;
  int64_t maskBits = 0;
  int depth = 0, sp = 0;
  float s[48];
  CsBuf stack[10];
  CsBuf b = IndexItem({code.charstrings.p, int64_t(code.charstrings.size), 0}, glyph);
  while (b.cursor < b.size) {
    if (++c.work > kMaxCharstringWork || c.vertices > kMaxGlyphVertices || c.outside)
      return CsEnd::kRefused;
    int i = 0;
    bool clearStack = true;
    const uint32_t b0 = b.Get8();
    switch (b0) {
      case 0x13:  // hintmask
      case 0x14:  // cntrmask
        if (inHeader) maskBits += sp / 2;
        inHeader = false;
        b.Skip((maskBits + 7) / 8);
        break;
      case 0x01:  // hstem
      case 0x03:  // vstem
      case 0x12:  // hstemhm
      case 0x17:  // vstemhm
        maskBits += sp / 2;
        break;
      case 0x15:  // rmoveto
        inHeader = false;
        if (sp < 2) return kGivenUp;
        c.MoveBy(s[sp - 2], s[sp - 1]);
        break;
      case 0x04:  // vmoveto
        inHeader = false;
        if (sp < 1) return kGivenUp;
        c.MoveBy(0, s[sp - 1]);
        break;
      case 0x16:  // hmoveto
        inHeader = false;
        if (sp < 1) return kGivenUp;
        c.MoveBy(s[sp - 1], 0);
        break;
      case 0x05:  // rlineto
        if (sp < 2) return kGivenUp;
        for (; i + 1 < sp; i += 2) c.LineBy(s[i], s[i + 1]);
        break;
      case 0x06:  // hlineto
      case 0x07:  // vlineto
        if (sp < 1) return kGivenUp;
        for (bool horizontal = b0 == 0x06; i < sp; ++i, horizontal = !horizontal)
          horizontal ? c.LineBy(s[i], 0) : c.LineBy(0, s[i]);
        break;
      case 0x1E:  // vhcurveto
      case 0x1F:  // hvcurveto
        if (sp < 4) return kGivenUp;
        for (bool vertical = b0 == 0x1E; i + 3 < sp; i += 4, vertical = !vertical) {
          const float last = sp - i == 5 ? s[i + 4] : 0.0f;
          if (vertical) c.CurveBy(0, s[i], s[i + 1], s[i + 2], s[i + 3], last);
          else c.CurveBy(s[i], 0, s[i + 1], s[i + 2], last, s[i + 3]);
        }
        break;
      case 0x08:  // rrcurveto
        if (sp < 6) return kGivenUp;
        for (; i + 5 < sp; i += 6) c.CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
      case 0x18:  // rcurveline
        if (sp < 8) return kGivenUp;
        for (; i + 5 < sp - 2; i += 6) c.CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        if (i + 1 >= sp) return kGivenUp;
        c.LineBy(s[i], s[i + 1]);
        break;
      case 0x19:  // rlinecurve
        if (sp < 8) return kGivenUp;
        for (; i + 1 < sp - 6; i += 2) c.LineBy(s[i], s[i + 1]);
        if (i + 5 >= sp) return kGivenUp;
        c.CurveBy(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
        break;
      case 0x1A:  // vvcurveto
      case 0x1B: {  // hhcurveto
        if (sp < 4) return kGivenUp;
        float f = 0.0f;
        if (sp & 1) f = s[i++];
        for (; i + 3 < sp; i += 4, f = 0.0f) {
          if (b0 == 0x1B) c.CurveBy(s[i], f, s[i + 1], s[i + 2], s[i + 3], 0.0f);
          else c.CurveBy(f, s[i], s[i + 1], s[i + 2], 0.0f, s[i + 3]);
        }
        break;
      }
      case 0x0A:  // callsubr
      case 0x1D: {  // callgsubr
        // The library finds the local subroutines at the first local call.
        if (b0 == 0x0A && !localsFound) c.work += code.lookupWalk;
        localsFound = localsFound || b0 == 0x0A;
        if (sp < 1) return kGivenUp;
        const int v = int(s[--sp]);
        if (depth >= 10) return kGivenUp;
        stack[depth++] = b;
        b = Subroutine(b0 == 0x0A ? localSubrs : globalSubrs, v);
        if (b.size == 0) return kGivenUp;
        clearStack = false;
        break;
      }
      case 0x0B:  // return
        if (depth <= 0) return kGivenUp;
        b = stack[--depth];
        clearStack = false;
        break;
      case 0x0E:  // endchar
        c.Close();
        return CsEnd::kDrawn;
      case 0x0C:  // two-byte operators: the flexes
        switch (b.Get8()) {
          case 0x22:  // hflex
            if (sp < 7) return kGivenUp;
            c.CurveBy(s[0], 0, s[1], s[2], s[3], 0);
            c.CurveBy(s[4], 0, s[5], -s[2], s[6], 0);
            break;
          case 0x23:  // flex
            if (sp < 13) return kGivenUp;
            c.CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
            c.CurveBy(s[6], s[7], s[8], s[9], s[10], s[11]);
            break;
          case 0x24:  // hflex1
            if (sp < 9) return kGivenUp;
            c.CurveBy(s[0], s[1], s[2], s[3], s[4], 0);
            c.CurveBy(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
            break;
          case 0x25: {  // flex1
            if (sp < 11) return kGivenUp;
            const float dx = s[0] + s[2] + s[4] + s[6] + s[8];
            const float dy = s[1] + s[3] + s[5] + s[7] + s[9];
            float dx6 = s[10], dy6 = s[10];
            if (std::fabs(dx) > std::fabs(dy)) dy6 = -dy;
            else dx6 = -dx;
            c.CurveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
            c.CurveBy(s[6], s[7], s[8], s[9], dx6, dy6);
            break;
          }
          default:
            return kGivenUp;
        }
        break;
      default: {
        if (b0 != 255 && b0 != 28 && b0 < 32) return kGivenUp;
        float f = 0.0f;
        if (b0 == 255) {
          f = float(int32_t(b.Get(4))) / 0x10000;
        } else if (b0 == 28) {
          f = float(int16_t(uint16_t(b.Get(2))));
        } else if (b0 <= 246) {
          f = float(int32_t(b0) - 139);
        } else if (b0 <= 250) {
          f = float((int32_t(b0) - 247) * 256 + int32_t(b.Get8()) + 108);
        } else {
          f = float(-(int32_t(b0) - 251) * 256 - int32_t(b.Get8()) - 108);
        }
        if (sp >= 48) return kGivenUp;
        s[sp++] = f;
        clearStack = false;
        break;
      }
    }
    if (clearStack) sp = 0;
  }
  return kGivenUp;  // no endchar
}

}  // namespace

bool CheckGlyph(const FontTables& t, int glyph, std::vector<GlyphFacts>& facts) {
  if (glyph < 0 || glyph >= t.numGlyphs) return false;
  if (facts.size() != size_t(t.numGlyphs)) facts.assign(size_t(t.numGlyphs), GlyphFacts());
  return Check(t, glyph, 0, facts) == Verdict::kSound;
}

bool CheckCharstring(const CffGlyphCode& code, int glyph, GlyphFacts& f) {
  f = GlyphFacts();
  CsPen pen;
  const CsEnd end = RunCharstring(code, glyph, pen);
  // Points are converted as they are drawn, also when the library gives up later.
  if (end == CsEnd::kRefused || pen.outside || pen.vertices > kMaxGlyphVertices) {
    f.state = -1;
    return false;
  }
  f.state = 1;
  // A charstring the library gives up on yields no outline and allocates nothing.
  f.vertices = end == CsEnd::kDrawn ? uint32_t(pen.vertices) : 0;
  f.work = uint32_t(pen.work);
  return true;
}

}  // namespace dvk
