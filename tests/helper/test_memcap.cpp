/*
 * Checks CappedAlloc and CappedFree against a byte limit, and RunGuarded, which turns what its
 * body throws into an exit status and a message in gErrFile. Both lean on process-wide state, so
 * the tests measure from the current gLiveBytes and set gMemCapHit before relying on it.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "helper/Fail.h"
#include "helper/MemCap.h"

namespace dvk {
namespace {

TEST(MemCap, CapBoundaryAndRefusals) {
  gMemCapHit = false;
  const int64_t base = gLiveBytes.load();
  const int64_t cap = base + 1000;
  void* a = CappedAlloc(1000, cap);  // exactly at the cap
  EXPECT_EQ(gLiveBytes.load(), base + 1000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_FALSE(gMemCapHit.load());
  EXPECT_THROW(CappedAlloc(1, cap), std::bad_alloc);  // one byte more
  EXPECT_TRUE(gMemCapHit.load());
  EXPECT_EQ(gLiveBytes.load(), base + 1000);
  CappedFree(a);
  EXPECT_EQ(gLiveBytes.load(), base);

  gMemCapHit = false;
  // This request exceeds the cap by itself, whatever else is live.
  EXPECT_THROW(CappedAlloc(size_t(cap) + 1, cap), std::bad_alloc);  // single request too big
  EXPECT_TRUE(gMemCapHit.load());
  EXPECT_EQ(gLiveBytes.load(), base);
  CappedFree(nullptr);
}

TEST(MemCap, GuardTurnsExceptionsIntoStatuses) {
  const std::string errFile = ::testing::TempDir() + "/memcap.err";
  gErrFile = errFile;
  auto readErr = [&] {
    FILE* f = std::fopen(errFile.c_str(), "rb");
    std::string s(4096, '\0');
    s.resize(f ? std::fread(&s[0], 1, s.size(), f) : 0);
    if (f) std::fclose(f);
    return s;
  };
  // The flag picks the message: the same bad_alloc gives status 15 both times, but blames the file
  // only when the cap refused memory.
  gMemCapHit = true;
  EXPECT_EQ(RunGuarded([]() -> int { throw std::bad_alloc(); }), 15);
  EXPECT_EQ(readErr(),
            "this file asks for more than 6 GB of memory - it is probably damaged. Export it "
            "again (.glb / .fbx)");
  gMemCapHit = false;
  EXPECT_EQ(RunGuarded([]() -> int { throw std::bad_alloc(); }), 15);
  EXPECT_EQ(readErr(), "not enough memory to read this file");
  EXPECT_EQ(RunGuarded([]() -> int { throw std::runtime_error("boom"); }), 16);
  EXPECT_EQ(readErr(), "this file could not be read: boom");
  EXPECT_EQ(RunGuarded([]() -> int { throw 7; }), 16);
  EXPECT_EQ(readErr(), "this file could not be read");
  EXPECT_EQ(RunGuarded([] { return 0; }), 0);
  // The path is global too, so later tests must not inherit it.
  gErrFile.clear();
}

}  // namespace
}  // namespace dvk
