/*
 * Pins the exact results of the hash and half-float helpers, then the rules MeshData builds on
 * them. The mesh hash tests apply one edit at a time to a fresh SmallMesh and compare with an
 * unedited base, which fixes the fields that count towards the hash. The rest covers bounds with
 * missing or NaN positions and the state of a moved-from mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "core/Hash.h"
#include "core/MeshData.h"

namespace dvk {
namespace {

TEST(Hash64, KnownVectorAndSizes) {
  EXPECT_EQ(Hash64("abc", 3, kHashSeed), 0x6249b07df7bba37eull);
  const char bytes[] = "0123456789abcdef";
  // 7 bytes: tail only; 8: one word and an empty tail; 9: word plus one byte.
  const uint64_t h7 = Hash64(bytes, 7, kHashSeed);
  const uint64_t h8 = Hash64(bytes, 8, kHashSeed);
  const uint64_t h9 = Hash64(bytes, 9, kHashSeed);
  EXPECT_NE(h7, h8);
  EXPECT_NE(h8, h9);
  EXPECT_NE(h9, Hash64(bytes, 9, kHashSeed + 1));
  // Size 0 reads nothing: a null pointer is fine.
  EXPECT_EQ(Hash64(nullptr, 0, 5), Hash64(bytes, 0, 5));
}

TEST(Hash64, ReadsWordsLittleEndian) {
  // A word and the same bytes as tail-less value must agree with a manual computation.
  unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The first byte lands in the lowest bits, so 1, 2, ... 8 reads as 0x0807060504030201 whatever
  // the host's byte order.
  uint64_t w = 0x0807060504030201ull;
  // The byte count is mixed into the seed, so inputs of different length start from different
  // states.
  uint64_t h = kHashSeed ^ (8 * 0xff51afd7ed558ccdull);
  h = Mix64(h ^ Mix64(w)) * 0x9e3779b97f4a7c15ull;
  // The tail step runs even with no bytes left over; an empty tail counts as the value 0.
  h ^= Mix64(0 ^ 0x1234567ull);
  EXPECT_EQ(Hash64(b, 8, kHashSeed), Mix64(h));
}

// Copying the bits allows NaN patterns that no float literal can spell.
float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

TEST(FloatToHalf, Vectors) {
  struct Case {
    float in;
    uint16_t out;
  } cases[] = {
      {65504.0f, 0x7bff},
      {65519.0f, 0x7bff},
      {65520.0f, 0x7c00},
      {65536.0f, 0x7bff},
      {1e6f, 0x7bff},
      {-65536.0f, 0xfbff},
      {std::numeric_limits<float>::infinity(), 0x7c00},
      {-std::numeric_limits<float>::infinity(), 0xfc00},
      {1.0f + std::ldexp(1.0f, -11), 0x3c01},
      {std::ldexp(1.0f, -24), 0x0001},
      {std::ldexp(1.0f, -25), 0x0001},
      {std::ldexp(1.0f, -26), 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3c00},
      {-2.0f, 0xc000},
      {0.5f, 0x3800},
  };
  // Ties round away from zero: 1 + 2^-11 lies halfway between 0x3c00 and 0x3c01 and gives 0x3c01,
  // and 2^-25, half the smallest half-float, gives 0x0001 while 2^-26 gives 0.
  for (const Case& c : cases) EXPECT_EQ(FloatToHalf(c.in), c.out) << c.in;
  // A NaN keeps its sign but loses its payload, so quiet and signalling inputs both end as 0x7e00
  // or 0xfe00.
  EXPECT_EQ(FloatToHalf(FromBits(0x7fc00001u)), 0x7e00);
  EXPECT_EQ(FloatToHalf(FromBits(0xffc00000u)), 0xfe00);
  EXPECT_EQ(FloatToHalf(FromBits(0x7f800001u)), 0x7e00);
}

// The positions are (0,0), (1,1) and (2,4), which makes the largest x 2 and the largest y 4 in the
// bounds test.
MeshData SmallMesh() {
  MeshData m;
  for (int i = 0; i < 3; ++i) {
    Vertex v{};
    v.pos[0] = float(i);
    v.pos[1] = float(i * i);
    v.col[0] = v.col[1] = v.col[2] = v.col[3] = 255;
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2};
  return m;
}

TEST(MeshHash, UnhashedFieldsLeaveHashUnchanged) {
  const std::function<void(MeshData&)> edits[] = {
      [](MeshData& m) { m.isModel = true; },
      [](MeshData& m) { m.depth = 3; },
      [](MeshData& m) { m.aspect = 2; },
      [](MeshData& m) { m.strokeHalfWidth = 0.2f; },
      [](MeshData& m) { m.sdfRange = 0.3f; },
      [](MeshData& m) { m.boundsMax[1] = 9; },
      [](MeshData& m) { m.error = "x"; },
      // Without a distance field its fields are not hashed.
      [](MeshData& m) { m.sdf = {1, 2}; },
      [](MeshData& m) { m.sdfRect[2] = 5; },
      [](MeshData& m) { m.uvTransform[0] = 0.5f; },
  };
  MeshData base = SmallMesh();
  base.ComputeHash();
  // A ComputeHash that left zero everywhere would pass the loop below, so zero is ruled out first.
  ASSERT_NE(base.hash, 0u);
  int i = 0;
  for (const auto& edit : edits) {
    // A new mesh for each edit keeps earlier edits from adding up and hiding which field changed
    // the hash.
    MeshData m = SmallMesh();
    edit(m);
    m.ComputeHash();
    EXPECT_EQ(m.hash, base.hash) << "edit " << i;
    ++i;
  }
}

TEST(MeshHash, HashedFieldsChangeHash) {
  const std::function<void(MeshData&)> edits[] = {
      [](MeshData& m) { m.vertices[1].nrm[2] = 1; },
      [](MeshData& m) { m.indices = {0, 2, 1}; },
      [](MeshData& m) { m.bevelSteps = 2; },
      [](MeshData& m) { m.parts.push_back({0, 3, -1}); },
      [](MeshData& m) { m.materials.emplace_back(); },
      [](MeshData& m) {
        RGBAImage t;
        t.width = t.height = 1;
        t.pixels = {1, 2, 3, 4};
        m.textures.push_back(t);
      },
      [](MeshData& m) { m.hasSdf = true; },
  };
  MeshData base = SmallMesh();
  base.ComputeHash();
  int i = 0;
  for (const auto& edit : edits) {
    MeshData m = SmallMesh();
    edit(m);
    m.ComputeHash();
    EXPECT_NE(m.hash, base.hash) << "edit " << i;
    ++i;
  }
  // With a distance field, its rectangle and the uv transform are hashed.
  MeshData a = SmallMesh();
  // The same uvTransform field that is ignored in the test above must count once hasSdf is set.
  a.hasSdf = true;
  a.sdfWidth = a.sdfHeight = 1;
  a.sdf = {7};
  a.ComputeHash();
  MeshData b = a;
  b.uvTransform[3] = 2;
  b.ComputeHash();
  EXPECT_NE(a.hash, b.hash);
  MeshData c = a;
  c.sdfWidth = 0;  // size mixed into the seed
  c.ComputeHash();
  EXPECT_NE(a.hash, c.hash);
}

TEST(MeshHash, EmptyMeshHashIsNotZero) {
  MeshData m;
  m.ComputeHash();
  EXPECT_NE(m.hash, 0u);
}

TEST(MeshBounds, EmptyNaNAndNormal) {
  MeshData m;
  // A stale value shows that an empty mesh has its bounds written as zero, not merely left alone.
  m.boundsMin[0] = 4;
  m.ComputeBounds();
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(m.boundsMin[a], 0);
    EXPECT_EQ(m.boundsMax[a], 0);
  }
  m = SmallMesh();
  // With z NaN in each vertex, no value ever replaces the starting limits, so min stays 1e30 and
  // max -1e30, an inverted range. In x only vertex 1 is NaN, and the other two still give 0 to 2.
  m.vertices[0].pos[2] = std::nanf("");
  m.vertices[1].pos[2] = std::nanf("");
  m.vertices[2].pos[2] = std::nanf("");
  m.vertices[1].pos[0] = std::nanf("");
  m.ComputeBounds();
  EXPECT_EQ(m.boundsMin[0], 0);
  EXPECT_EQ(m.boundsMax[0], 2);
  EXPECT_EQ(m.boundsMax[1], 4);
  EXPECT_EQ(m.boundsMin[2], 1e30f);
  EXPECT_EQ(m.boundsMax[2], -1e30f);
}

TEST(MeshData, MoveEmptiesSource) {
  MeshData a = SmallMesh();
  a.error = "bad";
  a.depth = 2;
  MeshData b;
  b = std::move(a);
  EXPECT_EQ(b.vertices.size(), 3u);
  EXPECT_EQ(b.error, "bad");
  EXPECT_EQ(b.depth, 2);
  // The standard promises only a valid, unspecified state for a moved-from string, so the
  // emptiness checked here is a stricter rule for MeshData.
  EXPECT_TRUE(a.vertices.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.indices.empty());
  EXPECT_TRUE(a.error.empty());
}

}  // namespace
}  // namespace dvk
