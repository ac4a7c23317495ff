// The region the object is rendered in reaches as far as its effects: over a
// transparent background the bloom halo fades out before the region's edge
// instead of ending in a hard rectangle. Played through the test host, which
// finds the plug-in's HDR environments beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/plugin/HostRun.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

// The largest alpha among the outermost covered pixels of each side of the
// picture that does not touch the picture's border; -1 when nothing is covered.
int OutermostAlpha(const std::vector<unsigned char>& px, int w, int h) {
  auto alpha = [&](int x, int y) { return int(px[(size_t(y) * w + x) * 4 + 3]); };
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (alpha(x, y) > 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return -1;
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    if (x0 > 0) worst = std::max(worst, alpha(x0, y));
    if (x1 < w - 1) worst = std::max(worst, alpha(x1, y));
  }
  for (int x = 0; x < w; ++x) {
    if (y0 > 0) worst = std::max(worst, alpha(x, y0));
    if (y1 < h - 1) worst = std::max(worst, alpha(x, y1));
  }
  return worst;
}

TEST(RegionMargin, GlossyLogoHaloFadesOutInsideTheRegion) {
  if (access(test::HostPath().c_str(), X_OK) != 0) GTEST_SKIP() << "no ffhost";
  const std::string out = test::MakeTempDir("region_margin") + "/glossy.png";
  // Smaller than the output on every side, with time for the HDR environment
  // to load and be filtered.
  const std::string command = test::HostPath() + " '" + test::PluginPath(true) +
                              "' --realtime --size 320x180 --frames 3600 --set 'Style=Glossy Logo'" +
                              " --set Scale=0.4 --until-info Ready --until-extra 60 --out '" + out +
                              "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  ASSERT_TRUE(ReadPng(out, w, h, px)) << out;
  const int edge = OutermostAlpha(px, w, h);
  ASSERT_GE(edge, 0) << "nothing drawn";
  EXPECT_LE(edge, 1) << test::SaveFailure("glossy_logo_edge", w, h, px.data());
}

}  // namespace
}  // namespace dvk
