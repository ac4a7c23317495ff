/*
 * Turns integer rings into rail entries, with a flat-array map for the second entries of sharp
 * corners. RegisterRails walks each ring, takes the normals of the two edges at a point, and
 * appends either one entry with their bisector or two with one normal each. The point map is
 * consulted first, so calls on the same rail build on each other and the earliest ring to reach a
 * point decides its entry.
 */
#include "shape/ExtrudeRails.h"

#include <algorithm>
#include <cmath>

namespace dvk {
namespace {

struct Dir {
  double x = 0.0;
  double y = 0.0;
};

// Right-hand normal of an edge of length len; zero for a zero-length edge.
Dir RightNormal(double ex, double ey, double len) {
  if (len == 0.0) return {};
  return {ey / len, -ex / len};
}

void Append(Rail& rail, const Point64& p, float dist, double dx, double dy) {
  CapV v;
  v.pt = p;
  v.dist = dist;
  v.dir[0] = float(dx);
  v.dir[1] = float(dy);
  rail.entries.push_back(v);
}

}  // namespace

TwinMap::const_iterator TwinMap::find(uint32_t key) const {
  if (key >= slot_.size() || slot_[key] == kNone) return end();
  return items_.data() + slot_[key];
}

std::pair<TwinMap::iterator, bool> TwinMap::emplace(uint32_t key, const CornerTwin& twin) {
  // Doubling keeps rising keys cheap: with 8 slots, key 8 grows the table to 16.
  if (key >= slot_.size()) slot_.resize(std::max<size_t>(size_t(key) + 1, 2 * slot_.size()), kNone);
  if (slot_[key] != kNone) return {items_.data() + slot_[key], false};
  slot_[key] = uint32_t(items_.size());
  items_.emplace_back(key, twin);
  return {&items_.back(), true};
}

size_t TwinMap::erase(uint32_t key) {
  if (key >= slot_.size() || slot_[key] == kNone) return 0;
  const uint32_t at = slot_[key];
  slot_[key] = kNone;
  // The last pair fills the gap and its slot is redirected. When the erased pair is itself last,
  // this must be skipped, or its slot would be set again.
  if (at + 1 != items_.size()) {
    items_[at] = items_.back();
    slot_[items_[at].first] = at;
  }
  items_.pop_back();
  return 1;
}

void RegisterRails(const Paths64& rings, const std::vector<int32_t>& depths, double distance,
                   double invScale, Rail& rail) {
  const float dist = float(distance * invScale);
  for (size_t r = 0; r < rings.size(); ++r) {
    const Path64& ring = rings[r];
    const size_t n = ring.size();
    if (n < 3) continue;
    // A ring without a depth counts as outer.
    const bool evenDepth = r < depths.size() ? depths[r] % 2 == 0 : true;
    // With this sign the right-hand normal of every edge points out of the fill.
    const double sign = (SignedArea64(ring) > 0) == evenDepth ? 1.0 : -1.0;
    for (size_t j = 0; j < n; ++j) {
      const Point64& p = ring[j];
      const uint32_t index = uint32_t(rail.entries.size());
      if (!rail.pointMap.emplace(p, index).second) continue;
      const Point64& prev = ring[j == 0 ? n - 1 : j - 1];
      const Point64& next = ring[j + 1 < n ? j + 1 : 0];
      const double inX = double(p.x - prev.x), inY = double(p.y - prev.y);
      const double outX = double(next.x - p.x), outY = double(next.y - p.y);
      const double lIn = std::hypot(inX, inY), lOut = std::hypot(outX, outY);
      const Dir nIn = RightNormal(inX, inY, lIn);
      const Dir nOut = RightNormal(outX, outY, lOut);

      // At a counter-clockwise square's corner, in (1,0) and out (0,1) give normal (0,-1) and
      // product -1: convex.
      const bool convex = outX * (sign * nIn.x) + outY * (sign * nIn.y) < 0.0;
      const bool sharp = nIn.x * nOut.x + nIn.y * nOut.y < kCornerTwinCos;
      if (lIn > 0.0 && lOut > 0.0 && convex && sharp) {
        // The outgoing side must come first, because the point map and twin key hold index.
        Append(rail, p, dist, sign * nOut.x, sign * nOut.y);
        Append(rail, p, dist, sign * nIn.x, sign * nIn.y);
        CornerTwin twin;
        twin.twin = index + 1;
        twin.tangent[0] = inX / lIn + outX / lOut;
        twin.tangent[1] = inY / lIn + outY / lOut;
        rail.twins.emplace(index, twin);
        continue;
      }
      double bx = nIn.x + nOut.x, by = nIn.y + nOut.y;
      const double bl = std::hypot(bx, by);
      if (bl >= 1e-9) {
        bx /= bl;
        by /= bl;
      } else {
        // The normals cancel where the ring doubles straight back, so there is no bisector to
        // normalise.
        bx = nOut.x;
        by = nOut.y;
      }
      Append(rail, p, dist, sign * bx, sign * by);
    }
  }
}

}  // namespace dvk
