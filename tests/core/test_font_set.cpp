#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/FontCtx.h"
#include "core/FontSet.h"
#include "core/TextContours.h"

namespace dvk {
namespace {

// The characters every built-in row is meant to cover.
std::vector<uint32_t> CoveredCharacters() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
  for (uint32_t c = 0xA0; c <= 0x17F; ++c) cps.push_back(c);
  for (uint32_t c : {0x1A0u, 0x1A1u, 0x1AFu, 0x1B0u}) cps.push_back(c);
  for (uint32_t c = 0x1EA0; c <= 0x1EF9; ++c) cps.push_back(c);
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u,
                     0x20ACu, 0x2122u})
    cps.push_back(c);
  return cps;
}

// Measured gaps of the shipped files, per row.
const std::vector<uint32_t> kGaps[kNumFonts] = {
    {0x108, 0x109, 0x114, 0x115, 0x11C, 0x11D, 0x122, 0x123, 0x124, 0x125, 0x12C, 0x12D, 0x132,
     0x133, 0x134, 0x135, 0x136, 0x137, 0x138, 0x13B, 0x13C, 0x13F, 0x140, 0x145, 0x146, 0x149,
     0x14A, 0x14B, 0x14E, 0x14F, 0x156, 0x157, 0x15C, 0x15D, 0x16C, 0x16D, 0x17F},
    {0xAD},                       // Montserrat Black: soft hyphen
    {},                           // Anton
    {0xAD, 0x17F},                // Bungee
    {0xAD, 0x149, 0x17F},         // Exo 2 Black
    {0xAD, 0x149},                // Tektur
    {0xB5},                       // Unbounded: micro sign
    {0x149, 0x17F},               // Black Ops One
    {0xB5, 0x17F},                // Chakra Petch
    {0x17F},                      // Kanit Italic: long s
    {0x17F},                      // Sigmar One
    {},                           // Grenze Gotisch
    {0xB5},                       // Elegant Serif
    {0xAD, 0x17F},                // Bangers
    {},                           // Retro Script
    {0x132, 0x133, 0x17F},        // Pacifico
    {0x11D, 0x17F},               // Coiny
    {},                           // Sport Condensed
    {0x132, 0x133, 0x149, 0x17F}, // Big Shoulders
};

TEST(FontSet, RowsInOrder) {
  const char* names[kNumFonts] = {
      "Be Vietnam Pro", "Montserrat Black", "Anton",        "Bungee",         "Exo 2 Black",
      "Tektur",         "Unbounded",        "Black Ops One", "Chakra Petch",  "Kanit Italic",
      "Sigmar One",     "Grenze Gotisch",   "Elegant Serif", "Bangers",       "Retro Script",
      "Pacifico",       "Coiny",            "Sport Condensed", "Big Shoulders"};
  for (int i = 0; i < kNumFonts; ++i) {
    EXPECT_STREQ(kFonts[i].name, names[i]);
    ASSERT_GT(kFonts[i].size, 1000u) << i;
    // A single-face TrueType file with glyf outlines.
    EXPECT_EQ(std::memcmp(kFonts[i].data, "\x00\x01\x00\x00", 4), 0) << kFonts[i].name;
    FontCtx font;
    EXPECT_TRUE(font.Init(kFonts[i].data, kFonts[i].size, 0)) << kFonts[i].name;
  }
}

TEST(FontSet, CoversTheListedCharacters) {
  const std::vector<uint32_t> wanted = CoveredCharacters();
  for (int i = 0; i < kNumFonts; ++i) {
    FontCtx font;
    ASSERT_TRUE(font.Init(kFonts[i].data, kFonts[i].size, 0));
    std::vector<uint32_t> missing;
    for (uint32_t c : wanted)
      if (font.FindGlyph(c) == 0) missing.push_back(c);
    EXPECT_EQ(missing, kGaps[i]) << kFonts[i].name;
    EXPECT_LE(missing.size(), i == 0 ? 37u : 4u) << kFonts[i].name;
  }
}

TEST(FontSet, CapitalsOfComparableHeight) {
  // One text unit is a font's full height, so capitals stay within a band;
  // Coiny stores its descender positive and would come out twice as large.
  for (int i = 0; i < kNumFonts; ++i) {
    FontCtx font;
    ASSERT_TRUE(font.Init(kFonts[i].data, kFonts[i].size, 0));
    EXPECT_LT(font.descender, 0) << kFonts[i].name;
    std::vector<Ring> rings;
    std::string error;
    ASSERT_TRUE(BuildTextContours(kFonts[i].data, kFonts[i].size, nullptr, 0, "H", 0, 0, 1, rings,
                                  error));
    double top = 0;
    for (const Ring& r : rings)
      for (const V2& p : r) top = std::max(top, p.y);
    EXPECT_GT(top, 0.35) << kFonts[i].name;
    EXPECT_LT(top, 0.8) << kFonts[i].name;
  }
}

TEST(FontSet, VietnameseWithoutFallback) {
  const std::string text = "Vi\xE1\xBB\x87t Nam \xC6\xAF\xE1\xBB\x9D";  // "Việt Nam Ườ"
  for (int i = 0; i < kNumFonts; ++i) {
    FontCtx font;
    ASSERT_TRUE(font.Init(kFonts[i].data, kFonts[i].size, 0));
    EXPECT_NE(font.FindGlyph(0x1EC7), 0) << kFonts[i].name;
    std::vector<Ring> alone, withFallback;
    std::string error;
    ASSERT_TRUE(BuildTextContours(kFonts[i].data, kFonts[i].size, nullptr, 0, text, 0, 0, 1, alone,
                                  error))
        << kFonts[i].name << ": " << error;
    ASSERT_TRUE(BuildTextContours(kFonts[i].data, kFonts[i].size, kFonts[0].data, kFonts[0].size,
                                  text, 0, 0, 1, withFallback, error));
    ASSERT_EQ(alone.size(), withFallback.size()) << kFonts[i].name;
    for (size_t r = 0; r < alone.size(); ++r) {
      ASSERT_EQ(alone[r].size(), withFallback[r].size());
      for (size_t p = 0; p < alone[r].size(); ++p) {
        ASSERT_EQ(alone[r][p].x, withFallback[r][p].x);
        ASSERT_EQ(alone[r][p].y, withFallback[r][p].y);
      }
    }
  }
}

}  // namespace
}  // namespace dvk
