// Integer rings for the stepped extrusion: exact clean-up, even-odd nesting,
// the signed area every integer step uses, and hashing for the point map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "shape/ClipperTypes.h"

namespace dvk {

// Signed area, positive for a counter-clockwise ring with y up; 0 for an
// empty ring. Computed in double from the shoelace sum.
double SignedArea64(const Path64& ring);

struct Box64 {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The bounding box of a ring's points; the ring must not be empty.
Box64 BoxOf64(const Path64& ring);

// Removes repeated points, straight-through points and spike tips until a
// pass removes nothing; a closing duplicate of the first point goes first so
// that one copy stays. Leaves the ring empty when fewer than 3 points remain.
// Every int64 coordinate is handled exactly (128-bit products).
void CleanRing64(Path64& ring);

// Even-odd nesting. depth[i] is the number of rings around ring i; each group
// is an outer ring (even depth) followed by its direct holes in input order.
// Every ring must have at least 3 points; rings of equal area never nest.
void NestEvenOdd(const std::vector<const Path64*>& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups);
void NestEvenOdd(const Paths64& rings, std::vector<int32_t>& depth,
                 std::vector<std::vector<int32_t>>& groups);

// Hash and equality of integer points.
struct P64Hash {
  uint64_t operator()(const Point64& p) const noexcept;
};
struct P64Eq {
  bool operator()(const Point64& a, const Point64& b) const noexcept { return a == b; }
};

// Point to rail index: the part of std::unordered_map the extrusion uses,
// as the entries in insertion order plus an open-addressing table of their
// positions, without a node per point. Lookups that follow the order of
// insertion, as the extrusion's mostly do, read the entries in order and
// only the compact table at random. Values must be below UINT32_MAX and
// there are fewer than UINT32_MAX entries. Iterators are pointers to
// entries, end() is null; emplace and erase may move every entry, so an
// iterator lasts until the next of them. There is no iteration.
class PointMap64 {
 public:
  struct Entry {
    Point64 first;
    uint32_t second = 0;
  };
  using iterator = Entry*;
  using const_iterator = const Entry*;

  // Room for count points without growing.
  void reserve(size_t count);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator end() { return nullptr; }
  const_iterator end() const { return nullptr; }
  iterator find(const Point64& p) { return const_cast<Entry*>(std::as_const(*this).find(p)); }
  const_iterator find(const Point64& p) const;
  size_t count(const Point64& p) const { return find(p) != nullptr ? 1 : 0; }
  // The value of p, which must be present (std::out_of_range otherwise).
  uint32_t at(const Point64& p) const;
  // Inserts p with value unless p is present; the entry of p and whether it
  // was inserted.
  std::pair<iterator, bool> emplace(const Point64& p, uint32_t value);
  // Removes the entry it points to (from find or emplace).
  void erase(iterator it);

 private:
  // A table slot: 32 bits of the point's hash over the entry's position.
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  uint64_t Spread(const Point64& p) const;
  size_t Home(uint64_t spread) const { return size_t(spread >> shift_); }
  // The slot holding entry index, whose point has the given spread.
  size_t SlotOf(uint64_t spread, uint32_t index) const;
  void Rebuild(size_t slots);

  std::vector<Entry> entries_;
  std::vector<uint64_t> table_;
  int shift_ = 64;
};

}  // namespace dvk
