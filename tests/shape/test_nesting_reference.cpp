// The nesting of integer rings (NestEvenOdd) and of traced rings (NestRings)
// finds its candidates through a box tree and edge rows; here each is checked
// against the plain pairwise search it replaces, on seeded random ring sets:
// nested and overlapping stars, grid squares with shared edges and equal
// areas, duplicates, long rings, tall combs and L shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "shape/IntRing.h"
#include "shape/Rings.h"

namespace dvk {
namespace {

// ---- The pairwise reference searches ----

struct RefSummary {
  // The area is stored without sign, so the direction of a ring plays no part in its nesting.
  double area = 0.0;
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Casts a ray from the sample towards larger x and flips the answer at each edge it crosses. For
// the square from 0 to 10 and the sample (5, 5), only the right side at x = 10 counts, so one flip
// means inside.
bool RefInside(const Path64& ring, double sx, double sy) {
  bool inside = false;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const Point64& prev = ring[(i + n - 1) % n];
    const Point64& cur = ring[i];
    const double xp = double(prev.x), yp = double(prev.y);
    const double xc = double(cur.x), yc = double(cur.y);
    // The test is half-open: a vertex at exactly the sample's height counts for one side only, so
    // two edges that meet there are not counted twice by mistake. Horizontal edges never pass it,
    // which also keeps the divisor from being zero.
    if ((sy < yp) != (sy < yc)) {
      const double x = (sy - yc) * (xp - xc) / (yp - yc) + xc;
      if (x > sx) inside = !inside;
    }
  }
  return inside;
}

// Samples near the midpoints of three edges spread around the ring and lets two of three decide.
// The ring must not be empty.
bool RefMostlyInside(const Path64& candidate, const Path64& ring) {
  const size_t w = ring.size();
  int votes = 0;
  for (size_t j = 0; j < 3; ++j) {
    const size_t a = j * w / 3, b = (a + 1) % w;
    // Midpoints of integer points fall on multiples of a half, so these offsets move the sample
    // off shared edges and vertex heights. For a square of side 50 in the corner of one of side
    // 100, the first midpoint (25, 0) becomes (25.31, 0.17), which is inside.
    const double sx = (double(ring[a].x) + double(ring[b].x)) / 2.0 + 0.31;
    const double sy = (double(ring[a].y) + double(ring[b].y)) / 2.0 + 0.17;
    if (RefInside(candidate, sx, sy)) ++votes;
  }
  return votes >= 2;
}

void RefNestEvenOdd(const Paths64& rings, std::vector<int32_t>& depth,
                    std::vector<std::vector<int32_t>>& groups) {
  const size_t n = rings.size();
  depth.assign(n, 0);
  groups.clear();
  std::vector<RefSummary> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i].area = std::abs(SignedArea64(rings[i]));
    s[i].minX = s[i].maxX = rings[i][0].x;
    s[i].minY = s[i].maxY = rings[i][0].y;
    for (const Point64& p : rings[i]) {
      s[i].minX = std::min(s[i].minX, p.x);
      s[i].maxX = std::max(s[i].maxX, p.x);
      s[i].minY = std::min(s[i].minY, p.y);
      s[i].maxY = std::max(s[i].maxY, p.y);
    }
  }
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Larger rings come first, and equal areas keep their input order, which fixes the order of the
  // groups as well.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return s[a].area > s[b].area; });
  std::vector<int32_t> parent(n, -1);
  for (size_t k = 1; k < n; ++k) {
    const int32_t c = order[k];
    // Walks back from the next larger ring to the largest, so the first ring that contains c is
    // its direct parent. That parent came earlier in the order, so its depth is already final.
    for (size_t pos = k; pos-- > 0;) {
      const int32_t q = order[pos];
      const bool box = s[q].minX <= s[c].minX && s[q].maxX >= s[c].maxX &&
                       s[q].minY <= s[c].minY && s[q].maxY >= s[c].maxY;
      // The strict comparison keeps duplicates and other rings of equal area from nesting in each
      // other.
      if (!box || !(s[c].area < s[q].area)) continue;
      if (RefMostlyInside(rings[q], rings[c])) {
        parent[c] = q;
        depth[c] = depth[q] + 1;
        break;
      }
    }
  }
  std::vector<int32_t> groupOf(n, -1);
  // Groups are opened in order of falling area, but the loop below adds holes in input order. Both
  // orders matter, since the groups are compared exactly.
  for (int32_t r : order) {
    if (depth[r] % 2 != 0) continue;
    groupOf[r] = int32_t(groups.size());
    groups.push_back({r});
  }
  for (size_t r = 0; r < n; ++r) {
    if (depth[r] % 2 == 0) continue;
    // A ring of odd depth has a parent one level up, whose depth is even and which therefore
    // already has a group.
    if (parent[r] >= 0 && groupOf[parent[r]] >= 0) groups[groupOf[parent[r]]].push_back(int32_t(r));
  }
}

