// Exact tests of whether two segments cross or touch, for the double rings
// of the outline tools and the integer rings of the extrusion alike. Exact
// when every coordinate difference and the products of two are exact: any
// double coordinates on a common grid within +-2^24 units, and Point64
// within +-2^24.
#pragma once
#include <algorithm>

namespace dvk {

// +1 when c lies left of a->b, -1 right, 0 on its line.
template <class P>
int Orient(const P& a, const P& b, const P& c) {
  const auto v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// p lies in the box of a and b (on the segment when it is on its line).
template <class P>
bool InSegmentBox(const P& a, const P& b, const P& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The boxes of a-b and c-d do not overlap, so the segments cannot meet.
template <class P>
bool SegmentBoxesApart(const P& a, const P& b, const P& c, const P& d) {
  return std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
         std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y);
}

// Segments a-b and c-d cross or touch.
template <class P>
bool SegmentsCrossOrTouch(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && InSegmentBox(a, b, c)) || (o2 == 0 && InSegmentBox(a, b, d)) ||
         (o3 == 0 && InSegmentBox(c, d, a)) || (o4 == 0 && InSegmentBox(c, d, b));
}

// Neighbouring segments o-m and m-e of one ring share m; they meet only
// where the second turns back along the first.
template <class P>
bool TurnsBack(const P& o, const P& m, const P& e) {
  return Orient(o, m, e) == 0 && (e.x - m.x) * (o.x - m.x) + (e.y - m.y) * (o.y - m.y) > 0;
}

}  // namespace dvk
