// The font list of the installed fonts, against fontconfig building its cache
// from nothing and listing the same fonts.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "helper/FontList.h"
#include "tools/common/ScratchDir.h"

namespace {

std::string TempDir() {
  const std::string d = dvk::MakeScratchDir("dvkbench-");
  return d.empty() ? "/tmp" : d;
}

void BM_ListFontsMode(benchmark::State& state) {
  const std::string out = TempDir() + "/fonts.txt";
  for (auto _ : state) benchmark::DoNotOptimize(dvk::ListFontsMode(out, ""));
}
BENCHMARK(BM_ListFontsMode)->Unit(benchmark::kMillisecond);

void BM_FcCacheAndList(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string cache = TempDir();
    const std::string cmd = "XDG_CACHE_HOME=" + cache +
                            " sh -c 'fc-cache -f >/dev/null 2>&1 && fc-list >/dev/null 2>&1'";
    state.ResumeTiming();
    benchmark::DoNotOptimize(std::system(cmd.c_str()));
  }
}
BENCHMARK(BM_FcCacheAndList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
