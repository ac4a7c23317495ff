/*
 * Hashes byte blocks and converts floats to half precision, using integer arithmetic and no shared
 * state. Hash64 mixes in the size, then whole words in order, then the tail.
 */
#include "core/Hash.h"

#include <cstring>

namespace dvk {

static inline uint64_t LoadLE64(const unsigned char* p) {
  uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
  return w;
}

uint64_t Hash64(const void* data, uint64_t size, uint64_t seed) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint64_t h = seed ^ (size * 0xff51afd7ed558ccdull);
  const uint64_t words = size / 8;
  for (uint64_t i = 0; i < words; ++i, p += 8)
    h = Mix64(h ^ Mix64(LoadLE64(p))) * 0x9e3779b97f4a7c15ull;
  uint64_t t = 0;
  const unsigned rest = static_cast<unsigned>(size & 7);
  for (unsigned i = 0; i < rest; ++i) t |= uint64_t(p[i]) << (8 * i);
  h ^= Mix64(t ^ 0x1234567ull);
  return Mix64(h);
}

uint16_t FloatToHalf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const uint16_t s = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  const uint32_t e = (bits >> 23) & 0xffu;
  const uint32_t m = bits & 0x7fffffu;
  if (e == 255) return static_cast<uint16_t>(s | (m ? 0x7e00u : 0x7c00u));
  if (e >= 143) return static_cast<uint16_t>(s | 0x7bffu);
  if (e >= 113) {
    uint32_t h = ((e - 112) << 10) + (m >> 13);
    // A carry out of the mantissa correctly raises the exponent: 0x3fffffff, just below 2, gives
    // 0x3fff and then 0x4000, which is 2.0.
    if (m & 0x1000u) ++h;
    return static_cast<uint16_t>(s | h);
  }
  if (e >= 102) {
    // Subnormal halves need the implicit leading bit written out. At e = 102, 2^-25 shifts to 0
    // and rounds up to 1.
    const uint32_t M = m | 0x800000u;
    const uint32_t h = (M >> (126 - e)) + ((M >> (125 - e)) & 1u);
    return static_cast<uint16_t>(s | h);
  }
  return s;
}

}  // namespace dvk
