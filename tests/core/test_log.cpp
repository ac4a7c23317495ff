/*
 * Checks LogMsg through a sink that keeps the last line and counts calls: without a sink nothing
 * arrives, and the text after the prefix is cut to 1023 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"

namespace dvk {
namespace {

std::string gLines;
int gCount = 0;

void Capture(const char* line) {
  gLines = line;
  ++gCount;
}

TEST(LogMsg, FormatsCutsAndNeedsSink) {
  gCount = 0;
  SetLogSink(nullptr);
  LogMsg("dropped %d", 1);
  EXPECT_EQ(gCount, 0);

  SetLogSink(&Capture);
  LogMsg("loaded %s in %d ms", "a.glb", 12);
  EXPECT_EQ(gLines, "[Olvane Dravik] loaded a.glb in 12 ms");

  const std::string text(2000, 'x');
  LogMsg("%s", text.c_str());
  EXPECT_EQ(gLines, "[Olvane Dravik] " + std::string(1023, 'x'));
  EXPECT_EQ(gCount, 2);
  SetLogSink(nullptr);
}

}  // namespace
}  // namespace dvk