// The same ray test on floating-point rings. An empty ring contains nothing, as the loop never
// runs.
bool RefInsideRing(const Ring& ring, const V2& p) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const V2& a = ring[j];
    const V2& b = ring[i];
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < x) inside = !inside;
    }
  }
  return inside;
}

// Unlike the integer search, this one goes by signed area: positive rings become outlines, and the
// others are holes looking for one. There is no depth, so a positive ring inside another still
// becomes a polygon of its own.
std::vector<Poly> RefNestRings(const std::vector<Ring>& rings, double minArea) {
  struct Info {
    double area, minX, minY, maxX, maxY;
  };
  std::vector<Info> info;
  std::vector<size_t> kept;
  for (size_t i = 0; i < rings.size(); ++i) {
    // Empty rings go first, because the first point is read below. With minArea at 0 a ring of
    // zero area is kept and treated as a hole.
    if (rings[i].empty()) continue;
    const double area = SignedArea(rings[i]);
    if (std::abs(area) < minArea) continue;
    Info f{area, rings[i][0].x, rings[i][0].y, rings[i][0].x, rings[i][0].y};
    for (const V2& p : rings[i]) {
      f.minX = std::min(f.minX, p.x);
      f.minY = std::min(f.minY, p.y);
      f.maxX = std::max(f.maxX, p.x);
      f.maxY = std::max(f.maxY, p.y);
    }
    info.push_back(f);
    // Runs parallel to info and leads back from an entry to its ring in the input.
    kept.push_back(i);
  }
  std::vector<Poly> polys;
  std::vector<size_t> polyOf(kept.size(), 0);
  for (size_t k = 0; k < kept.size(); ++k) {
    if (info[k].area <= 0.0) continue;
    polyOf[k] = polys.size();
    polys.push_back(Poly{rings[kept[k]], {}});
  }
  for (size_t h = 0; h < kept.size(); ++h) {
    if (info[h].area > 0.0) continue;
    // The value kept.size() means that no container has been found yet.
    size_t container = kept.size();
    for (size_t k = 0; k < kept.size(); ++k) {
      if (info[k].area <= 0.0) continue;
      // Only a strictly smaller outline replaces the one found, so the hole goes to its smallest
      // container, and to the first of several with equal area.
      if (container != kept.size() && info[k].area >= info[container].area) continue;
      const bool box = info[k].minX <= info[h].minX && info[k].minY <= info[h].minY &&
                       info[k].maxX >= info[h].maxX && info[k].maxY >= info[h].maxY;
      // Only the hole's first point is tested once the boxes fit.
      if (!box || !RefInsideRing(rings[kept[k]], rings[kept[h]][0])) continue;
      container = k;
    }
    // A hole without a container is dropped.
    if (container != kept.size()) polys[polyOf[container]].holes.push_back(rings[kept[h]]);
  }
  return polys;
}

