// Big-endian reads and bounded table spans shared by the font checks.
#pragma once
#include <cstdint>

#include "core/FontCheck.h"

namespace dvk::fontcheck {

inline uint32_t U16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline int32_t S16(const uint8_t* p) { return int16_t(uint16_t(U16(p))); }
inline uint32_t U32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A table's bytes; every read asks first whether [at, at + n) lies inside.
struct Span {
  const uint8_t* p = nullptr;
  uint64_t len = 0;
  bool Has(uint64_t at, uint64_t n) const { return at <= len && n <= len - at; }
  uint32_t U16At(uint64_t at) const { return U16(p + at); }
};

inline Span SpanOf(const FontTables& t, const FontTable& table) {
  return {t.data + table.offset, table.length};
}

}  // namespace dvk::fontcheck
