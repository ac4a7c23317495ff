// Integer ring geometry shared by the offsetter, the simplifier and the
// extrusion: exact coordinates so that shared points and edges compare equal.
#pragma once
#include <cstdint>
#include <vector>

namespace dvk {

struct Point64 {
  int64_t x = 0;
  int64_t y = 0;
};

inline bool operator==(const Point64& a, const Point64& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Point64& a, const Point64& b) { return !(a == b); }

// A closed ring unless a call says otherwise; the first point is not repeated.
using Path64 = std::vector<Point64>;
using Paths64 = std::vector<Path64>;

}  // namespace dvk
