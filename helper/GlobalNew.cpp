// Routes every allocation of the import helper through the memory cap. Only
// the tvximport program links this file: tests keep the normal allocator.
#include <new>

#include "helper/MemCap.h"

void* operator new(std::size_t n) { return dvk::CappedAlloc(n); }
void* operator new[](std::size_t n) { return dvk::CappedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return dvk::CappedAlloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return dvk::CappedAlloc(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { dvk::CappedFree(p); }
void operator delete[](void* p) noexcept { dvk::CappedFree(p); }
void operator delete(void* p, std::size_t) noexcept { dvk::CappedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { dvk::CappedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { dvk::CappedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { dvk::CappedFree(p); }
