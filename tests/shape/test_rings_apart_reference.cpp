// KeepRingsApart and MeetingPairs against a brute-force reference on random
// small ring sets: rings on a coarse lattice, so that simplified or moved
// rings often touch, run along each other or swallow a neighbour whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "shape/RingsApart.h"

namespace dvk {
namespace {

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

int Orient(const V2& a, const V2& b, const V2& c) {
  const double v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

bool Within(const V2& a, const V2& b, const V2& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Segment i of ring r and segment j of ring s cross or touch; neighbours in
// one ring only when one turns back along the other.
bool SegmentsMeet(const Ring& r, size_t i, const Ring& s, size_t j, bool same) {
  const size_t n = s.size();
  if (same && i == j) return false;
  const V2 &a = r[i], &b = r[(i + 1) % r.size()], &c = s[j], &d = s[(j + 1) % n];
  if (same && (j == (i + 1) % n || i == (j + 1) % n)) {
    const bool first = j == (i + 1) % n;
    const V2& o = first ? a : c;
    const V2& m = first ? b : d;
    const V2& e = first ? d : b;
    return Orient(o, m, e) == 0 && (e.x - m.x) * (o.x - m.x) + (e.y - m.y) * (o.y - m.y) > 0.0;
  }
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Within(a, b, c)) || (o2 == 0 && Within(a, b, d)) ||
         (o3 == 0 && Within(c, d, a)) || (o4 == 0 && Within(c, d, b));
}

Pairs AllMeetingPairs(const std::vector<Ring>& rings) {
  Pairs pairs;
  for (uint32_t r = 0; r < rings.size(); ++r) {
    for (uint32_t s = r; s < rings.size(); ++s) {
      bool meet = false;
      for (size_t i = 0; i < rings[r].size() && !meet; ++i)
        for (size_t j = 0; j < rings[s].size() && !meet; ++j)
          meet = SegmentsMeet(rings[r], i, rings[s], j, r == s);
      if (meet) pairs.push_back({r, s});
    }
  }
  return pairs;
}

// Crossings of the ray from p to the right, edge by edge.
bool Inside(const Ring& ring, const V2& p) {
  bool inside = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const V2 &a = ring[j], &b = ring[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
      inside = !inside;
  }
  return inside;
}

bool Same(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// What KeepRingsApart promises, the slow way: rings that meet anything go
// back until none is left; then changed rings whose nesting changed go back.
// passes counts the passes that put rings back.
size_t ReferenceKeepApart(std::vector<Ring>& rings, const std::vector<Ring>& before,
                          int& passes) {
  const size_t n = rings.size();
  passes = 0;
  std::vector<uint8_t> restored(n, 0);
  auto restore = [&](const std::vector<uint8_t>& bad) {
    size_t now = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!bad[i] || restored[i]) continue;
      rings[i] = before[i];
      restored[i] = 1;
      ++now;
    }
    return now;
  };
  size_t total = 0;
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<uint8_t> bad(n, 0);
    for (const auto& [r, s] : AllMeetingPairs(rings)) bad[r] = bad[s] = 1;
    size_t now = restore(bad);
    if (now == 0) {
      std::fill(bad.begin(), bad.end(), 0);
      for (size_t a = 0; a < n; ++a) {
        for (size_t b = 0; b < n; ++b) {
          const bool ca = !Same(rings[a], before[a]), cb = !Same(rings[b], before[b]);
          if (a == b || !(ca || cb) || rings[a].size() < 3 || before[a].size() < 3 ||
              rings[b].size() < 3 || before[b].size() < 3)
            continue;
          if (Inside(rings[a], rings[b][0]) == Inside(before[a], before[b][0])) continue;
          bad[a] = bad[a] || ca;
          bad[b] = bad[b] || cb;
        }
      }
      now = restore(bad);
    }
    total += now;
    if (now == 0) break;
    ++passes;
  }
  return total;
}

// A star around a lattice point; none when it crosses or touches itself or
// one of rings.
bool AddStar(std::mt19937& rng, double scale, std::vector<Ring>& rings) {
  std::uniform_int_distribution<int> centre(0, 20), radius(1, 8), points(3, 14);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int cx = centre(rng), cy = centre(rng), r = radius(rng), k = points(rng);
  std::vector<double> angles(static_cast<size_t>(k));
  for (double& a : angles) a = 6.283185307179586 * unit(rng);
  std::sort(angles.begin(), angles.end());
  Ring ring;
  for (double a : angles) {
    const double d = r * (0.4 + 0.6 * unit(rng));
    const V2 p{scale * std::round(cx + d * std::cos(a)), scale * std::round(cy + d * std::sin(a))};
    if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
  }
  if (ring.size() < 3) return false;
  rings.push_back(ring);
  for (const auto& [a, b] : AllMeetingPairs(rings)) {
    if (b + 1 == rings.size()) {
      rings.pop_back();
      return false;
    }
  }
  return true;
}

// Drops points (keeping at least 3), rotates the start, or moves points by a
// lattice step; or leaves the ring as it is.
Ring Changed(std::mt19937& rng, const Ring& ring, double scale, bool dropsOnly) {
  std::uniform_int_distribution<int> kind(0, 9), step(-1, 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int k = kind(rng);
  Ring out;
  if (k < (dropsOnly ? 6 : 4)) {
    const double keep = unit(rng);
    for (size_t i = 0; i < ring.size(); ++i)
      if (unit(rng) < keep) out.push_back(ring[i]);
    if (out.size() < 3) return ring;
    return out;
  }
  if (k == (dropsOnly ? 6 : 4)) {
    out = ring;
    std::rotate(out.begin(), out.begin() + 1, out.end());
    return out;
  }
  if (k >= 7 && !dropsOnly) {
    for (const V2& p : ring) out.push_back({p.x + scale * step(rng), p.y + scale * step(rng)});
    return out;
  }
  return ring;
}

TEST(RingsApart, MatchesTheBruteForceReference) {
  std::mt19937 rng(20261218);
  size_t restoredCases = 0, nestingCases = 0, cascades = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // A lattice step of 3/8 keeps every product exact: a ring that touches
    // another in exact arithmetic does so in the tests too.
    const double scale = trial % 2 == 0 ? 1.0 : 0.375;
    const bool dropsOnly = trial % 3 != 0;
    std::vector<Ring> before;
    for (int attempt = 0; attempt < 40 && before.size() < 10; ++attempt)
      AddStar(rng, scale, before);
    std::vector<Ring> after;
    for (const Ring& ring : before) after.push_back(Changed(rng, ring, scale, dropsOnly));

    std::vector<const Ring*> refs;
    for (const Ring& ring : after) refs.push_back(&ring);
    const Pairs expected = AllMeetingPairs(after);
    ASSERT_EQ(MeetingPairs(refs), expected) << "trial " << trial;
    ASSERT_EQ(AnyRingsMeet(refs), !expected.empty()) << "trial " << trial;
    // The unchanged rings are apart from each other, as in before.
    std::vector<uint8_t> fresh(after.size());
    Pairs expectedFresh;
    for (size_t i = 0; i < after.size(); ++i) fresh[i] = Same(after[i], before[i]) ? 0 : 1;
    for (const auto& p : expected)
      if (fresh[p.first] || fresh[p.second]) expectedFresh.push_back(p);
    ASSERT_EQ(MeetingPairs(refs, fresh), expectedFresh) << "trial " << trial;

    std::vector<Ring> want = after;
    int passes = 0;
    const size_t wantCount = ReferenceKeepApart(want, before, passes);
    std::vector<Ring> got = after;
    std::vector<Ring*> gotRefs;
    std::vector<const Ring*> beforeRefs;
    for (size_t i = 0; i < got.size(); ++i) {
      gotRefs.push_back(&got[i]);
      beforeRefs.push_back(&before[i]);
    }
    ASSERT_EQ(KeepRingsApart(gotRefs, beforeRefs), wantCount) << "trial " << trial;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(Same(got[i], want[i])) << "trial " << trial << " ring " << i;
    restoredCases += wantCount > 0 ? 1 : 0;
    cascades += passes > 1 ? 1 : 0;
    std::vector<uint8_t> bad(after.size(), 0);
    for (const auto& [r, s] : expected) bad[r] = bad[s] = 1;
    for (size_t i = 0; i < after.size(); ++i)
      if (!bad[i] && !Same(got[i], after[i])) ++nestingCases;
  }
  // The cases reach both kinds of putting back.
  EXPECT_GT(restoredCases, 500u);
  EXPECT_GT(nestingCases, 50u);
  EXPECT_GT(cascades, 20u);
}

}  // namespace
}  // namespace dvk