// ---- Seeded random ring sets ----

using Rng = std::mt19937_64;

double Uniform(Rng& rng, double lo, double hi) {
  // Standard libraries may turn the same generator output into different doubles, so the ring sets
  // of a seed are not portable. The tests compare two searches on the same set and store no
  // results.
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// A star around (cx, cy): points at increasing angles with radii from
// r * (1 - wobble) to r, so it never crosses itself; either direction.
Ring Star(Rng& rng, double cx, double cy, double r, size_t points, double wobble) {
  Ring ring(points);
  for (size_t i = 0; i < points; ++i) {
    // The jitter stays below one step, so the angles keep increasing. With four points, point 1
    // lies between 90 and 171 degrees and point 2 starts at 180.
    const double a = 6.283185307179586 * (double(i) + Uniform(rng, 0.0, 0.9)) / double(points);
    const double rr = r * (1.0 - wobble * Uniform(rng, 0.0, 1.0));
    ring[i] = {cx + rr * std::cos(a), cy + rr * std::sin(a)};
  }
  if (rng() % 2) std::reverse(ring.begin(), ring.end());
  return ring;
}

Ring Square(double x, double y, double side, bool ccw) {
  Ring r = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  if (!ccw) std::reverse(r.begin(), r.end());
  return r;
}

// Tall thin teeth: every edge reaches across most of the ring's height.
Ring Comb(double x, double y, double w, double h, int teeth) {
  Ring r;
  const double step = w / teeth;
  for (int i = 0; i < teeth; ++i) {
    r.push_back({x + i * step, y});
    r.push_back({x + (i + 0.5) * step, y + h});
  }
  // Closes the comb one unit below the feet of its teeth. The walk goes right over the teeth and
  // back underneath, so the ring is clockwise; ten teeth give 23 points.
  r.push_back({x + w, y});
  r.push_back({x + w, y - 1});
  r.push_back({x, y - 1});
  return r;
}

Ring Ell(double x, double y, double s) {
  // The arms are a fifth of the side thick, so most of the box is empty notch. A ring lying there
  // passes the box test and must be turned down by the point test.
  return {{x, y}, {x + s, y}, {x + s, y + 0.2 * s}, {x + 0.2 * s, y + 0.2 * s},
          {x + 0.2 * s, y + s}, {x, y + s}};
}

std::vector<Ring> RandomRings(uint64_t seed) {
  Rng rng(seed);
  std::vector<Ring> rings;
  // Kind 0 draws stars only and kind 1 stars and grid squares; kinds 2 and 3 mix all the shapes,
  // and kind 3 adds the concentric set below.
  const int kind = int(seed % 4);
  const size_t count = 50 + rng() % 400;
  for (size_t i = 0; i < count; ++i) {
    const double cx = Uniform(rng, 0, 1000), cy = Uniform(rng, 0, 1000);
    const uint64_t pick = rng() % 10;
    if (kind == 0 || pick < 4) {
      // Stars of sizes from a pixel to the whole field, some long.
      const double r = std::exp(Uniform(rng, 0.0, std::log(500.0)));
      // About one star in eight is long, with 64 to 463 points; the others have 3 to 32.
      const size_t points = (rng() % 8 == 0) ? 64 + rng() % 400 : 3 + rng() % 30;
      rings.push_back(Star(rng, cx, cy, r, points, Uniform(rng, 0.0, 0.6)));
    } else if (kind == 1 || pick < 7) {
      // Grid squares: equal areas, shared edges and corners, some nested.
      const double side = double(1 + rng() % 4) * 10.0;
      // Corners snap to multiples of 10 and sides run from 10 to 40, so squares often share edges
      // and corners exactly.
      const double x = std::floor(cx / 10) * 10, y = std::floor(cy / 10) * 10;
      rings.push_back(Square(x, y, side, rng() % 2 == 0));
    } else if (pick < 8) {
      rings.push_back(Comb(cx, cy, Uniform(rng, 20, 300), Uniform(rng, 20, 300),
                           int(10 + rng() % 100)));
    } else if (pick < 9) {
      rings.push_back(Ell(cx, cy, Uniform(rng, 5, 300)));
    } else if (!rings.empty()) {
      rings.push_back(rings[rng() % rings.size()]);  // an exact duplicate
    }
  }
  // A few concentric rings around one centre, deeply nested.
  if (kind == 3) {
    // Radii fall from 480 to 51 in steps of 11. The wobble takes at most 2 percent, so the
    // outermost ring stays at or above 470.4 at its vertices, still beyond the next ring's 469.
    for (int k = 0; k < 40; ++k) rings.push_back(Star(rng, 500, 500, 480.0 - 11.0 * k, 120, 0.02));
  }
  return rings;
}

Paths64 ToPaths(const std::vector<Ring>& rings, double scale) {
  Paths64 paths;
  for (const Ring& ring : rings) {
    Path64 p;
    for (const V2& v : ring) p.push_back({std::llround(v.x * scale), std::llround(v.y * scale)});
    // Rounding can make neighbouring points equal, and they stay in; only rings with fewer than
    // three points are left out.
    if (p.size() >= 3) paths.push_back(std::move(p));
  }
  return paths;
}

TEST(NestingReference, NestEvenOddMatchesThePairwiseSearch) {
  for (uint64_t seed = 1; seed <= 48; ++seed) {
    const std::vector<Ring> rings = RandomRings(seed);
    const double scale = (seed % 3 == 0) ? 1.0 : 4096.0;  // coarse: many shared points
    const Paths64 paths = ToPaths(rings, scale);
    std::vector<int32_t> depth, refDepth;
    std::vector<std::vector<int32_t>> groups, refGroups;
    NestEvenOdd(paths, depth, groups);
    RefNestEvenOdd(paths, refDepth, refGroups);
    EXPECT_EQ(depth, refDepth) << "seed " << seed;
    EXPECT_EQ(groups, refGroups) << "seed " << seed;
    const int32_t deepest = depth.empty() ? 0 : *std::max_element(depth.begin(), depth.end());
    // These are the seeds of kind 3. The check makes sure that their concentric rings really
    // produce deep nesting.
    if (seed % 4 == 3) {
      EXPECT_GE(deepest, 20) << "seed " << seed;
    }
  }
}

// Compares coordinates exactly, because nesting should pass rings on unchanged, starting point
// included.
bool SameRing(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  }
  return true;
}

