/*
 * Keeps a live byte count by storing the size of each block in a 16-byte prefix, which CappedFree
 * reads back to subtract the same amount. The count and the refusal flag are atomics, and
 * RunGuarded reads the flag when a bad_alloc reaches it to choose between two messages. The
 * address space functions share the limit found and a note that it was replaced, so lifting acts
 * only after a bound that took hold.
 */
#include "helper/MemCap.h"

#include <sys/resource.h>

#include <cstdlib>
#include <new>

#include "helper/Fail.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DVK_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define DVK_SHADOW_MEMORY 1
#endif
#endif

namespace dvk {

namespace {

// Room beyond the cap: code, libraries, stacks, the allocators' own books.
constexpr uint64_t kAddressSpaceMargin = 1ull << 30;

bool gBoundSet = false;
struct rlimit gLimitFound;

}  // namespace

std::atomic<int64_t> gLiveBytes{0};
std::atomic<bool> gMemCapHit{false};

void* CappedAlloc(size_t n, int64_t cap) {
  // Compare before adding, so that a refused request never shows in the count.
  if (n > uint64_t(cap)) {
    gMemCapHit.exchange(true);
    throw std::bad_alloc();
  }
  const int64_t req = int64_t(n);
  int64_t old = gLiveBytes.load();
  // The bytes are reserved before malloc runs, so two threads cannot both pass the test on the
  // same old total. A failed exchange reloads old and the test runs again.
  do {
    if (old + req > cap) {
      gMemCapHit.exchange(true);
      throw std::bad_alloc();
    }
  } while (!gLiveBytes.compare_exchange_weak(old, old + req));
  // The size needs 8 bytes; a prefix of 16 keeps the alignment malloc gave the block.
  unsigned char* block = static_cast<unsigned char*>(std::malloc(n + 16));
  if (!block) {
    gLiveBytes.fetch_sub(req);
    throw std::bad_alloc();
  }
  const uint64_t size = n;
  __builtin_memcpy(block, &size, sizeof size);
  return block + 16;
}

void CappedFree(void* p) noexcept {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - 16;
  uint64_t size;
  __builtin_memcpy(&size, block, sizeof size);
  gLiveBytes.fetch_sub(int64_t(size));
  std::free(block);
}

uint64_t AddressSpaceBound() {
#ifdef DVK_SHADOW_MEMORY
  return 0;
#else
  return uint64_t(kMemCap) + kAddressSpaceMargin;
#endif
}

void BoundAddressSpace() {
  const uint64_t bound = AddressSpaceBound();
  if (bound == 0 || getrlimit(RLIMIT_AS, &gLimitFound) != 0) return;
  // A limit already at or below the bound is stricter and stays.
  if (gLimitFound.rlim_cur != RLIM_INFINITY && gLimitFound.rlim_cur <= bound) return;
  struct rlimit limit = gLimitFound;
  // Only the soft limit is lowered: the hard limit stays as found, so the process may raise the
  // soft one again later.
  limit.rlim_cur = rlim_t(bound);
  gBoundSet = setrlimit(RLIMIT_AS, &limit) == 0;
}

void LiftAddressSpaceBound() {
  if (gBoundSet && setrlimit(RLIMIT_AS, &gLimitFound) == 0) gBoundSet = false;
}

const char* const kMemCapMessage =
    "this file asks for more than 6 GB of memory - it is probably damaged. Export it again (.glb / .fbx)";

int RunGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Fail(kStatusNoMemory,
                gMemCapHit.load() ? kMemCapMessage : "not enough memory to read this file");
  } catch (const std::exception& e) {
    return Fail(kStatusException, std::string("this file could not be read: ") + e.what());
  } catch (...) {
    // Another runtime's exception may be neither dropped nor rethrown.
    if (HandlingForeignException()) EndRun(kStatusException, "this file could not be read");
    return Fail(kStatusException, "this file could not be read");
  }
}

}  // namespace dvk
