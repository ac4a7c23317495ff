/*
 * Times BuildTextContours on a long line of mixed text, with the first entry of kFonts passed for
 * both font arguments. The text is built before the loop, and the ring and point counts are taken
 * after it, so neither is timed.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "core/TextDecode.h"

namespace {

// 400 characters of mixed text in the fallback font, as the plug-in's text job lays it out.
std::string Text400() {
  // The three escaped bytes are one letter in UTF-8, so the line has 61 characters in 63 bytes;
  // the loop below therefore measures decoded text, not bytes.
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789! Vi\xE1\xBB\x87t ";
  std::string text;
  while (dvk::DecodeText(text).size() < 400) text += line;
  return text;
}

void BM_TextContoursRow0(benchmark::State& state) {
  const std::string text = Text400();
  const dvk::FontEntry& font = dvk::kFonts[0];
  std::vector<dvk::Ring> rings;
  std::string error;
  size_t points = 0;
  for (auto _ : state) {
    dvk::BuildTextContours(font.data, font.size, font.data, font.size, text, 0.0f, 0.0f, 0, rings,
                           error);
    benchmark::DoNotOptimize(rings.data());
  }
  for (const dvk::Ring& r : rings) points += r.size();
  state.counters["rings"] = double(rings.size());
  state.counters["points"] = double(points);
}
BENCHMARK(BM_TextContoursRow0)->Unit(benchmark::kMillisecond);

}  // namespace