TEST(NestingReference, NestRingsMatchesThePairwiseSearch) {
  size_t holes = 0;
  for (uint64_t seed = 1; seed <= 48; ++seed) {
    const std::vector<Ring> rings = RandomRings(seed);
    // Odd seeds keep even the smallest rings, while even seeds also exercise the area filter.
    const double minArea = (seed % 2) ? 0.0 : 50.0;
    const std::vector<Poly> polys = NestRings(rings, minArea);
    const std::vector<Poly> ref = RefNestRings(rings, minArea);
    // Stops the test on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(polys.size(), ref.size()) << "seed " << seed;
    for (size_t i = 0; i < polys.size(); ++i) {
      EXPECT_TRUE(SameRing(polys[i].outer, ref[i].outer)) << "seed " << seed << " poly " << i;
      ASSERT_EQ(polys[i].holes.size(), ref[i].holes.size()) << "seed " << seed << " poly " << i;
      for (size_t h = 0; h < ref[i].holes.size(); ++h) {
        EXPECT_TRUE(SameRing(polys[i].holes[h], ref[i].holes[h]))
            << "seed " << seed << " poly " << i << " hole " << h;
      }
      holes += ref[i].holes.size();
    }
  }
  EXPECT_GT(holes, 500u);  // the sets do exercise the hole search
}

}  // namespace
}  // namespace dvk
