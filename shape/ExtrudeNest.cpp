#include "shape/ExtrudeNest.h"

#include <cstddef>

namespace dvk {

bool CheckNesting(const std::vector<int32_t>& outerDepth, const std::vector<int32_t>& innerDepth,
                  const std::vector<int32_t>& bothDepth, std::vector<uint8_t>& outerBad,
                  std::vector<uint8_t>& innerBad) {
  const size_t n = outerDepth.size();
  outerBad.assign(n, 0);
  innerBad.assign(innerDepth.size(), 0);
  // The nesting depth counts the rings around a ring.
  bool ok = true;
  for (size_t i = 0; i < n; ++i) {
    const int32_t around = bothDepth[i] - outerDepth[i];
    if (around < 0 || around % 2 != 0) outerBad[i] = 1;
    ok = ok && !outerBad[i];
  }
  for (size_t j = 0; j < innerDepth.size(); ++j) {
    const int32_t around = bothDepth[n + j] - innerDepth[j];
    if (around < 0 || around % 2 != 1) innerBad[j] = 1;
    ok = ok && !innerBad[j];
  }
  return ok;
}

}  // namespace dvk
