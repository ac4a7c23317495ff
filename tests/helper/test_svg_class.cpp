// Logos that take their colours from a style sheet: class rules, selector
// lists and their order, as the SVG library applies them (standard CSS).
#include <gtest/gtest.h>

#include "helper/SvgRaster.h"

namespace dvk {
namespace {

// The parts are int and not bytes so that CentreColour can return -1 for a failed render, a value
// no real pixel has.
struct Rgb {
  int r, g, b;
};

// The colour at the centre of a 10 x 10 SVG that holds style and body.
Rgb CentreColour(const std::string& style, const std::string& body) {
  // The style text goes in front of the shapes. The case with a sheet after the shapes passes an
  // empty style and puts its sheet into body instead.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" +
                          style + body + "</svg>";
  RGBAImage img;
  std::string error;
  if (!RasterizeSvg(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), img, error)) {
    ADD_FAILURE() << error;
    return {-1, -1, -1};
  }
  // The index is worked out from the size of the returned image, not from the declared 10 x 10. A
  // 2048 x 2048 result is read at row 1024, column 1024, which is byte (1024 * 2048 + 1024) * 4 =
  // 8392704.
  const uint8_t* p = &img.pixels[(size_t(img.height / 2) * img.width + img.width / 2) * 4];
  // A pixel nothing was drawn on could pass for black, which two of the cases expect, so the
  // centre must also be opaque.
  EXPECT_EQ(p[3], 255);
  return {p[0], p[1], p[2]};
}

// The rectangle fills the whole view, so the centre pixel always lies in it. The attributes are
// pasted in as given, which keeps their order; the cases with inline style before and after class
// depend on that.
std::string Rect(const std::string& attrs) {
  return "<rect width=\"10\" height=\"10\" " + attrs + "/>";
}

TEST(SvgClassRules, AppliedAsCss) {
  struct Case {
    const char* what;
    std::string style, body;
    Rgb want;
  } cases[] = {
      {"class rule", "<style>.a{fill:#ff0000}</style>", Rect("class=\"a\""), {255, 0, 0}},
      {"two classes, later rule wins", "<style>.a{fill:#ff0000}.b{fill:#000000}</style>",
       Rect("class=\"a b\""), {0, 0, 0}},
      {"two rules for one class, later wins", "<style>.a{fill:#ff0000} .a{fill:#0000ff}</style>",
       Rect("class=\"a\""), {0, 0, 255}},
      {"selector list serves both", "<style>.a, .b { fill: #00ff00 }</style>",
       Rect("class=\"b\""), {0, 255, 0}},
      {"element and class", "<style>rect.a{fill:#0000ff}</style>", Rect("class=\"a\""), {0, 0, 255}},
      {"rule for another class", "<style>.x{fill:#ff0000}</style>", Rect("class=\"a\""), {0, 0, 0}},
      {"inline style wins after class", "<style>.a{fill:#ff0000}</style>",
       Rect("class=\"a\" style=\"fill:#0000ff\""), {0, 0, 255}},
      {"inline style wins before class", "<style>.a{fill:#ff0000}</style>",
       Rect("style=\"fill:#0000ff\" class=\"a\""), {0, 0, 255}},
      {"rule wins over presentation attribute", "<style>.a{fill:#ff0000}</style>",
       Rect("fill=\"#0000ff\" class=\"a\""), {255, 0, 0}},
      {"style sheet in CDATA", "<style><![CDATA[.a{fill:#00ff00}]]></style>",
       Rect("class=\"a\""), {0, 255, 0}},
      {"style sheet after the shapes", "", Rect("class=\"a\"") + "<style>.a{fill:#ff0000}</style>",
       {255, 0, 0}},
      {"style sheet inside defs", "<defs><style>.a{fill:#00ff00}</style></defs>",
       Rect("class=\"a\""), {0, 255, 0}},
  };
  for (const Case& c : cases) {
    // After a failed render each part is -1, so all three checks below fail as well and name the
    // case, which the failure inside CentreColour does not.
    const Rgb got = CentreColour(c.style, c.body);
    EXPECT_EQ(got.r, c.want.r) << c.what;
    EXPECT_EQ(got.g, c.want.g) << c.what;
    EXPECT_EQ(got.b, c.want.b) << c.what;
  }
}

}  // namespace
}  // namespace dvk
