// Specialised programs come in without a frame waiting for the driver: the
// fallback serves a key until its build is done, nothing is built where the
// driver cannot build in the background, and the least recently used variant
// makes room for a new one.
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "render/Program.h"
#include "render/ProgramVariants.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

const char* VertexSource() { return LookupShader("fullscreen.vert.glsl"); }

std::string FragmentSource(uint32_t key) {
  char text[160];
  std::snprintf(text, sizeof(text),
                "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(%u.0); }\n",
                key);
  return text;
}

std::string BrokenSource(uint32_t) { return "#version 410 core\nvoid main() { nonsense; }\n"; }

class ProgramVariantsTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Link(fallback, VertexSource(), FragmentSource(99).c_str(), "fallback"));
  }
  void TearDown() override {
    FreeVariants(set);
    if (fallback.id) glDeleteProgram(fallback.id);
    test::GlTest::TearDown();
  }
  // Asks for key until its variant is built (bounded); the program drawn last.
  Program& UntilBuilt(uint32_t key) {
    Program* p = &VariantFor(set, key, fallback, recipe, builds);
    for (int i = 0; i < 500 && p == &fallback && set.byKey.count(key) && set.byKey[key].job.program;
         ++i)
      p = &VariantFor(set, key, fallback, recipe, builds);
    return *p;
  }

  Program fallback;
  ProgramVariants set;
  VariantRecipe recipe{"variant test", 3, VertexSource, FragmentSource};
  VariantBuilds builds{true, false};
};

TEST_F(ProgramVariantsTest, FirstUseDrawsTheFallbackAndALaterOneTheVariant) {
  EXPECT_EQ(&VariantFor(set, 1, fallback, recipe, builds), &fallback);
  ASSERT_EQ(set.byKey.count(1u), 1u);
  Program& variant = UntilBuilt(1);
  EXPECT_NE(&variant, &fallback);
  EXPECT_NE(variant.id, 0u);
  EXPECT_EQ(set.byKey[1].job.program, 0u);
}

TEST_F(ProgramVariantsTest, NothingIsBuiltWithoutBackgroundBuilds) {
  builds.background = false;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(&VariantFor(set, 7, fallback, recipe, builds), &fallback);
  EXPECT_TRUE(set.byKey.empty());
}

TEST_F(ProgramVariantsTest, LeastRecentlyUsedMakesRoom) {
  for (uint32_t key : {1u, 2u, 3u}) ASSERT_NE(&UntilBuilt(key), &fallback) << key;
  ASSERT_NE(&VariantFor(set, 1, fallback, recipe, builds), &fallback);  // 2 is now the oldest
  EXPECT_EQ(&VariantFor(set, 4, fallback, recipe, builds), &fallback);
  EXPECT_EQ(set.byKey.size(), 3u);
  EXPECT_EQ(set.byKey.count(2u), 0u);
  for (uint32_t key : {1u, 3u, 4u}) EXPECT_EQ(set.byKey.count(key), 1u) << key;
  // A kept variant is drawn at once, without a new build.
  EXPECT_NE(&VariantFor(set, 3, fallback, recipe, builds), &fallback);
}

TEST_F(ProgramVariantsTest, BuildsInFlightAreBounded) {
  builds.completionStatus = true;
  recipe.cap = 40;
  // Keys asked for once each; none is asked again, so none is taken in.
  for (uint32_t key = 1; key <= uint32_t(kMaxPendingBuilds) + 3; ++key)
    VariantFor(set, key, fallback, recipe, builds);
  int pending = 0;
  for (const auto& entry : set.byKey) pending += entry.second.job.program != 0;
  EXPECT_EQ(pending, kMaxPendingBuilds);
  EXPECT_EQ(set.byKey.size(), size_t(kMaxPendingBuilds));
}

TEST_F(ProgramVariantsTest, AFailedBuildKeepsTheFallbackAndIsNotRetried) {
  recipe.fragment = BrokenSource;
  EXPECT_EQ(&UntilBuilt(5), &fallback);
  EXPECT_EQ(test::CountLog("shader variant test failed"), 1);
  EXPECT_EQ(&VariantFor(set, 5, fallback, recipe, builds), &fallback);
  EXPECT_EQ(test::CountLog("shader variant test failed"), 1);
  EXPECT_EQ(set.byKey[5].job.program, 0u);
}

}  // namespace
}  // namespace dvk
