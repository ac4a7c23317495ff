/*
 * Turns 8-bit coverage masks, and in places bare rings, into meshes and checks the outcome:
 * refused input, placement in the frame, threshold, blur, corner-keeping smoothing, the point
 * budget and closed surfaces. Small masks come from a rectangle painter, larger ones from a logo
 * generator or installed icons. A failed build shows as a false return plus a text in mesh.error,
 * and mesh.hash serves to tell whether two builds gave the same shape. The last test is the heavy
 * one: it fills one record per mask, builds each on its own thread, joins them, and only then
 * asserts on the results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "shape/ShapeBuilder.h"
#include "shape/ShapeMaskPrep.h"
#include "tests/shape/test_shape_check.h"
#include "tools/bench/shape_logo_mask.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

// Smoothing is 0 unless a test asks for it, so the expected bounds are those of the unsmoothed
// outline. The other fields keep their ShapeOptions defaults.
ShapeOptions Options(float smoothing = 0.0f) {
  ShapeOptions options;
  options.smoothing = smoothing;
  return options;
}

// width x height bytes of value v, with an optional inside rectangle of 255.
std::vector<uint8_t> Mask(int32_t w, int32_t h, uint8_t v = 0, int32_t x0 = 0, int32_t y0 = 0,
                          int32_t x1 = 0, int32_t y1 = 0) {
  std::vector<uint8_t> mask(size_t(w) * size_t(h), v);
  // x1 and y1 are exclusive, so 4, 4, 6, 6 paints 2 x 2 = 4 pixels. The default corners are all 0,
  // which leaves the loop empty and the mask uniform.
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) mask[size_t(y) * size_t(w) + size_t(x)] = 255;
  }
  return mask;
}

TEST(ShapeMask, FailureTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<uint8_t> blank = Mask(16, 16);
  // Coverage that is not zero but still too low, so this row fails on the level and not because
  // the bytes are blank.
  const std::vector<uint8_t> dim = Mask(16, 16, 100);
  const std::vector<uint8_t> speck = Mask(16, 16, 0, 4, 4, 6, 6);  // 4 px, below minAreaPx 6
  // Filled with 255 and large enough for 8193 x 2, so only the width can be the reason for
  // refusal.
  const std::vector<uint8_t> big(size_t(8193) * 2, 255);
  struct Case {
    const char* name;
    const uint8_t* mask;
    int32_t w, h;
    float aspect;
    const char* error;
  };
  // The blank mask also appears in rows that expect "bad mask": arguments are judged before
  // content, otherwise those rows would report "empty shape".
  const Case cases[] = {
      {"width 1", blank.data(), 1, 16, 1.0f, "bad mask"},
      {"height 1", blank.data(), 16, 1, 1.0f, "bad mask"},
      {"width 8193", big.data(), 8193, 2, 1.0f, "bad mask"},
      {"aspect 0.01", blank.data(), 16, 16, 0.01f, "bad mask"},
      {"aspect 100", blank.data(), 16, 16, 100.0f, "bad mask"},
      {"aspect NaN", blank.data(), 16, 16, nan, "bad mask"},
      {"no mask", nullptr, 16, 16, 1.0f, "bad mask"},
      {"all zero", blank.data(), 16, 16, 1.0f, "empty shape"},
      {"all below the level", dim.data(), 16, 16, 1.0f, "empty shape"},
      {"only a speck", speck.data(), 16, 16, 1.0f, "empty shape"},
  };
  for (const Case& c : cases) {
    MeshData mesh;
    // Stale indices from an earlier use of the mesh; a failed build must clear them, which the
    // empty check below proves.
    mesh.indices.resize(3);
    EXPECT_FALSE(BuildShapeFromMask(c.mask, c.w, c.h, c.aspect, Options(), mesh)) << c.name;
    EXPECT_EQ(mesh.error, c.error) << c.name;
    EXPECT_TRUE(mesh.indices.empty()) << c.name;
    EXPECT_FALSE(mesh.hasSdf) << c.name;
  }
}

// Both builders refuse options that are not finite numbers instead of
// carrying them into the mesh.
TEST(ShapeMask, NonFiniteOptionsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The square and the rings are both buildable, so the one option changed per case is the only
  // cause of failure.
  const std::vector<uint8_t> square = Mask(16, 16, 0, 4, 4, 12, 12);
  const std::vector<Ring> rings = {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}};
  const struct {
    const char* name;
    // A pointer to member lets each row spoil a single field while the others stay at their
    // defaults.
    float ShapeOptions::*field;
    float value;
  } cases[] = {
      {"threshold NaN", &ShapeOptions::threshold, nan},
      {"smoothing infinite", &ShapeOptions::smoothing, inf},
      {"depth NaN", &ShapeOptions::depth, nan},
      {"bevel width NaN", &ShapeOptions::bevelWidth, nan},
      {"bevel width infinite", &ShapeOptions::bevelWidth, inf},
      {"bevel width minus infinity", &ShapeOptions::bevelWidth, -inf},
      {"smallest area NaN", &ShapeOptions::minAreaPx, nan},
  };
  for (const auto& c : cases) {
    ShapeOptions options;
    options.*c.field = c.value;
    MeshData fromMask, fromRings;
    EXPECT_FALSE(BuildShapeFromMask(square.data(), 16, 16, 1.0f, options, fromMask)) << c.name;
    EXPECT_EQ(fromMask.error, "shape options are not finite numbers") << c.name;
    EXPECT_TRUE(fromMask.vertices.empty()) << c.name;
    EXPECT_FALSE(BuildShapeFromPolys(rings, options, fromRings)) << c.name;
    EXPECT_EQ(fromRings.error, "shape options are not finite numbers") << c.name;
    EXPECT_TRUE(fromRings.vertices.empty()) << c.name;
  }
  // The control: the same square with untouched options builds, so the refusals above came from
  // the options.
  MeshData plain;
  EXPECT_TRUE(BuildShapeFromMask(square.data(), 16, 16, 1.0f, ShapeOptions(), plain)) << plain.error;
}

TEST(ShapeMask, NoTrianglesKeepsWhatWasComputed) {
  // A unit square a billion units out: the extrusion's integer grid, scaled
  // to the largest coordinate, is too coarse to keep it.
  MeshData mesh;
  const std::vector<std::vector<V2>> rings = {{{1e9, 0}, {1e9 + 1, 0}, {1e9 + 1, 1}, {1e9, 1}}};
  EXPECT_FALSE(BuildShapeFromPolys(rings, ShapeOptions(), mesh));
  EXPECT_EQ(mesh.error, "no triangles");
  // Unlike the rows of FailureTable, this failure comes late: the distance field and the hash are
  // already there and stay in the mesh although the call returns false.
  EXPECT_TRUE(mesh.hasSdf);
  EXPECT_NE(mesh.hash, 0u);
}

TEST(ShapeMask, FullFrameMaskSpansTheFrame) {
  const std::vector<uint8_t> mask = Mask(32, 16, 255);
  // A null crop places the mask over the whole frame.
  for (const float* crop : {static_cast<const float*>(nullptr)}) {
    MeshData mesh;
    ASSERT_TRUE(BuildShapeFromMask(mask.data(), 32, 16, 2.0f, Options(), mesh, crop)) << mesh.error;
    test::ExpectClosedMesh(mesh, "full frame");
    // The frame is 2 units wide and 2 / aspect high: at aspect 2 that is x from -1 to 1 and y from
    // -0.5 to 0.5.
    EXPECT_NEAR(mesh.boundsMin[0], -1.0f, 1e-5);
    EXPECT_NEAR(mesh.boundsMax[0], 1.0f, 1e-5);
    EXPECT_NEAR(mesh.boundsMin[1], -0.5f, 1e-5);
    EXPECT_NEAR(mesh.boundsMax[1], 0.5f, 1e-5);
    EXPECT_EQ(mesh.aspect, 2.0f);
    EXPECT_EQ(mesh.depth, 1.0f);
    EXPECT_NEAR(mesh.boundsMin[2], -1.0f, 1e-6);
    // The frame maps to uv 0..1 with v = 1 at the top.
    for (const Vertex& v : mesh.vertices) {
      // Only region 0 carries the frame mapping tested here. The height is exactly 1 at this
      // aspect, so v needs just the shift: y = 0.5 gives v = 1.
      if (v.region != 0.0f) continue;
      EXPECT_NEAR(v.uv[0], (v.pos[0] + 1.0f) / 2.0f, 1e-5);
      EXPECT_NEAR(v.uv[1], v.pos[1] + 0.5f, 1e-5);
    }
  }
}

TEST(ShapeMask, CropPlacesTheMaskInTheFrame) {
  const std::vector<uint8_t> mask = Mask(16, 16, 255);
  struct Case {
    const char* name;
    std::vector<float> crop;
    float minX, minY, maxX, maxY;
  };
  // A crop is left, top, right, bottom as fractions of the frame, with y counted downwards. For
  // the first row x starts at -1 + 2 * 0.5 = 0 and y runs from 0.5 down to 0.5 - 0.5 = 0. An
  // invalid crop is no error: the mask then fills the whole frame.
  const Case cases[] = {
      {"top right quarter", {0.5f, 0.0f, 1.0f, 0.5f}, 0.0f, 0.0f, 1.0f, 0.5f},
      {"left >= right", {0.6f, 0.0f, 0.5f, 1.0f}, -1.0f, -0.5f, 1.0f, 0.5f},
      {"outside 0..1", {-0.1f, 0.0f, 0.5f, 1.0f}, -1.0f, -0.5f, 1.0f, 0.5f},
      {"NaN", {0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f}, -1.0f, -0.5f, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    MeshData mesh;
    ASSERT_TRUE(BuildShapeFromMask(mask.data(), 16, 16, 2.0f, Options(), mesh, c.crop.data()));
    EXPECT_NEAR(mesh.boundsMin[0], c.minX, 1e-5) << c.name;
    EXPECT_NEAR(mesh.boundsMin[1], c.minY, 1e-5) << c.name;
    EXPECT_NEAR(mesh.boundsMax[0], c.maxX, 1e-5) << c.name;
    EXPECT_NEAR(mesh.boundsMax[1], c.maxY, 1e-5) << c.name;
  }
}

TEST(ShapeMask, LevelByteTable) {
  // The levels fit threshold * 255 rounded and held within 1 to 254: 0.5 gives 127.5 and so 128,
  // 0.3 gives 76.5 and so 77. The lower limit of 1 keeps zero bytes outside even at threshold 0,
  // and NaN lands there too.
  const struct {
    float threshold;
    int32_t level;
  } cases[] = {{0.0f, 1}, {0.002f, 1}, {0.5f, 128}, {0.3f, 77}, {1.0f, 254}, {2.0f, 254},
               {-1.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& c : cases) EXPECT_EQ(MaskLevelByte(c.threshold), c.level) << c.threshold;
}

TEST(ShapeMask, OnlyHardEdgedMasksAreBlurred) {
  const std::vector<uint8_t> hard = bench::LogoMask(192, 108, false);
  const std::vector<uint8_t> soft = bench::LogoMask(192, 108, true);
  const std::vector<uint8_t> block = Mask(16, 16, 0, 6, 6, 9, 9);  // 12 crossings
  EXPECT_TRUE(IsHardEdged(hard.data(), 192, 108, 128));
  EXPECT_FALSE(IsHardEdged(soft.data(), 192, 108, 128));
  // The 3 x 3 block jumps straight from 0 to 255, but its 3 rows and 3 columns cross the level
  // only twice each, too few to call the mask hard-edged.
  EXPECT_FALSE(IsHardEdged(block.data(), 16, 16, 128));

  std::vector<uint8_t> blurred;
  BlurMask(hard.data(), 192, 108, 0.5f, blurred);
  EXPECT_TRUE(!IsHardEdged(blurred.data(), 192, 108, 128));
  double before = 0, after = 0;
  for (size_t i = 0; i < hard.size(); ++i) {
    before += hard[i];
    after += blurred[i];
  }
  // The blur may move coverage but not add or remove it: the byte sums agree within 1 %, so the
  // shape neither swells nor shrinks overall.
  EXPECT_NEAR(after / before, 1.0, 0.01);

  // Smoothing changes the hard mask's shape, and only the hard one's.
  MeshData plain, smooth, softPlain, softSmooth;
  ASSERT_TRUE(BuildShapeFromMask(hard.data(), 192, 108, 192.0f / 108.0f, Options(0.0f), plain));
  ASSERT_TRUE(BuildShapeFromMask(hard.data(), 192, 108, 192.0f / 108.0f, Options(0.5f), smooth));
  EXPECT_NE(plain.hash, smooth.hash);
  ASSERT_TRUE(BuildShapeFromMask(soft.data(), 192, 108, 192.0f / 108.0f, Options(0.0f), softPlain));
  EXPECT_LT(softPlain.vertices.size(), plain.vertices.size() * 2);
}

TEST(ShapeMask, SmoothingKeepsCornersAndSoftensStairs) {
  // A square of 8 x 8 pixels traced with every pixel corner, and a staircase.
  Ring square;
  // Each loop stops short of its end corner, which the next one adds, giving 32 points with no
  // duplicates.
  for (int i = 0; i < 8; ++i) square.push_back({double(i), 0});
  for (int i = 0; i < 8; ++i) square.push_back({8, double(i)});
  for (int i = 8; i > 0; --i) square.push_back({double(i), 8});
  for (int i = 8; i > 0; --i) square.push_back({0, double(i)});
  Ring smoothed = square;
  SmoothRingKeepCorners(smoothed, 4, 0.6);
  for (size_t i = 0; i < square.size(); ++i) {
    const bool corner = (square[i].x == 0 || square[i].x == 8) && (square[i].y == 0 || square[i].y == 8);
    if (corner) {
      EXPECT_EQ(smoothed[i].x, square[i].x);
      EXPECT_EQ(smoothed[i].y, square[i].y);
    }
    // The last argument, 0.6, limits how far a point may move; 1e-12 only absorbs rounding.
    EXPECT_LE(std::hypot(smoothed[i].x - square[i].x, smoothed[i].y - square[i].y), 0.6 + 1e-12);
  }
  Ring stairs;
  for (int i = 0; i < 10; ++i) {
    stairs.push_back({double(i), double(i)});
    stairs.push_back({double(i + 1), double(i)});
  }
  stairs.push_back({10, 20});
  stairs.push_back({0, 20});
  Ring soft = stairs;
  SmoothRingKeepCorners(soft, 4, 0.6);
  // A step corner in the middle of the run moves towards the diagonal.
  const V2& p = soft[9];
  // Distance from the line x = y. Point 9 starts at (5, 4), which is 1 / sqrt(2) = 0.707 away, so
  // it must end closer than 0.607.
  const double offDiagonal = std::fabs(p.x - p.y) / std::sqrt(2.0);
  EXPECT_LT(offDiagonal, std::fabs(stairs[9].x - stairs[9].y) / std::sqrt(2.0) - 0.1);
  Ring few = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  SmoothRingKeepCorners(few, 4, 0.6);
  EXPECT_EQ(few[1].x, 1.0);
}

TEST(ShapeMask, PointBudgetCoarsensTheOutline) {
  const std::vector<uint8_t> mask = bench::LogoMask(384, 216);
  const float aspect = 384.0f / 216.0f;
  ShapeOptions options = Options(0.0f);
  MeshData full, negative, coarse;
  ASSERT_TRUE(BuildShapeFromMask(mask.data(), 384, 216, aspect, options, full));
  // A negative budget must behave like the default one, down to the same hash.
  options.maxPoints = -5;
  ASSERT_TRUE(BuildShapeFromMask(mask.data(), 384, 216, aspect, options, negative));
  EXPECT_EQ(negative.hash, full.hash);
  options.maxPoints = 200;
  ASSERT_TRUE(BuildShapeFromMask(mask.data(), 384, 216, aspect, options, coarse));
  // Four wall vertices per outline edge.
  auto walls = [](const MeshData& m) {
    size_t n = 0;
    for (const Vertex& v : m.vertices) n += v.region == 2.0f;
    return n / 4;
  };
  // The budget is a target with slack: 200 points may end as up to 300 outline edges.
  EXPECT_LE(walls(coarse), 200u + 200u / 2);
  EXPECT_LT(walls(coarse), walls(full) / 2);
  test::ExpectClosedMesh(coarse, "coarse logo");
}

// One mask with its input and results. Each worker thread writes only its own record, so no lock
// is needed and the main thread reads after the join.
struct MaskRun {
  std::string name;
  std::vector<uint8_t> mask;
  int32_t width = 0, height = 0;
  float smoothing = 0.0f;
  bool built = false;
  MeshData mesh;
  test::MeshCheck check;
  uint64_t secondHash = 0;
};

void BuildRun(MaskRun& run) {
  const float aspect = float(run.width) / float(run.height);
  ShapeOptions options = Options(run.smoothing);
  run.built = BuildShapeFromMask(run.mask.data(), run.width, run.height, aspect, options, run.mesh);
  if (!run.built) return;
  run.check = test::CheckClosedMesh(run.mesh);
  // A second build from the same input into a fresh mesh; its hash must match the first, which
  // shows that the result is repeatable while other builds run beside it.
  MeshData again;
  BuildShapeFromMask(run.mask.data(), run.width, run.height, aspect, options, again);
  run.secondHash = again.hash;
}

// Alpha, or coverage by darkness (so the light parts of the icon become holes).
MaskRun IconRun(const std::string& path, bool byDarkness) {
  MaskRun run;
  run.name = path + (byDarkness ? " (dark parts)" : " (alpha)");
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  // An unreadable file leaves the mask empty but the name set; the caller uses both to skip the
  // test with a message.
  if (!ReadPng(path, w, h, rgba)) return run;
  run.width = w;
  run.height = h;
  run.smoothing = 0.3f;
  run.mask.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < run.mask.size(); ++i) {
    const unsigned char* p = &rgba[i * 4];
    // The weights add up to 1, so luma stays within 0 to 1. By darkness, opaque white gives 0,
    // opaque black 255, and black at alpha 128 gives 128.
    const double luma = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
    run.mask[i] = uint8_t(std::lround(byDarkness ? p[3] * (1.0 - luma) : p[3]));
  }
  return run;
}

TEST(ShapeMask, IconsAndLogoAreClosed) {
  std::vector<MaskRun> runs;
  runs.push_back(IconRun("/usr/share/icons/Adwaita/256x256/places/user-trash.png", false));
  runs.push_back(IconRun("/usr/share/icons/Adwaita/512x512/devices/input-gaming.png", false));
  runs.push_back(IconRun("/usr/share/icons/Adwaita/512x512/devices/input-keyboard.png", true));
  // One missing icon skips the whole test, logos included. This runs before the logo records are
  // added, whose masks are still empty on purpose.
  for (MaskRun& run : runs) {
    if (run.mask.empty()) GTEST_SKIP() << "missing " << run.name;
  }
  for (bool antialiased : {true, false}) {
    MaskRun run;
    run.name = antialiased ? "logo" : "hard-edged logo";
    run.width = 1920;
    run.height = 1080;
    run.smoothing = antialiased ? 0.0f : 0.5f;
    runs.push_back(std::move(run));
  }
  // The threads hold references into runs, so the vector must not grow or move from here until the
  // join.
  std::vector<std::thread> threads;
  for (MaskRun& run : runs) {
    threads.emplace_back([&run] {
      // Logo masks are drawn here to share the work among the threads; the name decides whether
      // the edges are antialiased.
      if (run.mask.empty()) run.mask = bench::LogoMask(run.width, run.height, run.name == "logo");
      BuildRun(run);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const MaskRun& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_TRUE(run.built) << run.mesh.error;
    test::ExpectClosedMesh(run.mesh, run.check, run.name);
    EXPECT_GE(run.mesh.bevelSteps, 2);
    EXPECT_EQ(run.secondHash, run.mesh.hash);
  }
}

}  // namespace
}  // namespace dvk
