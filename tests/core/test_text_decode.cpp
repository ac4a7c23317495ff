/*
 * Checks how UTF-8 text becomes code points, with line breaks, control characters, combining marks
 * and broken bytes, and then the composition table that joins a letter and a mark. DecodeText runs
 * over a table of texts, while FindCompose and FindDecompose are asked directly. The order of the
 * table rows is checked as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/TextCompose.h"
#include "core/TextDecode.h"

namespace dvk {
namespace {

using Cps = std::vector<uint32_t>;

struct DecodeCase {
  const char* what;
  std::string text;
  Cps expected;
};

TEST(DecodeText, Cases) {
  // Broken input costs one U+FFFD for each byte. Follow bytes are masked, not checked: E9 'a' 'b'
  // gives 0x9000 + (0x21 << 6) + 0x22 = 0x9862. Where two marks have no row in typed order, the
  // second goes on the plain letter first: a with dot below is U+1EA1, and the circumflex then
  // makes U+1EAD.
  const DecodeCase cases[] = {
      {"escape n", "a\\nb", {'a', '\n', 'b'}},
      {"escape N", "a\\Nb", {'a', '\n', 'b'}},
      {"real line feed", "a\nb", {'a', '\n', 'b'}},
      {"other escape stays", "a\\tb", {'a', '\\', 't', 'b'}},
      {"backslash last", "a\\", {'a', '\\'}},
      {"backslash then escape", "\\\\n", {'\\', '\n'}},
      {"CR LF", "a\r\nb", {'a', '\n', 'b'}},
      {"lone CR dropped", "a\rb", {'a', 'b'}},
      {"TAB is a space", "a\tb", {'a', ' ', 'b'}},
      {"one mark", "e\xCC\x81", {0xE9}},
      {"mark on composed", "\xC3\xA9\xCC\x82", {0x1EBF}},
      {"two marks", "e\xCC\x81\xCC\x82", {0x1EBF}},
      {"two marks, second applied first", "a\xCC\x82\xCC\xA3", {0x1EAD}},
      {"leading mark dropped", "\xCC\x81" "a", {'a'}},
      {"mark without row dropped", "x\xCC\x81", {'x'}},
      {"mark outside range kept", "\xD2\x83", {0x483}},
      {"two-byte", "\xC3\xA9", {0xE9}},
      {"three-byte", "\xE1\xBB\x87", {0x1EC7}},
      {"four-byte", "\xF0\x9F\x98\x80", {0x1F600}},
      {"lone lead byte", "\xE9", {0xFFFD}},
      {"lead cut by end", "\xE9\x80", {0xFFFD, 0xFFFD}},
      {"four-byte cut", "\xF0\x9F\x98", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"stray continuation", "\x80z", {0xFFFD, 'z'}},
      {"invalid lead", "\xF8\xFF", {0xFFFD, 0xFFFD}},
      {"follow bytes unchecked", "\xE9" "ab", {0x9862}},
      {"empty", "", {}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeText(c.text), c.expected) << c.what;
}

TEST(ComposeTable, FollowsTheRule) {
  EXPECT_EQ(kNumCompose, 334);
  EXPECT_EQ(kCompose[0][0], 0x41u);
  EXPECT_EQ(kCompose[0][1], 0x300u);
  EXPECT_EQ(kCompose[0][2], 0xC0u);
  EXPECT_EQ(kCompose[kNumCompose - 1][0], 0x1ECDu);
  EXPECT_EQ(kCompose[kNumCompose - 1][1], 0x302u);
  EXPECT_EQ(kCompose[kNumCompose - 1][2], 0x1ED9u);
  // Strictly ascending by letter, then by mark, so a pair cannot occur twice.
  for (int i = 1; i < kNumCompose; ++i) {
    const bool ascending = kCompose[i - 1][0] < kCompose[i][0] ||
                           (kCompose[i - 1][0] == kCompose[i][0] && kCompose[i - 1][1] < kCompose[i][1]);
    EXPECT_TRUE(ascending) << "row " << i;
  }
  EXPECT_EQ(FindCompose(0xC2, 0x301), 0x1EA4u);  // a composed base
  // 0 means that the table has no row for the pair.
  EXPECT_EQ(FindCompose(0x41, 0x304), 0u);       // macron is not one of the marks
  uint32_t base = 0, mark = 0;
  // Splits off one mark at a time: the base U+1ECD is itself a composed letter.
  ASSERT_TRUE(FindDecompose(0x1ED9, base, mark));
  EXPECT_EQ(base, 0x1ECDu);
  EXPECT_EQ(mark, 0x302u);
  EXPECT_FALSE(FindDecompose('a', base, mark));
}

}  // namespace
}  // namespace dvk
