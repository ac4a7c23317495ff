// The parameter table against the written-down parameter list, per edition.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plugin/ParamTable.h"
#include "tests/plugin/ParamFixture.h"

namespace dvk {
namespace {

// Checks kParams and the strings derived from it against a list loaded by the fixture, once for
// each edition. CheckEdition finds each table entry by the row's own index, so the size and range
// assertions must stop the test before a bad index is used. A "*" in the list marks a default or
// element list that is not compared. The other tests check rules that need no list.
void CheckEdition(bool sourceEdition) {
  const std::vector<test::ExpectedParam> expected = test::LoadExpectedParams(sourceEdition);
  ASSERT_EQ(expected.size(), static_cast<size_t>(kNumParams));
  for (const test::ExpectedParam& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_GE(e.index, 0);
    ASSERT_LT(e.index, kNumParams);
    const ParamDef& def = kParams[e.index];
    EXPECT_EQ(def.index, e.index);
    EXPECT_EQ(def.name, e.name);
    EXPECT_EQ(static_cast<int>(def.kind), e.type);
    EXPECT_EQ(def.group, e.group);
    if (IsTextKind(def.kind)) {
      EXPECT_EQ(ParamDefaultText(e.index), e.defaultValue);
    } else if (e.defaultValue != "*") {
      EXPECT_FLOAT_EQ(def.value, std::strtof(e.defaultValue.c_str(), nullptr));
    }
    if (e.elements != std::vector<std::string>{"*"}) {
      EXPECT_EQ(ParamElements(e.index, sourceEdition), e.elements);
    }
    EXPECT_EQ(ParamSeparators(e.index, sourceEdition), e.separators);
    EXPECT_EQ(ParamExtensions(e.index), e.extensions);
  }
}

TEST(ParamTable, EffectEditionMatchesTheList) { CheckEdition(false); }
TEST(ParamTable, SourceEditionMatchesTheList) { CheckEdition(true); }

TEST(ParamTable, EveryDefaultLiesInZeroToOne) {
  for (const ParamDef& def : kParams) {
    // Option defaults are positions in a list and text defaults are strings, so the 0 to 1 range
    // does not apply to them.
    if (def.kind == ParamKind::kOption || IsTextKind(def.kind)) continue;
    EXPECT_GE(def.value, 0.0f) << def.name;
    EXPECT_LE(def.value, 1.0f) << def.name;
  }
}

TEST(ParamTable, EveryOptionDefaultIsAnElement) {
  for (const ParamDef& def : kParams) {
    if (def.kind != ParamKind::kOption || def.index == kParamComputerFont) continue;
    for (bool source : {false, true}) {
      // Positions count from 0, so the default must stay below the element count.
      EXPECT_LT(def.value, ParamElements(def.index, source).size()) << def.name;
    }
  }
}

TEST(ParamTable, UnknownListNameIsReported) {
  std::vector<std::string> out;
  // The unknown name adds no entry, and the entries around it are still kept in order.
  EXPECT_FALSE(ExpandList("A|@nosuchlist|B", out));
  EXPECT_EQ(out, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace dvk
