/*
 * Turns outlines into meshes and checks that the meshes are closed. The font tests fill one
 * TextRun per font and text, build the runs in parallel, and assert on the results only after all
 * threads have joined. The other tests leave fonts out and hand rings straight to
 * BuildShapeFromPolys, to pin the error text of inputs that give no shape and the record's fields
 * for a plain rectangle.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/ShapeBuilder.h"
#include "tests/shape/test_shape_check.h"

namespace dvk {
namespace {

// A pangram with Vietnamese letters (stacked diacritics, horn letters, a
// combining hook), on one line to keep the sanitizer build quick.
const char kPangram[] =
    "Sphinx of black quartz, judge my vow: Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t "
    "\xC4\x90\xC6\xB0\xE1\xBB\x9Dng \xC6\xA1\xCC\x89";

// The first four fields are set by the test, the rest by BuildRun on its thread. The font bytes
// are borrowed, so their owner must outlive the threads.
struct TextRun {
  const uint8_t* font = nullptr;
  uint64_t size = 0;
  std::string text;
  std::string name;
  bool built = false;
  std::string error;
  MeshData mesh;
  test::MeshCheck check;
  uint64_t secondHash = 0;
};

// Builds the shape twice and checks the first; pure, so runs share no state.
void BuildRun(TextRun& run) {
  std::vector<Ring> rings;
  if (!BuildTextContours(run.font, run.size, kFonts[0].data, kFonts[0].size, run.text, 0.0f, 0.0f,
                         0, rings, run.error)) {
    return;
  }
  // The mesh carries its own error text; it is copied so that a failure of either stage prints
  // from the same field.
  if (!BuildShapeFromPolys(rings, ShapeOptions(), run.mesh)) {
    run.error = run.mesh.error;
    return;
  }
  run.built = true;
  run.check = test::CheckClosedMesh(run.mesh);
  MeshData again;
  // The result is not tested here; the hash comparison in ExpectTextShapes covers this second
  // build.
  BuildShapeFromPolys(rings, ShapeOptions(), again);
  run.secondHash = again.hash;
}

// The runs are built on threads of their own to keep the sanitizer build quick.
void ExpectTextShapes(std::vector<TextRun>& runs) {
  std::vector<std::thread> threads;
  // Each thread holds a reference to its element, so the vector must not grow until the joins are
  // done.
  for (TextRun& run : runs) threads.emplace_back(BuildRun, std::ref(run));
  // Joining comes before the assertions, since ASSERT_TRUE returns early and destroying a joinable
  // thread would end the program.
  for (std::thread& t : threads) t.join();
  for (const TextRun& run : runs) {
    SCOPED_TRACE(run.name);
    ASSERT_TRUE(run.built) << run.error;
    test::ExpectClosedMesh(run.mesh, run.check, run.name);
    EXPECT_GE(run.mesh.bevelSteps, 2);
    EXPECT_TRUE(run.mesh.hasSdf);
    EXPECT_GT(run.mesh.aspect, 1.0f);
    EXPECT_EQ(run.secondHash, run.mesh.hash);
  }
}

TEST(ShapeText, PangramInEveryBuiltInFontIsClosed) {
  // One extra slot for the pinched run, allocated up front so that the reference taken below stays
  // valid.
  std::vector<TextRun> runs(kNumFonts + 1);
  for (int row = 0; row < kNumFonts; ++row) {
    runs[row].font = kFonts[row].data;
    runs[row].size = kFonts[row].size;
    runs[row].text = kPangram;
    runs[row].name = kFonts[row].name;
  }
  // An inset ring of the Z's diagonal here pinches to a point.
  TextRun& pinch = runs[kNumFonts];
  pinch.font = kFonts[11].data;
  pinch.size = kFonts[11].size;
  pinch.text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  pinch.name = "pinched inset";
  ExpectTextShapes(runs);
}

// A file that can't be opened gives an empty vector, which the caller takes as missing.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShapeText, InstalledTrueTypeAndOpenTypeFontsAreClosed) {
  const char* paths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                         "/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf"};
  std::vector<std::vector<uint8_t>> fonts;
  std::vector<TextRun> runs;
  for (const char* path : paths) {
    fonts.push_back(ReadFile(path));
    // The skip leaves the whole test, so one missing font also skips the other.
    if (fonts.back().empty()) GTEST_SKIP() << "missing " << path;
  }
  for (size_t i = 0; i < fonts.size(); ++i) {
    TextRun run;
    // Pointers are taken only now that the list of fonts has stopped growing.
    run.font = fonts[i].data();
    run.size = fonts[i].size();
    run.text = "Quick & bold: 8 @ 0 %";
    run.name = paths[i];
    runs.push_back(run);
  }
  ExpectTextShapes(runs);
}

TEST(ShapeText, TextsThatGiveNoShape) {
  struct Case {
    const char* name;
    std::vector<Ring> rings;
    const char* error;
  };
  // The cancelling rings are one unit square traced both ways, with signed areas 1 and -1. The
  // last triangle isn't flat, but its area is only 5e-8, and it counts as empty rather than
  // degenerate.
  const Case cases[] = {
      {"no rings", {}, "empty shape"},
      {"too few points", {{{0, 0}, {1, 1}}}, "empty shape"},
      {"rings that cancel", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
       "empty shape"},
      {"all on one line", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{5, 0}, {6, 0}, {7, 0}}},
       "degenerate shape"},
      {"on one slanted line", {{{0, 0}, {1, 1}, {3, 3}}}, "degenerate shape"},
      {"one flat, one cancelled", {{{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                   {{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, "empty shape"},
      {"below the union's precision", {{{0, 0}, {1, 0}, {1, 1e-7}}}, "empty shape"},
  };
  for (const Case& c : cases) {
    MeshData mesh;
    // Stale vertices, so that the check for an empty list shows that a failed build clears them.
    mesh.vertices.resize(3);
    EXPECT_FALSE(BuildShapeFromPolys(c.rings, ShapeOptions(), mesh)) << c.name;
    EXPECT_EQ(mesh.error, c.error) << c.name;
    EXPECT_TRUE(mesh.vertices.empty()) << c.name;
    EXPECT_EQ(mesh.hash, 0u) << c.name;
  }
}

TEST(ShapeText, SquareOutlineFillsTheRecord) {
  MeshData mesh;
  ShapeOptions options;
  options.depth = 0.25f;
  ASSERT_TRUE(BuildShapeFromPolys({{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}, options, mesh));
  test::ExpectClosedMesh(mesh, "rectangle");
  EXPECT_EQ(mesh.depth, 0.25f);
  EXPECT_NEAR(mesh.boundsMin[2], -0.25f, 1e-6);
  EXPECT_NEAR(mesh.boundsMax[0], 2.0f, 1e-6);
  // Margin 0.01 + max(0.04, 0.13) on each side.
  EXPECT_NEAR(mesh.aspect, (2.0 + 0.28) / (1.0 + 0.28), 1e-5);
  EXPECT_NE(mesh.hash, 0u);
  EXPECT_TRUE(mesh.error.empty());
}

}  // namespace
}  // namespace dvk
