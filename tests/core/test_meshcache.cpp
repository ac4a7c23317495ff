/*
 * Tests the mesh cache format by writing a small model with SerializeMesh, changing bytes at known
 * offsets and reading the result back. Most edits are followed by FixChecksum, because otherwise
 * the checksum would stop the reader before it reached the check under test. ReadError turns each
 * outcome into one string, which the tables compare exactly and the robustness tests look up in
 * Messages. The tests rely on the layout of SmallModel, so its counts and the offset constants
 * must change together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Hash.h"
#include "core/MeshCache.h"

namespace dvk {
namespace {

using Bytes = std::vector<uint8_t>;

// Offsets in a file of SmallModel(): 4 vertices, 6 indices, 2 parts, 2 materials, 2 textures.
constexpr size_t kVerticesAt = 64;
// A vertex takes 56 bytes, an index 4, a part 12 and a material 56, which puts the indices at 288,
// the parts at 312, the materials at 336 and the textures at 448.
constexpr size_t kIndicesAt = kVerticesAt + 4 * 56;
constexpr size_t kPartsAt = kIndicesAt + 6 * 4;
constexpr size_t kMaterialsAt = kPartsAt + 2 * 12;
constexpr size_t kTexturesAt = kMaterialsAt + 2 * 56;

// The values are chosen to differ between elements, so that swapped or shifted records show up.
// The textures are 2x1 and 3x2, the second part has no material (-1), and region is 3 because that
// is what the reader stores in every vertex.
MeshData SmallModel() {
  MeshData m;
  for (int i = 0; i < 4; ++i) {
    Vertex v{};
    v.pos[0] = float(i & 1);
    v.pos[1] = float(i >> 1);
    v.pos[2] = -0.5f * float(i);
    v.nrm[2] = 1;
    v.uv[0] = float(i) / 4;
    v.tan[0] = v.tan[3] = 1;
    v.col[0] = uint8_t(40 * i);
    v.col[3] = 255;
    v.region = 3;
    m.vertices.push_back(v);
  }
  m.indices = {0, 1, 2, 2, 1, 3};
  m.parts = {{0, 3, 0}, {3, 3, -1}};
  m.materials.resize(2);
  m.materials[0].baseColor[1] = 0.25f;
  // With two textures, 1 is the largest valid index.
  m.materials[0].texBase = 1;
  m.materials[0].texNormal = 0;
  m.materials[1].metallic = 1;
  m.materials[1].twoSided = false;
  m.materials[1].blend = true;
  for (int t = 0; t < 2; ++t) {
    RGBAImage img;
    img.width = 2 + t;
    img.height = 1 + t;
    for (int i = 0; i < img.width * img.height * 4; ++i) img.pixels.push_back(uint8_t(i * 3 + t));
    m.textures.push_back(img);
  }
  return m;
}

// Writes the low byte first on any host. The caller must make sure that four bytes exist at the
// offset.
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutF32(Bytes& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, at, v);
}
// The checksum covers everything from byte 64 to the end and sits in bytes 56 to 63, low byte
// first. Header edits therefore never make it stale, while body edits and resizing do. Input
// shorter than the header has no room for the field and is left as it is.
void FixChecksum(Bytes& b) {
  if (b.size() < 64) return;
  const uint64_t h = Hash64(b.data() + 64, b.size() - 64, kHashSeed);
  for (int i = 0; i < 8; ++i) b[56 + i] = uint8_t(h >> (8 * i));
}

// Reads from a buffer of exactly the given size, so the sanitizer sees any
// read past the end.
bool Read(const Bytes& b, MeshData& out, std::string& error) {
  // Empty input still gets one byte, and the copy is skipped because data() of an empty vector may
  // be null.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() + (b.empty() ? 1 : 0)]);
  if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
  return DeserializeMesh(exact.get(), b.size(), out, error);
}

std::string ReadError(const Bytes& b) {
  MeshData out;
  std::string error;
  return Read(b, out, error) ? std::string("ok") : error;
}

TEST(MeshCache, RoundTrip) {
  MeshData in = SmallModel();
  in.vertices[2].region = 1;  // any stored region reads back as model surface
  const Bytes file = SerializeMesh(in);
  // Each texture is an 8-byte header followed by 4 bytes per pixel: 448 + 8 + 8 + 8 + 24 = 496
  // bytes.
  ASSERT_EQ(file.size(), kTexturesAt + 8 + 2 * 4 + 8 + 6 * 4);
  EXPECT_EQ(std::memcmp(file.data(), "DVKMESH1", 8), 0);

  MeshData out;
  // A successful read must not write to the error string.
  std::string error = "untouched";
  ASSERT_TRUE(Read(file, out, error));
  EXPECT_EQ(error, "untouched");
  // Brings the source in line with what the reader stores, so that the byte comparison below can
  // cover whole vertices.
  in.vertices[2].region = 3;
  ASSERT_EQ(out.vertices.size(), in.vertices.size());
  EXPECT_EQ(std::memcmp(out.vertices.data(), in.vertices.data(), 4 * sizeof(Vertex)), 0);
  EXPECT_EQ(out.indices, in.indices);
  ASSERT_EQ(out.parts.size(), 2u);
  EXPECT_EQ(out.parts[1].firstIndex, 3u);
  EXPECT_EQ(out.parts[1].material, -1);
  ASSERT_EQ(out.materials.size(), 2u);
  EXPECT_EQ(std::memcmp(out.materials.data(), in.materials.data(), 2 * sizeof(ModelMaterial)), 0);
  ASSERT_EQ(out.textures.size(), 2u);
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(out.textures[t].width, in.textures[t].width);
    EXPECT_EQ(out.textures[t].height, in.textures[t].height);
    EXPECT_EQ(out.textures[t].pixels, in.textures[t].pixels);
  }
  EXPECT_TRUE(out.isModel);
  EXPECT_FALSE(out.hasSdf);
  // SmallModel does not compute bounds, so these come from writing or reading the file. Vertex 3
  // gives both: z is -0.5 * 3 = -1.5 and y is 3 >> 1 = 1.
  EXPECT_EQ(out.boundsMin[2], -1.5f);
  EXPECT_EQ(out.boundsMax[1], 1.0f);
  MeshData recomputed = out;
  recomputed.ComputeHash();
  EXPECT_EQ(out.hash, recomputed.hash);
}

// The reader computes the mesh hash alongside the checksum; it must agree
// with ComputeHash whatever the section sizes leave as hash tails.
TEST(MeshCache, HashMatchesComputeHashForEverySectionSize) {
  for (int triangles = 1; triangles <= 4; ++triangles) {
    // The hash works in 8-byte words. Extra lengths of 0 to 8 take the body through every
    // remainder, and the 12, 24, 36 or 48 index bytes leave a tail of 4 or 0.
    for (int extra = 0; extra < 9; ++extra) {
      MeshData in = SmallModel();
      in.indices.clear();
      for (int i = 0; i < 3 * triangles; ++i) in.indices.push_back(uint32_t(i % 4));
      // One part spans the new index list, since SmallModel's own parts would point past the end
      // of a single triangle.
      in.parts = {{0, uint32_t(3 * triangles), 1}};
      // The reader sets this value and the oversized position below to 0, so its hash has to cover
      // the repaired vertices, not the bytes in the file.
      in.vertices[1].nrm[0] = std::nanf("");
      in.vertices[3].pos[1] = 3e7f;
      Bytes file = SerializeMesh(in);
      file.resize(file.size() + size_t(extra), 0x5a);
      FixChecksum(file);
      MeshData out;
      std::string error;
      ASSERT_TRUE(Read(file, out, error)) << error;
      MeshData recomputed = out;
      recomputed.ComputeHash();
      EXPECT_EQ(out.hash, recomputed.hash) << triangles << " triangles, " << extra << " extra";
    }
  }
}

TEST(MeshCache, RepairsValuesSilently) {
  MeshData in = SmallModel();
  // Positions have a limit of 1e7. A component that is larger or not finite becomes 0 on its own,
  // without failing the file or touching its neighbours.
  in.vertices[0].pos[0] = 2e7f;
  in.vertices[0].pos[1] = -INFINITY;
  in.vertices[1].nrm[1] = std::nanf("");
  in.vertices[1].uv[0] = INFINITY;
  in.vertices[1].tan[3] = std::nanf("");
  in.vertices[2].pos[2] = 1e7f;  // the limit itself is kept
  // A texture index outside the two textures, whether 600 or -2, becomes -1. This is milder than
  // for a part, where material -2 rejects the file.
  in.materials[0].texBase = 600;
  in.materials[0].texMR = -2;
  in.materials[0].texEmissive = 1;
  in.materials[1].roughness = std::nanf("");
  Bytes file = SerializeMesh(in);
  // The flags sit at byte 52 of a material, with bit 0 for twoSided and bit 1 for blend. The low
  // bits of 0xfffffff2 are 0010, and the unknown high bits must be ignored.
  PutU32(file, kMaterialsAt + 56 + 52, 0xfffffff2u);  // unknown flag bits, twoSided clear, blend set
  PutF32(file, kVerticesAt + 3 * 56 + 52, 1.0f);       // stored region 1
  FixChecksum(file);
  MeshData out;
  std::string error;
  ASSERT_TRUE(Read(file, out, error)) << error;
  EXPECT_EQ(out.vertices[0].pos[0], 0.0f);
  EXPECT_EQ(out.vertices[0].pos[1], 0.0f);
  EXPECT_EQ(out.vertices[1].nrm[1], 0.0f);
  EXPECT_EQ(out.vertices[1].uv[0], 0.0f);
  EXPECT_EQ(out.vertices[1].tan[3], 0.0f);
  EXPECT_EQ(out.vertices[2].pos[2], 1e7f);
  EXPECT_EQ(out.vertices[3].region, 3.0f);
  EXPECT_EQ(out.materials[0].texBase, -1);
  EXPECT_EQ(out.materials[0].texMR, -1);
  EXPECT_EQ(out.materials[0].texEmissive, 1);
  EXPECT_EQ(out.materials[1].roughness, 0.0f);
  EXPECT_FALSE(out.materials[1].twoSided);
  EXPECT_TRUE(out.materials[1].blend);
}

TEST(MeshCache, AcceptedEdgeCases) {
  // A part may start at 6, the index count, as long as it is empty; the failure table below shows
  // that 7 is refused even then. Bytes after the last texture are accepted but still count towards
  // the checksum.
  const struct {
    const char* name;
    std::function<void(Bytes&)> edit;
  } cases[] = {
      {"empty part at the end", [](Bytes& b) { PutU32(b, kPartsAt + 12, 6); PutU32(b, kPartsAt + 16, 0); }},
      {"bytes after the last texture", [](Bytes& b) { b.insert(b.end(), {1, 2, 3, 4, 5}); }},
      {"largest texture index", [](Bytes& b) { PutU32(b, kMaterialsAt + 36, 1); }},
  };
  for (const auto& c : cases) {
    Bytes file = SerializeMesh(SmallModel());
    c.edit(file);
    FixChecksum(file);
    EXPECT_EQ(ReadError(file), "ok") << c.name;
  }
}

// One failure per message, in the order the reader checks. Each edit keeps
// every earlier check passing; the checksum is fixed up unless noted.
TEST(MeshCache, FailuresInReaderOrder) {
  // Marks cases that need a stale checksum: either the mismatch itself is tested, or a bad count
  // has to be reported before the checksum is looked at.
  const uint32_t kNoFix = 1;
  // Many values sit one step past a limit. Cutting the vertices leaves 287 bytes where 288 are
  // needed, and 120000003 is a multiple of 3, so only the index limit can refuse it. The second
  // part starts at index 3: a count of 6 would end at 9 of 6 indices, and a count of 0xfffffffd
  // would bring a 32-bit sum round to 0.
  const struct {
    const char* name;
    std::function<void(Bytes&)> edit;
    // Which message appears depends on the order of checks. Cut materials give "damaged" when the
    // file claims no textures, but "bad texture" when it claims some. An 8192 square texture is
    // within the size limit, so it fails only because its 268435456 pixel bytes are not there.
    const char* error;
    uint32_t flags;
  } cases[] = {
      {"63 bytes", [](Bytes& b) { b.resize(63); }, "cache file has a wrong size", 0},
      {"empty", [](Bytes& b) { b.clear(); }, "cache file has a wrong size", 0},
      {"magic", [](Bytes& b) { b[7] = '2'; }, "cache file has a wrong format", 0},
      {"version", [](Bytes& b) { PutU32(b, 8, 2); }, "cache file has a wrong format", 0},
      {"no vertices", [](Bytes& b) { PutU32(b, 12, 0); }, "cache file is damaged", 0},
      {"too many vertices", [](Bytes& b) { PutU32(b, 12, 40000001); }, "cache file is damaged", 0},
      {"no indices", [](Bytes& b) { PutU32(b, 16, 0); }, "cache file is damaged", 0},
      {"4 indices", [](Bytes& b) { PutU32(b, 16, 4); }, "cache file is damaged", 0},
      {"too many indices", [](Bytes& b) { PutU32(b, 16, 120000003); }, "cache file is damaged", 0},
      {"too many parts", [](Bytes& b) { PutU32(b, 20, 100001); }, "cache file is damaged", 0},
      {"too many materials", [](Bytes& b) { PutU32(b, 24, 100001); }, "cache file is damaged", 0},
      {"too many textures", [](Bytes& b) { PutU32(b, 28, 513); }, "cache file is damaged", 0},
      {"count beyond limit before checksum", [](Bytes& b) { PutU32(b, 28, 513); b[100] ^= 1; },
       "cache file is damaged", kNoFix},
      {"body byte changed", [](Bytes& b) { b[64] ^= 1; }, "cache file is damaged (checksum)", kNoFix},
      {"last byte changed", [](Bytes& b) { b.back() ^= 0x80; }, "cache file is damaged (checksum)", kNoFix},
      {"vertices cut", [](Bytes& b) { b.resize(kVerticesAt + 3 * 56 + 55); }, "cache file is truncated", 0},
      {"more vertices than bytes", [](Bytes& b) { PutU32(b, 12, 40000000); }, "cache file is truncated", 0},
      {"indices cut", [](Bytes& b) { b.resize(kIndicesAt + 23); }, "cache file is truncated", 0},
      {"index equals vertex count", [](Bytes& b) { PutU32(b, kIndicesAt + 20, 4); }, "cache file has bad indices", 0},
      {"index huge", [](Bytes& b) { PutU32(b, kIndicesAt, 0xffffffffu); }, "cache file has bad indices", 0},
      {"parts cut", [](Bytes& b) { b.resize(kPartsAt + 12 + 11); }, "cache file has bad parts", 0},
      {"part first beyond", [](Bytes& b) { PutU32(b, kPartsAt + 12, 7); PutU32(b, kPartsAt + 16, 0); }, "cache file has bad parts", 0},
      {"part count beyond", [](Bytes& b) { PutU32(b, kPartsAt + 16, 6); }, "cache file has bad parts", 0},
      {"part count wraps", [](Bytes& b) { PutU32(b, kPartsAt + 16, 0xfffffffdu); }, "cache file has bad parts", 0},
      {"part not triangles", [](Bytes& b) { PutU32(b, kPartsAt + 4, 2); }, "cache file has bad parts", 0},
      {"part material -2", [](Bytes& b) { PutU32(b, kPartsAt + 8, uint32_t(-2)); }, "cache file has bad parts", 0},
      {"part material = count", [](Bytes& b) { PutU32(b, kPartsAt + 8, 2); }, "cache file has bad parts", 0},
      {"materials cut, no textures", [](Bytes& b) { PutU32(b, 28, 0); b.resize(kMaterialsAt + 56 + 30); }, "cache file is damaged", 0},
      {"materials cut, textures", [](Bytes& b) { b.resize(kMaterialsAt + 56 + 30); }, "cache file has a bad texture", 0},
      {"texture 8193 wide", [](Bytes& b) { PutU32(b, kTexturesAt, 8193); }, "cache file has a bad texture", 0},
      {"texture 8193 high", [](Bytes& b) { PutU32(b, kTexturesAt + 4, 8193); }, "cache file has a bad texture", 0},
      {"texture width 0", [](Bytes& b) { PutU32(b, kTexturesAt, 0); }, "cache file has a bad texture", 0},
      {"texture height 0", [](Bytes& b) { PutU32(b, kTexturesAt + 4, 0); }, "cache file has a bad texture", 0},
      {"second texture header cut", [](Bytes& b) { b.resize(kTexturesAt + 8 + 8 + 6); }, "cache file has a bad texture", 0},
      {"texture pixels cut", [](Bytes& b) { b.pop_back(); }, "cache file is truncated", 0},
      {"texture 8192 square", [](Bytes& b) { PutU32(b, kTexturesAt, 8192); PutU32(b, kTexturesAt + 4, 8192); }, "cache file is truncated", 0},
  };
  for (const auto& c : cases) {
    // Each case starts from a newly written file, so a single edit accounts for the message.
    Bytes file = SerializeMesh(SmallModel());
    c.edit(file);
    if (!(c.flags & kNoFix)) FixChecksum(file);
    EXPECT_EQ(ReadError(file), c.error) << c.name;
  }
  MeshData out;
  std::string error;
  EXPECT_FALSE(DeserializeMesh(nullptr, 100, out, error));
  EXPECT_EQ(error, "cache file has a wrong size");
  // Too large: refused before a single byte is read.
  const uint8_t one = 0;
  EXPECT_FALSE(DeserializeMesh(&one, kMeshCacheMaxFileSize + 1, out, error));
  EXPECT_EQ(error, "cache file has a wrong size");
}

// A caller may pass a mesh that is already filled. Even when the read fails at the first size
// check, nothing of the old model may remain, so it cannot be mistaken for the file's content.
TEST(MeshCache, ResetsOutputFirst) {
  MeshData out = SmallModel();
  out.hasSdf = true;
  out.depth = 4;
  std::string error;
  EXPECT_FALSE(Read(Bytes(10), out, error));
  EXPECT_TRUE(out.vertices.empty());
  EXPECT_TRUE(out.textures.empty());
  EXPECT_FALSE(out.hasSdf);
  EXPECT_EQ(out.depth, 0.0f);
}

// The complete set of outcomes the robustness tests accept. A new message in the reader has to be
// added here, or those tests fail when they meet it.
const std::set<std::string>& Messages() {
  static const std::set<std::string> messages = {
      "ok",
      "cache file has a wrong size",
      "cache file has a wrong format",
      "cache file is damaged",
      "cache file is damaged (checksum)",
      "cache file is truncated",
      "cache file has bad indices",
      "cache file has bad parts",
      "cache file has a bad texture",
  };
  return messages;
}

// The file ends with the last pixel byte, so every shorter length must fail. Each length is read
// twice: with the old checksum, and with a corrected one that lets the reader go on to its section
// size checks. Below 64 bytes both reads see the same input.
TEST(MeshCacheRobustness, EveryTruncation) {
  const Bytes file = SerializeMesh(SmallModel());
  for (size_t len = 0; len < file.size(); ++len) {
    Bytes cut(file.begin(), file.begin() + long(len));
    const std::string raw = ReadError(cut);
    EXPECT_TRUE(Messages().count(raw)) << len << ": " << raw;
    EXPECT_NE(raw, "ok") << len;
    FixChecksum(cut);
    const std::string fixed = ReadError(cut);
    EXPECT_TRUE(Messages().count(fixed)) << len << ": " << fixed;
    EXPECT_NE(fixed, "ok") << len;
  }
}

TEST(MeshCacheRobustness, RandomByteFlips) {
  const Bytes file = SerializeMesh(SmallModel());
  // The standard fixes the output of mt19937 for a given seed, so a failing round number can be
  // reproduced.
  std::mt19937 rng(12345);
  std::set<std::string> seen;
  for (int round = 0; round < 4000; ++round) {
    Bytes b = file;
    const int flips = 1 + int(rng() % 3);
    for (int f = 0; f < flips; ++f) {
      // Favour the header and the small sections, where counts and sizes live.
      const size_t at = (rng() % 2) ? size_t(rng() % 64) : size_t(rng() % b.size());
      b[at] ^= uint8_t(1u << (rng() % 8));
    }
    // About one round in eight keeps its old checksum, so that the checksum message turns up too.
    // In the others, flips in bytes 56 to 63 are overwritten by the correction.
    if (rng() % 8 != 0) FixChecksum(b);
    const std::string result = ReadError(b);
    ASSERT_TRUE(Messages().count(result)) << "round " << round << ": " << result;
    seen.insert(result);
  }
  // Guards against flips that all end at the same early check. The length never changes here, so
  // "wrong size" cannot occur and at most eight of the nine outcomes are possible.
  EXPECT_GE(seen.size(), 6u);
}

}  // namespace
}  // namespace dvk
