// The upper bound of an SVG's text sizes: every way a font size reaches a
// text counts, sizes that reach no text do not, and the bound is never below
// the size librsvg lays out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "helper/SvgFontRules.h"
#include "helper/SvgTextCheck.h"

namespace dvk {
namespace {

// The head goes in front of the root element, the only place where a DOCTYPE may stand. The root
// sets no font size, so a text without one gets the initial 12, and it declares the xlink prefix
// that the use elements in some bodies need.
double BoundOf(const std::string& body, const std::string& head = "") {
  const std::string svg = head +
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">" +
                          body + "</svg>";
  return SvgTextFontSizeBound(reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
}

TEST(SvgTextCheck, BoundsTheSizeTextIsLaidOutAt) {
  // Absolute units count 96 to the inch: 2in is 192, 3pc is 3 * 16 = 48 and 72pt is 96. Relative
  // ones build on the size above the text: with 10 there, 3em and 300% give 30, and 4ex gives 20
  // because an ex counts as half an em. One step of larger multiplies by 1.2, so 100 becomes 120,
  // and xx-large is three such steps up from 12, about 20.7.
  struct Case {
    const char* body;
    double bound;
  } cases[] = {
      {"<text>W</text>", 12},
      {"<text font-size=\"40\">W</text>", 40},
      {"<text font-size=\"2in\">W</text>", 192},
      {"<text font-size=\"3pc\">W</text>", 48},
      {"<text font-size=\"72pt\">W</text>", 96},
      {"<text style=\"font-size: 20px !important\">W</text>", 20},
      {"<text style=\"font: bold 30px/2 'Font 3000', serif\">W</text>", 30},
      {"<g font-size=\"10\"><text font-size=\"3em\">W</text></g>", 30},
      {"<g font-size=\"10\"><text font-size=\"300%\">W</text></g>", 30},
      {"<g font-size=\"10\"><text font-size=\"4ex\">W</text></g>", 20},
      {"<g font-size=\"100\"><text><tspan font-size=\"larger\">W</tspan></text></g>", 120},
      {"<text font-size=\"xx-large\">W</text>", 12 * 1.2 * 1.2 * 1.2},
      // Sizes beside the text, not above it, do not count.
      {"<g font-size=\"1e9\"/><text font-size=\"20\">W</text>", 20},
      {"<rect font-size=\"1e9\" width=\"1\" height=\"1\"/><text>W</text>", 12},
      // An own size librsvg takes leaves the inherited one out.
      {"<g font-size=\"500\"><text font-size=\" 10px \">W</text></g>", 10},
      {"<g font-size=\"500\"><text style=\"font-size:1e1\">W</text></g>", 10},
      {"<style>.big{font-size:1e9px}</style><text class=\"small\">W</text>", 12},
      {"<style>#other{font-size:1e9px}</style><text id=\"t\">W</text>", 12},
      {"<style>rect{font-size:1e9px}</style><text>W</text>", 12},
      // Sheets: the subject of each selector decides.
      {"<style>g .big, rect{font-size:50px}</style><text class=\"x big\">W</text>", 50},
      {"<style>svg|text:first-child{font-size:60px}</style><text>W</text>", 60},
      {"<style>/* text{font-size:1e9px} */ *{font-size:70px}</style><text>W</text>", 70},
      {"<style>[lang]{font-size:80px}</style><text>W</text>", 80},
      // No text, no bound.
      {"<rect font-size=\"1e9\" width=\"1\" height=\"1\"/>", 0},
  };
  // The tolerance only takes up rounding in products such as those with 1.2; a bound that is
  // merely somewhat too high fails here too.
  for (const Case& c : cases) EXPECT_NEAR(BoundOf(c.body), c.bound, 1e-9) << c.body;
}

// These cases need only a bound above the limit, not an exact one, since several have no useful
// finite size. Factors multiply on the way down: 1e4 with 1e3em inside it gives 1e7. The bound
// must also follow use elements: the one with 1e3 shows v, which shows the group u, whose text
// asks for 1e3em, so the text ends at 1e6 although no element around it in the document sets a
// size.
TEST(SvgTextCheck, SizesThatOutgrowTheLayoutAreFound) {
  const char* const bodies[] = {
      "<text font-size=\"1e9\">W</text>",
      "<text font-size=\"-1e9\">W</text>",
      "<text font-size=\"1e400\">W</text>",
      "<text style=\"FONT-SIZE:1E9PX\">W</text>",
      "<text style=\"font:1e9px serif\">W</text>",
      "<text font-size=\"1e5Q\">W</text>",
      // Sizes librsvg drops leave the inherited one in play.
      "<g font-size=\"1e9\"><text font-size=\"5.\">W</text></g>",
      "<g font-size=\"1e9\"><text font-size=\"0x10\">W</text></g>",
      "<g font-size=\"1e9\"><text font-size=\"bold\">W</text></g>",
      "<g font-size=\"1e9\"><text font-size=\"10 px\">W</text></g>",
      "<g font-size=\"1e4\"><g font-size=\"1e3em\"><text>W</text></g></g>",
      "<g style=\"font-size:1e9px\"><text><tspan><a><tspan>W</tspan></a></tspan></text></g>",
      "<style>@media print{@supports (x:y){text{font-size:1e9px}}}</style><text>W</text>",
      "<style>.a.b{font-size:1e9px}</style><text class=\"b a\">W</text>",
      "<style>#t{font-size:1e9px}</style><text id=\"t\">W</text>",
      "<defs><g id=\"u\"><text font-size=\"1e3em\">W</text></g></defs>"
      "<use xlink:href=\"#v\" font-size=\"1e3\"/><use id=\"v\" xlink:href=\"#u\"/>",
      // A use that shows itself grows with every round.
      "<g id=\"loop\" font-size=\"2em\"><use xlink:href=\"#loop\"/><text>W</text></g>",
  };
  for (const char* body : bodies) {
    const double bound = BoundOf(body);
    EXPECT_GT(bound, kMaxSvgFontSize) << body;
    // The document is built again because BoundOf keeps its own to itself. SvgTextFits has to
    // refuse what the bound puts above the limit, so the two functions are checked against each
    // other on every body.
    const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\">") +
                            body + "</svg>";
    EXPECT_FALSE(SvgTextFits(reinterpret_cast<const uint8_t*>(svg.data()), svg.size())) << body;
  }
  // The size stands only in the entity declaration, so it is found only if entities are expanded
  // before the attribute is read. This case needs a head and therefore stays outside the loop.
  EXPECT_GT(BoundOf("<text font-size=\"&s;\">W</text>", "<!DOCTYPE svg [<!ENTITY s \"1e9\">]>"),
            kMaxSvgFontSize);
}

TEST(SvgTextCheck, UnreadableXmlLeavesTheVerdictToLibrsvg) {
  // The end tag does not match, so the result is 0 even though a huge size came before the error.
  // It is the same value that a document without text gives.
  EXPECT_EQ(BoundOf("<text font-size=\"1e9\">W</tex>"), 0.0);
  const std::string none;
  EXPECT_EQ(SvgTextFontSizeBound(reinterpret_cast<const uint8_t*>(none.data()), 0), 0.0);
}

// A size of -1 stands for a value that yields none, so the inherited size stays in force. The
// parent matters only to relative values: smaller turns 12 into 10, while medium is 12 even under
// 99. In the shorthand with 700 and 1em the expected size is 700 and not 20: a bare number that
// could be a weight still counts, which can make the bound too high but not too low.
TEST(SvgFontRules, DeclaredSizes) {
  struct Case {
    bool shorthand;
    const char* value;
    double parent, size;
  } cases[] = {
      {false, "12", 10, 12},          {false, "1.5em", 10, 15},      {false, "50%", 10, 5},
      {false, "inherit", 33, 33},     {false, "smaller", 12, 10},    {false, "medium", 99, 12},
      {false, "bold", 10, -1},        {false, "nan", 10, -1},        {false, "", 10, -1},
      {true, "italic 9px serif", 10, 9}, {true, "caption", 10, -1},  {true, "700 1em/3 serif", 20, 700},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DeclaredFontSize({c.shorthand, c.value}, c.parent), c.size, 1e-9) << c.value;
}

}  // namespace
}  // namespace dvk
