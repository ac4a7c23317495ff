#include <gtest/gtest.h>

#include "shape/ShapeText.h"

namespace dvk {
namespace {

TEST(BuiltinTextShape, BuildsAndReportsEachStagesReason) {
  MeshData a, b;
  ASSERT_TRUE(BuildBuiltinTextShape("Ab", 3, ShapeOptions(), a)) << a.error;
  EXPECT_GT(a.indices.size(), 0u);
  EXPECT_NE(a.hash, 0u);
  // A row out of range is row 0, not a read past the table.
  ASSERT_TRUE(BuildBuiltinTextShape("Ab", 99, ShapeOptions(), b)) << b.error;
  MeshData c;
  ASSERT_TRUE(BuildBuiltinTextShape("Ab", 0, ShapeOptions(), c));
  EXPECT_EQ(b.hash, c.hash);
  MeshData empty;
  empty.error = "stale";
  EXPECT_FALSE(BuildBuiltinTextShape("   ", 0, ShapeOptions(), empty));
  EXPECT_EQ(empty.error, "no visible characters");
}

}  // namespace
}  // namespace dvk
