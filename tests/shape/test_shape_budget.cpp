// What stops a shape build early: the cancel flag and the budgets of outline
// points in and triangles out, for both builders.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "shape/ShapeBuilder.h"

namespace dvk {
namespace {

std::vector<Ring> Circle(int points) {
  Ring ring(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const double a = 6.283185307179586 * i / points;
    ring[size_t(i)] = {std::cos(a), std::sin(a)};
  }
  return {ring};
}

std::vector<uint8_t> Disc(int side) {
  std::vector<uint8_t> mask(size_t(side) * side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (std::hypot(x - side / 2.0, y - side / 2.0) < side / 3.0) mask[size_t(y) * side + x] = 255;
  return mask;
}

TEST(ShapeBudget, CancelAndBudgetsOfBothBuilders) {
  std::atomic<bool> set{true}, clear{false};
  const std::vector<uint8_t> disc = Disc(64);
  struct Case {
    const char* name;
    int32_t maxPoints;
    int32_t maxTriangles;
    const std::atomic<bool>* cancel;
    const char* error;  // null: builds
  };
  const Case cases[] = {
      {"defaults", 400000, 2000000, nullptr, nullptr},
      {"flag given but clear", 400000, 2000000, &clear, nullptr},
      {"cancelled before the start", 400000, 2000000, &set, "cancelled"},
      {"triangles over the budget", 400000, 10, nullptr,
       "shape is too detailed (too many triangles)"},
  };
  for (const Case& c : cases) {
    ShapeOptions o;
    o.maxPoints = c.maxPoints;
    o.maxTriangles = c.maxTriangles;
    o.cancel = c.cancel;
    MeshData polys, mask;
    const bool polysOk = BuildShapeFromPolys(Circle(200), o, polys);
    const bool maskOk = BuildShapeFromMask(disc.data(), 64, 64, 1.0f, o, mask);
    EXPECT_EQ(polysOk, c.error == nullptr) << c.name;
    EXPECT_EQ(maskOk, c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_EQ(polys.error, c.error) << c.name;
      EXPECT_EQ(mask.error, c.error) << c.name;
      EXPECT_TRUE(polys.indices.empty() && mask.indices.empty()) << c.name;
    }
  }
}

TEST(ShapeBudget, OutlinePointsOverTheBudgetAreRefusedButAMaskIsSimplified) {
  ShapeOptions o;
  o.maxPoints = 199;
  MeshData out;
  EXPECT_FALSE(BuildShapeFromPolys(Circle(200), o, out));
  EXPECT_EQ(out.error, "shape is too detailed (too many outline points)");
  o.maxPoints = 200;
  EXPECT_TRUE(BuildShapeFromPolys(Circle(200), o, out)) << out.error;

  o.maxPoints = 20;
  const std::vector<uint8_t> disc = Disc(64);
  EXPECT_TRUE(BuildShapeFromMask(disc.data(), 64, 64, 1.0f, o, out)) << out.error;
}

}  // namespace
}  // namespace dvk
