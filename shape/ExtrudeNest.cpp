#include "shape/ExtrudeNest.h"

#include <cstddef>

#include "core/MeshData.h"
#include "shape/RingsApart.h"

namespace dvk {

bool CheckNesting(const Paths64& outer, const std::vector<int32_t>& outerDepth,
                  const Paths64& inner, const std::vector<int32_t>& innerDepth,
                  const std::vector<int32_t>& bothDepth, std::vector<uint8_t>& outerBad,
                  std::vector<uint8_t>& innerBad) {
  const size_t n = outer.size();
  outerBad.assign(n, 0);
  innerBad.assign(inner.size(), 0);
  if (inner.empty()) return true;

  std::vector<Ring> copies(n + inner.size());
  std::vector<const Ring*> refs(copies.size());
  for (size_t i = 0; i < copies.size(); ++i) {
    const Path64& path = i < n ? outer[i] : inner[i - n];
    copies[i].resize(path.size());
    for (size_t k = 0; k < path.size(); ++k) {
      copies[i][k] = {double(path[k].x), double(path[k].y)};
    }
    refs[i] = &copies[i];
  }
  const std::vector<uint8_t> meet = RingsMeeting(refs, n);

  // Where no rings meet, the nesting depth counts the rings around a ring.
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    const int32_t around = bothDepth[i] - outerDepth[i];
    if (meet[i] || around < 0 || around % 2 != 0) outerBad[i] = 1;
    ok = ok && !outerBad[i];
  }
  for (size_t j = 0; j < inner.size(); ++j) {
    const int32_t around = bothDepth[n + j] - innerDepth[j];
    if (meet[n + j] || around < 0 || around % 2 != 1) innerBad[j] = 1;
    ok = ok && !innerBad[j];
  }
  return ok;
}

}  // namespace dvk
