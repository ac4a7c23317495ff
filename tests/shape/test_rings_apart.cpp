/*
 * Runs KeepRingsApart on small hand-made ring sets and checks which rings return to their earlier
 * shape. Each case pairs the rings before and after a change with one flag per ring. The call
 * edits the changed rings in place through pointers and returns how many it put back, so the loop
 * checks both that count and every resulting point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shape/RingsApart.h"

namespace dvk {
namespace {

// Counter-clockwise when x0 < x1 and y0 < y1; the holes in the table use it too, so they wind the
// same way as their outlines.
Ring Square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(KeepRingsApart, RingsThatMeetGoBack) {
  const struct {
    const char* name;
    std::vector<Ring> before, after;
    // Rings that meet are both flagged, even one that did not change; when only the nesting
    // breaks, just the changed rings are.
    std::vector<bool> restored;
  } cases[] = {
      {"apart stays", {Square(0, 0, 1, 1), Square(2, 0, 3, 1)},
       {Square(0, 0, 1.5, 1), Square(2, 0, 3, 1)}, {false, false}},
      {"crossing goes back", {Square(0, 0, 1, 1), Square(2, 0, 3, 1)},
       {Square(0, 0, 2.5, 1), Square(2, 0, 3, 1)}, {true, true}},
      {"touching at a point goes back", {Square(0, 0, 1, 1), Square(2, 0, 3, 1)},
       {{{0, 0}, {1, 0}, {2, 0.5}, {1, 1}, {0, 1}}, Square(2, 0, 3, 1)}, {true, true}},
      {"crossing itself goes back", {Square(0, 0, 1, 1)}, {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}, {true}},
      {"turning back along itself goes back", {Square(0, 0, 1, 1)},
       {{{0, 0}, {1, 0}, {0.5, 0}, {1, 1}, {0, 1}}}, {true}},
      {"a hole kept inside", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)},
       {Square(0, 0, 4, 4), Square(1.5, 1, 3, 3.5)}, {false, false}},
      {"a hole pushed out", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)},
       {Square(0, 0, 4, 4), Square(1, 1, 5, 3)}, {true, true}},
      // Apart, but no longer nested as the outline was grouped.
      {"a ring swallowing another whole goes back", {Square(0, 0, 1, 1), Square(2, 0, 3, 1)},
       {Square(-1, -1, 4, 2), Square(2, 0, 3, 1)}, {true, false}},
      {"a hole leaving its outline whole goes back", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)},
       {Square(0, 0, 4, 4), Square(5, 1, 7, 3)}, {false, true}},
      {"an outline dropping its hole goes back", {Square(0, 0, 4, 4), Square(2, 1, 3, 3)},
       {Square(0, 0, 1.5, 4), Square(2, 1, 3, 3)}, {true, false}},
      {"both changed: both go back", {Square(0, 0, 4, 4), Square(1, 1, 3, 3)},
       {Square(0, 0, 2, 4), Square(2.5, 1, 3.5, 3)}, {true, true}},
      {"a changed ring keeping what it holds stays",
       {Square(0, 0, 4, 4), Square(1, 1, 3, 3), Square(5, 0, 6, 1)},
       {{{0, 0}, {4, 0}, {4.5, 2}, {4, 4}, {0, 4}}, Square(1, 1, 3, 3), Square(5, 0, 6, 1)},
       {false, false, false}},
  };
  for (const auto& c : cases) {
    // A copy, since the call writes through the pointers and the case is const. It must not be
    // resized once its addresses are taken.
    std::vector<Ring> rings = c.after;
    std::vector<Ring*> changed;
    std::vector<const Ring*> before;
    for (size_t i = 0; i < rings.size(); ++i) {
      changed.push_back(&rings[i]);
      before.push_back(&c.before[i]);
    }
    size_t expected = 0;
    // An unchanged ring can count as well: "crossing goes back" expects 2 though only its first
    // square moved. Its points are equal either way, so only this count shows it.
    for (bool r : c.restored) expected += r ? 1 : 0;
    EXPECT_EQ(KeepRingsApart(changed, before), expected) << c.name;
    for (size_t i = 0; i < rings.size(); ++i) {
      const Ring& want = c.restored[i] ? c.before[i] : c.after[i];
      // Stops the test on a size mismatch, before the loop below could index past the shorter
      // ring.
      ASSERT_EQ(rings[i].size(), want.size()) << c.name << " ring " << i;
      for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(rings[i][k].x, want[k].x) << c.name;
        EXPECT_EQ(rings[i][k].y, want[k].y) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace dvk
