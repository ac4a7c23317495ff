/*
 * Guards two rules of the parameter block: constructing it sets its bytes the same way whatever
 * the memory held before, and its hash changes with settings and viewport size but not with the
 * host time or the stored hash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "render/RenderTypes.h"

namespace dvk {
namespace {

TEST(RenderParams, EveryUncoveredByteIsZero) {
  // Construct over garbage: the pad fields and every unset field must come out zero.
  alignas(RenderParams) unsigned char raw[sizeof(RenderParams)];
  // The nonzero fill exposes a field the constructor skips, which memory that happened to be zero
  // would hide.
  std::memset(raw, 0xAB, sizeof raw);
  RenderParams* p = new (raw) RenderParams();
  EXPECT_EQ(p->pad0[0] | p->pad0[1] | p->pad0[2], 0);
  EXPECT_EQ(p->pad1[0] | p->pad1[1] | p->pad1[2], 0);
  EXPECT_EQ(p->pad2[0] | p->pad2[1] | p->pad2[2], 0);
  EXPECT_EQ(p->model[5], 0.0f);
  EXPECT_EQ(p->layers[2].matE[3], 0.0f);
  EXPECT_EQ(p->paramsHash, 0u);
  // Member defaults.
  EXPECT_FLOAT_EQ(p->depth, 0.2f);
  EXPECT_TRUE(p->cullBack);
  EXPECT_EQ(p->quality, 1);
  EXPECT_EQ(p->hostTime, -1.0);
  EXPECT_FLOAT_EQ(p->shadowOffset[1], -0.015f);
  EXPECT_FLOAT_EQ(p->region[2], 1.0f);
  RenderParams fresh;
  // Compares whole objects, so a byte left at 0xAB fails here even if no check above names it.
  EXPECT_EQ(std::memcmp(p, &fresh, sizeof fresh), 0);
}

TEST(RenderParams, HashFollowsSettingsAndViewportOnly) {
  RenderParams a, b;
  a.bloomAmt = b.bloomAmt = 0.7f;
  EXPECT_EQ(HashRenderParams(a, 320, 180), HashRenderParams(b, 320, 180));
  b.hostTime = 12.5;
  b.paramsHash = 99;
  EXPECT_EQ(HashRenderParams(a, 320, 180), HashRenderParams(b, 320, 180))
      << "host time and the stored hash are not part of it";
  EXPECT_NE(HashRenderParams(a, 320, 180), HashRenderParams(a, 320, 181));
  EXPECT_NE(HashRenderParams(a, 320, 180), HashRenderParams(a, 321, 180));
  // The two fields changed above still differ but were shown not to count, so this edit alone must
  // change the hash.
  b.layers[1].matE[3] = 1.5f;
  EXPECT_NE(HashRenderParams(a, 320, 180), HashRenderParams(b, 320, 180));
  EXPECT_NE(HashRenderParams(a, 320, 180), 0u);
}

}  // namespace
}  // namespace dvk
