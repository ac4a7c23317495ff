#include "shape/ClipperSimplify.h"

#include <cmath>
#include <limits>

namespace dvk {
namespace {

// Squared distance of p from the infinite line through a and b; 0 when a = b.
double LineDistSq(const Point64& p, const Point64& a, const Point64& b) {
  const double px = double(p.x - a.x), py = double(p.y - a.y);
  const double lx = double(b.x - a.x), ly = double(b.y - a.y);
  const double len2 = lx * lx + ly * ly;
  if (len2 == 0.0) return 0.0;
  const double cross = px * ly - lx * py;
  return cross * cross / len2;
}

// Next and previous vertex not yet removed, wrapping around. At least one
// vertex besides `i` must remain.
size_t NextKept(size_t i, const std::vector<bool>& removed) {
  const size_t n = removed.size();
  do i = (i + 1 == n) ? 0 : i + 1;
  while (removed[i]);
  return i;
}

size_t PrevKept(size_t i, const std::vector<bool>& removed) {
  const size_t n = removed.size();
  do i = (i == 0) ? n - 1 : i - 1;
  while (removed[i]);
  return i;
}

}  // namespace

Path64 SimplifyPath(const Path64& path, double epsilon, bool isClosedPath) {
  const size_t n = path.size();
  if (n < 4 || std::isnan(epsilon)) return path;
  const size_t last = n - 1;
  const double epsSq = epsilon * epsilon;
  const double kNever = std::numeric_limits<double>::max();

  // Deviation of every vertex from the line through its current neighbours;
  // the end points of an open path never go.
  std::vector<double> dev(n);
  for (size_t i = 1; i < last; ++i) dev[i] = LineDistSq(path[i], path[i - 1], path[i + 1]);
  dev[0] = isClosedPath ? LineDistSq(path[0], path[last], path[1]) : kNever;
  dev[last] = isClosedPath ? LineDistSq(path[last], path[0], path[last - 1]) : kNever;
  auto refresh = [&](size_t i, size_t before, size_t after) {
    if (isClosedPath || (i != 0 && i != last)) dev[i] = LineDistSq(path[i], path[before], path[after]);
  };

  std::vector<bool> removed(n, false);
  size_t cur = 0;
  for (;;) {
    // Walk to the next removable vertex; a full lap without one ends.
    if (dev[cur] > epsSq) {
      const size_t start = cur;
      do cur = NextKept(cur, removed);
      while (cur != start && dev[cur] > epsSq);
      if (cur == start) break;
    }
    size_t prev = PrevKept(cur, removed);
    size_t next = NextKept(cur, removed);
    if (next == prev) break;  // two vertices left

    // Of two adjacent candidates, the one that deviates less goes.
    size_t prev2;
    if (dev[next] < dev[cur]) {
      prev2 = prev;
      prev = cur;
      cur = next;
      next = NextKept(next, removed);
    } else {
      prev2 = PrevKept(prev, removed);
    }
    removed[cur] = true;
    cur = next;
    next = NextKept(next, removed);
    refresh(cur, prev, next);
    refresh(prev, prev2, cur);
  }

  Path64 result;
  result.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (!removed[i]) result.push_back(path[i]);
  return result;
}

Paths64 SimplifyPaths(const Paths64& paths, double epsilon, bool isClosedPath) {
  Paths64 result;
  result.reserve(paths.size());
  for (const Path64& path : paths) result.push_back(SimplifyPath(path, epsilon, isClosedPath));
  return result;
}

}  // namespace dvk
