// Display texts, text caps on character boundaries, Computer Font values.
#include <gtest/gtest.h>

#include <string>

#include "plugin/ParamDisplay.h"
#include "plugin/ParamTable.h"

namespace dvk {
namespace {

std::string Show(int index, float v, bool syncBpm = false) {
  char buf[512];
  FormatParamValue(index, v, syncBpm, buf, sizeof(buf));
  return buf;
}

TEST(ParamDisplay, ValueTexts) {
  struct Case {
    int index;
    float v;
    bool sync;
    const char* text;
  };
  const Case cases[] = {
      {kParamThickness, 0.3f, false, "24%"},
      {kParamBevel, 0.45f, false, "45%"},
      {kParamEnvRotation, 0.5f, false, "180 deg"},
      {kParamKeyAngle, 0.375f, false, "135 deg"},
      {kParamSpeed, 0.45f, false, "3.4 s"},
      {kParamSpeed, 0.45f, true, "4 beats"},
      {kParamSpeed, 1.0f, true, "0.5 beats"},
      {kParamSpeed, 0.0f, false, "16.0 s"},
      {kParamScale, 0.5f, false, "1.00x"},
      {kParamScale, 1.0f, false, "4.00x"},
      {kParamPositionX, 0.5f, false, "+0.00"},
      {kParamPositionY, 0.25f, false, "-0.50"},
      {kParamRotationZ, 0.75f, false, "+90 deg"},
      {kParamPerspective, 0.3f, false, "30 deg"},
      {kParamExposure, 1.0f, false, "+1.5 EV"},
      {kParamGlintRotation, 0.25f, false, "45 deg"},
      {kParamBloom, 0.35f, false, "35%"},
      {kParamStyle, 1.0f, false, "1"},
      {kParamSyncBpm, 0.0f, false, "0"},
      {kParamFaceColor, 0.25f, false, "0.25"},
      {kParamRestart, 1.0f, false, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(c.index, c.v, c.sync), c.text) << kParams[c.index].name;
  }
}

TEST(ParamDisplay, TextCapNeverSplitsACharacter) {
  // 4096 bytes of ASCII are kept whole; a 5000-byte text keeps its first 4096.
  EXPECT_EQ(CapParamText(std::string(5000, 'a').c_str()), std::string(4096, 'a'));
  EXPECT_EQ(CapParamText(nullptr), "");
  // A three-byte character across the limit is left out whole.
  const std::string euro = "\xE2\x82\xAC";
  std::string text = std::string(4095, 'a') + euro + "b";
  EXPECT_EQ(CapParamText(text.c_str()), std::string(4095, 'a'));
  text = std::string(4093, 'a') + euro + "b";
  EXPECT_EQ(CapParamText(text.c_str()), std::string(4093, 'a') + euro);
}

TEST(ParamDisplay, LongTextDisplayEndsOnACharacter) {
  // Bytes 510..512 form one character: the display ends after byte 509.
  std::string text = std::string(510, 'x') + "\xE2\x82\xAC" + std::string(87, 'y');
  ASSERT_EQ(text.size(), 600u);
  char buf[512];
  FormatParamText(text, buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), std::string(510, 'x'));
  // A short text is shown as it is; a zero byte ends it.
  FormatParamText(std::string("ab\0cd", 5), buf, sizeof(buf));
  EXPECT_EQ(std::string(buf), "ab");
}

TEST(ParamDisplay, ComputerFontValueToName) {
  const std::vector<std::string> names = {"Alpha", "Beta", "Gamma"};
  const std::vector<float> values = {5000, 1002, 70000};
  EXPECT_EQ(ComputerFontNameForValue(names, values, 1002), "Beta");
  EXPECT_EQ(ComputerFontNameForValue(names, values, 2), "Gamma");     // by position
  EXPECT_EQ(ComputerFontNameForValue(names, values, 1.6f), "Gamma");  // rounded
  EXPECT_EQ(ComputerFontNameForValue(names, values, 3), "");          // past the end
  EXPECT_EQ(ComputerFontNameForValue(names, values, 1000), "");       // no such value
  EXPECT_EQ(ComputerFontNameForValue(names, values, -1), "");
  EXPECT_EQ(ComputerFontNameForValue({kNoFontsName}, {4321}, 4321), "");
}

}  // namespace
}  // namespace dvk
