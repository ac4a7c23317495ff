// 64-bit hashing behind every cache key, checksum and mesh identity, and the
// float-to-half conversion used for distance fields and HDR pixels.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dvk {

// Seed every caller passes to start a fresh hash.
constexpr uint64_t kHashSeed = 0x9e3779b97f4a7c15ull;

// SplitMix64 finaliser. Inline: the mesh hash runs it twice per eight bytes.
inline uint64_t Mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// Hash of size bytes at data. Pure; reads nothing when size is 0. Words are
// read little-endian, so the result is the same on every host.
uint64_t Hash64(const void* data, uint64_t size, uint64_t seed);

// IEEE binary16 bits of value. Ties round away from zero; magnitudes of 65536
// and more saturate to 65504; NaN keeps its sign and becomes 0x7e00.
uint16_t FloatToHalf(float value);

}  // namespace dvk
