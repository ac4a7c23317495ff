// The rail of cap vertices of the stepped extrusion: one entry per integer
// point of the outline and of every inset ring, carrying the point's inset
// distance and the direction the bevel rises towards.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "shape/ClipperTypes.h"
#include "shape/IntRing.h"

namespace dvk {

// One rail entry: a cap vertex before it is written.
struct CapV {
  Point64 pt;
  float dist = 0.0f;             // inset from the outline, shape units
  float dir[2] = {0.0f, 0.0f};   // unit direction out of the shape
};

// The second entry of a sharp convex corner and the way along the outline at it.
struct CornerTwin {
  uint32_t twin = 0;
  double tangent[2] = {0.0, 0.0};  // sum of the incoming and outgoing unit edges
};

// Corner twins by rail entry: the part of std::unordered_map the extrusion
// uses, with one flat slot per entry instead of a node and a division per
// lookup. Iteration runs over the pairs in no particular order; emplace and
// erase invalidate iterators.
class TwinMap {
 public:
  using value_type = std::pair<uint32_t, CornerTwin>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  const_iterator begin() const { return items_.data(); }
  const_iterator end() const { return items_.data() + items_.size(); }
  const_iterator find(uint32_t key) const;
  // Inserts key with twin unless key is present; its pair and whether it was inserted.
  std::pair<iterator, bool> emplace(uint32_t key, const CornerTwin& twin);
  // Removes key if present; how many pairs were removed (0 or 1).
  size_t erase(uint32_t key);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  std::vector<value_type> items_;
  std::vector<uint32_t> slot_;  // by key: index into items_, or kNone
};

struct Rail {
  std::vector<CapV> entries;
  PointMap64 pointMap;  // first entry of each point; never changed once made
  TwinMap twins;        // keyed by the point map's entry
};

// Corners of the filled region that turn by more than this (cos 28 deg) get twins.
constexpr double kCornerTwinCos = 0.8829475928589272;

// Adds the points of rings not yet in the rail. depths are the even-odd
// nesting depths of rings; distance is the inset in scaled units and
// invScale converts it to shape units. Rings of fewer than 3 points are
// skipped. A point already present keeps its entry, distance and direction.
void RegisterRails(const Paths64& rings, const std::vector<int32_t>& depths, double distance,
                   double invScale, Rail& rail);

}  // namespace dvk
