// Which parameters show for each shape source and font choice.
#include <gtest/gtest.h>

#include <set>

#include "plugin/ParamTable.h"
#include "plugin/Visibility.h"

namespace dvk {
namespace {

// Values are rounded first: 1.4 gives 1 and 2.6 gives 3. With source false they are then clamped
// to 0..3, so 7 gives 3. With source true the modes start at 1, so 2 gives 3, and a value outside
// 0..2 falls back to mode 1.
TEST(Visibility, ShapeSourceModePerEdition) {
  struct Case {
    float value;
    bool source;
    int mode;
  };
  const Case cases[] = {
      {0, false, 0}, {1, false, 1}, {2, false, 2}, {3, false, 3}, {7, false, 3},
      {-2, false, 0}, {1.4f, false, 1}, {2.6f, false, 3},
      {0, true, 1},  {1, true, 2},   {2, true, 3},   {3, true, 1},  {-1, true, 1},
      {1.2f, true, 2}, {1e9f, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeSourceMode(c.value, c.source), c.mode) << c.value << " source " << c.source;
  }
}

// The parameters shown, of those that ever hide.
std::set<int> Shown(int mode, int font) {
  std::set<int> shown;
  for (int i = 0; i < kNumParams; ++i) {
    // Parameters above 19 must show in every combination. They are checked here and left out of
    // the set, so the expected lists need only 0 to 19.
    if (i > 19) {
      EXPECT_TRUE(ParamVisible(i, mode, font)) << i;
    } else if (ParamVisible(i, mode, font)) {
      shown.insert(i);
    }
  }
  return shown;
}

TEST(Visibility, RulesPerSourceAndFont) {
  struct Case {
    const char* what;
    int mode, font;
    std::set<int> shown;
  };
  // Font 19 adds parameter 9 and font 20 adds 10 and 11; font 21 shows the same set as font 0.
  const Case cases[] = {
      {"clip source", 0, 0, {0, 1, 3, 4, 5, 6, 16, 17, 18, 19}},
      {"text, built-in font", 1, 0, {0, 7, 8, 12, 13, 17, 18, 19}},
      {"text, font file", 1, 19, {0, 7, 8, 9, 12, 13, 17, 18, 19}},
      {"text, computer font", 1, 20, {0, 7, 8, 10, 11, 12, 13, 17, 18, 19}},
      {"text, font past the list", 1, 21, {0, 7, 8, 12, 13, 17, 18, 19}},
      {"3-D file", 2, 20, {0, 1, 14, 15}},
      {"logo file", 3, 19, {0, 1, 2, 4, 5, 6, 17, 18, 19}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.mode, c.font), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace dvk
