// The import helper's memory cap: every allocation through the global
// operators is counted, and one that would take the live total past the cap
// is refused with std::bad_alloc and remembered, so that the failure message
// can blame the file rather than the machine.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace dvk {

constexpr int64_t kMemCap = 6442450944;  // 6 GiB

// The failure message once the cap has refused an allocation.
extern const char* const kMemCapMessage;

extern std::atomic<int64_t> gLiveBytes;
extern std::atomic<bool> gMemCapHit;

// A block of n bytes, 16-byte aligned, counted in gLiveBytes. Throws
// std::bad_alloc when n or the new live total exceeds cap (gMemCapHit is set
// then) or when malloc fails (the flag stays unset). Never returns null.
void* CappedAlloc(size_t n, int64_t cap = kMemCap);

// Releases a block from CappedAlloc; null does nothing.
void CappedFree(void* p) noexcept;

// The cap counts only the global operators; the picture, SVG and model
// libraries also allocate with malloc. BoundAddressSpace limits the whole
// address space a little above the cap, so those allocations fail too
// instead of taking the machine's memory (not in sanitizer builds, which
// reserve terabytes of shadow memory). LiftAddressSpaceBound puts back the
// limit found before, for the applications the helper starts.
void BoundAddressSpace();
void LiftAddressSpaceBound();

// The bound BoundAddressSpace sets, or 0 when it sets none.
uint64_t AddressSpaceBound();

// Runs body and turns what escapes it into an exit status: bad_alloc 15,
// any other exception 16 with the matching message reported through Fail.
// An exception of another language's runtime ends the process with 16 at once.
int RunGuarded(const std::function<int()>& body);

}  // namespace dvk
