#include "helper/MemCap.h"

#include <cstdlib>
#include <new>

#include "helper/Fail.h"

namespace dvk {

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
  do {
    if (old + req > cap) {
      gMemCapHit.exchange(true);
      throw std::bad_alloc();
    }
  } while (!gLiveBytes.compare_exchange_weak(old, old + req));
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
    return Fail(kStatusException, "this file could not be read");
  }
}

}  // namespace dvk
