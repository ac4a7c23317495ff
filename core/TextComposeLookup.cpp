#include <algorithm>

#include "core/TextCompose.h"

namespace dvk {

uint32_t FindCompose(uint32_t base, uint32_t mark) {
  const uint32_t(*end)[3] = kCompose + kNumCompose;
  const uint32_t(*row)[3] = std::lower_bound(
      kCompose, end, base, [mark](const uint32_t(&r)[3], uint32_t b) {
        return r[0] < b || (r[0] == b && r[1] < mark);
      });
  if (row == end || (*row)[0] != base || (*row)[1] != mark) return 0;
  return (*row)[2];
}

bool FindDecompose(uint32_t c, uint32_t& base, uint32_t& mark) {
  // Sorted by base, not by composed character: a scan, only ever run for marks.
  for (const auto& r : kCompose) {
    if (r[2] == c) {
      base = r[0];
      mark = r[1];
      return true;
    }
  }
  return false;
}

}  // namespace dvk
