// Every shape becomes one closed, manifold mesh with nothing dropped:
// seeded random texts and masks plus the inputs that once broke, each mesh
// checked for closed manifold edges, sound triangles, caps that match the
// walls and one part per island.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/Rings.h"
#include "shape/ShapeBuilder.h"
#include "shape/ShapeMaskPrep.h"
#include "tests/shape/test_shape_check.h"
#include "tests/support/TestSupport.h"
#include "tools/bench/shape_logo_mask.h"


namespace dvk {
namespace {

using Clock = std::chrono::steady_clock;

// Random cases stop at this budget (DVK_SOUND_SECONDS sets another for a
// long soak); the fixed cases always run.
double RandomSeconds() {
  const char* env = std::getenv("DVK_SOUND_SECONDS");
  if (env && std::atof(env) > 0.0) return std::atof(env);
  return DVK_TEST_SANITIZED ? 4.0 : 3.0;
}

// Seeds of the random cases; DVK_SOUND_SEED shifts them all for a soak on
// fresh inputs.
uint32_t Seed(uint32_t base) {
  const char* env = std::getenv("DVK_SOUND_SEED");
  return env ? base + uint32_t(std::strtoul(env, nullptr, 10)) * 1000003u : base;
}

struct Font {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
};

Font Builtin(int row) { return {kFonts[row].data, kFonts[row].size}; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Islands of a text: the outlines of its united rings, as the builder unites them.
// lineSpacing 0 sets lines 0.6 of a line's height apart, 0.5 one height.
std::string TextFaults(const Font& font, const std::string& text, const ShapeOptions& options,
                       float lineSpacing = 0.0f) {
  std::vector<Ring> rings;
  std::string error;
  if (!BuildTextContours(font.data, font.size, kFonts[0].data, kFonts[0].size, text, 0.0f,
                         lineSpacing, 0, rings, error)) {
    return "";  // nothing visible to build
  }
  const size_t islands = UnionNonZero(rings).size();
  MeshData mesh;
  if (!BuildShapeFromPolys(rings, options, mesh)) return "build failed: " + mesh.error;
  if (!mesh.error.empty()) return "note: " + mesh.error;
  return test::SoundMeshFaults(mesh, islands);
}

// Islands of a mask: its outlines as the builder traces and nests them.
std::string MaskFaults(const std::vector<uint8_t>& mask, int32_t w, int32_t h,
                       const ShapeOptions& options) {
  const float aspect = float(w) / float(h);
  double px = 0.0;
  const size_t islands = MaskToPolys(mask.data(), w, h, aspect, options, nullptr, px).size();
  MeshData mesh;
  if (!BuildShapeFromMask(mask.data(), w, h, aspect, options, mesh)) {
    return islands == 0 && mesh.error == "empty shape" ? "" : "build failed: " + mesh.error;
  }
  if (!mesh.error.empty()) return "note: " + mesh.error;
  return test::SoundMeshFaults(mesh, islands);
}

ShapeOptions MaskOptions(float threshold, float smoothing) {
  ShapeOptions o;
  o.threshold = threshold;
  o.smoothing = smoothing;
  return o;
}

// Anti-aliased 8-bit coverage of a signed distance in pixels.
uint8_t Cover(double d) { return uint8_t(std::lround(std::clamp(0.5 + d, 0.0, 1.0) * 255.0)); }

std::vector<uint8_t> StarMask(int32_t side, int spikes, double base = 2.0, double core = 0.12) {
  std::vector<uint8_t> mask(size_t(side) * size_t(side));
  const double c = side / 2.0, r0 = core * side, r1 = 0.48 * side;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double dx = x + 0.5 - c, dy = y + 0.5 - c;
      const double a = std::atan2(dy, dx), r = std::hypot(dx, dy);
      // Spikes: thin wedges whose half width narrows from base px to nothing.
      const double sector = 6.283185307179586 / spikes;
      const double off = std::fabs(std::remainder(a, sector)) * r;
      const double half = base * std::max(0.0, (r1 - r) / (r1 - r0));
      const double d = std::max(r0 - r, std::min(half - off, r1 - r));
      mask[size_t(y) * size_t(side) + size_t(x)] = Cover(d);
    }
  }
  return mask;
}

// A hard-edged disc of radius 0.45 side; with ringWidth, cut into concentric
// rings of that width (filled, empty, filled, ...).
std::vector<uint8_t> DiscMask(int32_t side, int32_t ringWidth = 0) {
  std::vector<uint8_t> mask(size_t(side) * size_t(side));
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const double r = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
      const bool in = r < 0.45 * side && (ringWidth <= 0 || int32_t(r) / ringWidth % 2 == 0);
      mask[size_t(y) * size_t(side) + size_t(x)] = in ? 255 : 0;
    }
  }
  return mask;
}

// A 4000 x 1000 mask: one block and ten bars 3 px wide and 300 px tall.
std::vector<uint8_t> HairlineMask() {
  const int32_t w = 4000, h = 1000;
  std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
  auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) mask[size_t(y) * size_t(w) + size_t(x)] = 255;
  };
  fill(200, 200, 1200, 800);
  for (int k = 0; k < 10; ++k) fill(1500 + 200 * k, 350, 1503 + 200 * k, 650);
  return mask;
}

// Blobs (discs and boxes) with noise: anti-aliased with strong noise added,
// or hard-edged with pixels flipped (salt) and then softened over 2 x 2.
std::vector<uint8_t> NoisyMask(std::mt19937& rng, int32_t w, int32_t h, bool salt) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  struct Blob {
    double x, y, r, hw, hh;
    bool disc;
  };
  std::vector<Blob> blobs(2 + rng() % 6);
  for (Blob& b : blobs) {
    b = {u(rng) * w, u(rng) * h, 3 + u(rng) * 0.3 * w, 2 + u(rng) * 0.2 * w, 2 + u(rng) * 0.2 * h,
         rng() % 2 == 0};
  }
  const int amplitude = salt ? 0 : int(40 + rng() % 120);
  const double saltRate = salt ? 0.01 + 0.2 * u(rng) : 0.0;
  std::vector<uint8_t> mask(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      double d = -1e9;
      for (const Blob& b : blobs) {
        const double px = x + 0.5 - b.x, py = y + 0.5 - b.y;
        d = std::max(d, b.disc ? b.r - std::hypot(px, py)
                               : std::min(b.hw - std::fabs(px), b.hh - std::fabs(py)));
      }
      int v = salt ? (d >= 0.0 ? 255 : 0) : Cover(d);
      if (amplitude) v += int(rng() % uint32_t(2 * amplitude + 1)) - amplitude;
      if (salt && u(rng) < saltRate) v = 255 - v;
      mask[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(v, 0, 255));
    }
  }
  if (!salt) return mask;
  std::vector<uint8_t> soft(mask);
  for (int32_t y = 1; y < h; ++y) {
    for (int32_t x = 1; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x), up = i - size_t(w);
      soft[i] = uint8_t((mask[i] + mask[i - 1] + mask[up] + mask[up - 1]) / 4);
    }
  }
  return soft;
}

const char* const kWords[] = {
    "Sphinx", "of", "black", "quartz,", "judge", "my", "vow!", "Ti\xE1\xBA\xBFng", "Vi\xE1\xBB\x87t",
    "\xC4\x90\xC6\xB0\xE1\xBB\x9Dng", "ca\xC3\xB1" "\xC3\xB3n", "na\xC3\xAFve", "\xC3\x85" "ngstr\xC3\xB6m",
    "(x+y)", "[50%]", "#1", "\"quote\"", "it's", "@home", "a/b\\c", "{~}", "&&", "$9.99", "l'\xC3\xA9t\xC3\xA9",
    "Stra\xC3\x9F" "e", "\xC3\x87" "a", "W", "AV", "To", "iij", "...", "?!", "-_-", "*", ";:",
};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::string RandomText(std::mt19937& rng, int lines) {
  std::string text;
  for (int l = 0; l < lines; ++l) {
    if (l) text += '\n';
    const int words = 1 + int(rng() % 5);
    for (int k = 0; k < words; ++k) {
      if (k) text += ' ';
      text += kWords[rng() % kWordCount];
    }
  }
  return text;
}

std::string Printable(const std::string& text) {
  std::string s;
  for (char c : text) s += c == '\n' ? std::string("\\n") : std::string(1, c);
  return s;
}

struct Failures {
  std::vector<std::string> list;
  size_t cases = 0;
  void Add(const std::string& name, const std::string& faults) {
    ++cases;
    if (!faults.empty()) list.push_back(name + ": " + faults);
  }
  void Expect() const {
    std::printf("  %zu cases\n", cases);
    for (const std::string& l : list) std::printf("  %s\n", l.substr(0, 300).c_str());
    EXPECT_TRUE(list.empty()) << list.size() << " of " << cases << " cases fail, first: "
                              << list.front();
  }
};

// The check's cap orientation is exact in the floats: slivers one grid step
// wide, exactly collinear points of very different sizes, and both windings.
TEST(ShapeSound, CapTurnSignIsExact) {
  const float step = std::ldexp(1.0f, -20);
  const struct {
    float a[2], b[2], c[2];
    int sign;
  } cases[] = {
      {{0, 0}, {1, 0}, {0, 1}, 1},
      {{0, 0}, {0, 1}, {1, 0}, -1},
      {{0, 0}, {1, 1}, {3, 3}, 0},
      {{1, 1}, {9, 1 + step}, {17, 1}, -1},
      {{1, 1}, {17, 1}, {9, 1 + step}, 1},
      {{1, 1}, {5, 1 + step}, {9, 1 + 2 * step}, 0},
      {{std::ldexp(1.0f, -30), std::ldexp(1.0f, -29)},
       {std::ldexp(1.0f, 30), std::ldexp(1.0f, 31)},
       {3, 6},
       0},
      {{std::ldexp(1.0f, -30), 0}, {std::ldexp(1.0f, 30), 1}, {0, 0}, 1},
  };
  for (const auto& c : cases) {
    const float a[3] = {c.a[0], c.a[1], 0}, b[3] = {c.b[0], c.b[1], 0}, d[3] = {c.c[0], c.c[1], 0};
    EXPECT_EQ(test::FloatTurnSign(a, b, d), c.sign) << c.b[0] << " " << c.b[1];
    EXPECT_EQ(test::FloatTurnSign(b, d, a), c.sign);
    EXPECT_EQ(test::FloatTurnSign(a, d, b), -c.sign);
  }
}

// A front or a back cap triangle turned over is counted, the other cap's
// triangles and the walls are not.
TEST(ShapeSound, TurnedCapTrianglesCount) {
  std::vector<Ring> rings;
  std::string error;
  ASSERT_TRUE(BuildTextContours(kFonts[0].data, kFonts[0].size, kFonts[0].data, kFonts[0].size,
                                "L", 0.0f, 0.0f, 0, rings, error));
  MeshData mesh;
  ASSERT_TRUE(BuildShapeFromPolys(rings, ShapeOptions(), mesh));
  EXPECT_EQ(test::CheckClosedMesh(mesh).inverted, 0u);
  for (const float region : {0.0f, 1.0f, 2.0f}) {
    MeshData turned = mesh;
    for (size_t t = 0; t + 2 < turned.indices.size(); t += 3) {
      if (turned.vertices[turned.indices[t]].region != region) continue;
      std::swap(turned.indices[t + 1], turned.indices[t + 2]);
      break;
    }
    EXPECT_EQ(test::CheckClosedMesh(turned).inverted, region < 2.0f ? 1u : 0u) << region;
  }
}

TEST(ShapeSound, TextsThatOnceBroke) {
  const Font bangers = Builtin(13), tektur = Builtin(5), exo = Builtin(4);
  const std::string paragraph =
      "The quick brown fox jumps\nover the lazy dog; then, at\nnoon (12:00), "
      "Zo\xC3\xAB & J\xC3\xBCrgen\nsaid: \"Wow!\" \xE2\x80\x94 50% off?\nYes: TY, RX, Ti\xE1\xBA\xBFng.";
  std::string periods;
  for (int k = 0; k < 300; ++k) periods += 'W';
  for (int k = 0; k < 99; ++k) periods += '.';
  const struct {
    const char* name;
    Font font;
    std::string text;
  } cases[] = {
      {"Sy xx in Bangers", bangers, "Sy\nxx"},
      {"two-line pangram in Bangers", bangers,
       "Sphinx of black quartz,\njudge my vow: Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"},
      {"paragraph in Bangers", bangers, paragraph},
      {"paragraph in Pacifico", Builtin(15), paragraph},
      {"paragraph in Big Shoulders", Builtin(18), paragraph},
      {"RX in Tektur", tektur, "RX"},
      {"TY in Exo 2 Black", exo, "TY"},
      // Long thin cap triangles along the diagonal strokes.
      {"AVAV in font 1", Builtin(1), "AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV"},
      {"300 W and 99 periods", Builtin(0), periods},
      // Lines reaching into each other: an inset level crossed the one before it.
      {"overlapping lines in Retro Script", Builtin(14),
       "#g4\xE1\xBB\xAF\xEF\xAC\x81OqNni\xE1\xBA\xAB\xC2\xB0uYVO=\xC3\xA6K\xE1\xBB\xAFTo/\xC2\xAB\n"
       "v mV2-ebi/NK|*\xC3\x9Fg\xC2\xB6n"},
      {"overlapping lines with accents in Retro Script", Builtin(14),
       "I0\xE1\xBA\xA4)\xC4\x9F" "6\xC5\x9E" "cl0a |, .75!p \\ \nl \xE1\xBA\xAB MR&bO\xC3\x85x:e0T5VVI:*Lj |9w"},
      // A level ring that the offsetter left crossing itself.
      {"self-crossing level in Exo 2 Black", exo,
       "Yr~\xE1\xBA\xABP-)QUt\nXM\\oLC5vT meo\xE1\xBB\x98Q` :Xq\xE1\xBA\xA4H\xC2\xB0& "},
  };
  Failures f;
  for (const auto& c : cases) f.Add(c.name, TextFaults(c.font, c.text, ShapeOptions()));
  // Bevels from a few integer steps of the extrusion's grid to wider than the letters.
  for (float bevel : {1e-9f, 1e-7f, 1e-5f, 0.01f, 0.2f, 10.0f}) {
    ShapeOptions options;
    options.bevelWidth = bevel;
    f.Add("Sy xx with bevel " + std::to_string(bevel), TextFaults(bangers, "Sy\nxx @%&", options));
  }
  // Letters that touch in a script font, when it is installed.
  const std::vector<uint8_t> z003 = ReadFile("/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf");
  if (!z003.empty()) {
    const Font z{z003.data(), z003.size()};
    f.Add("ie in Z003", TextFaults(z, "i\xE1\xBA\xBF", ShapeOptions()));
    f.Add("re in Z003", TextFaults(z, "r\xE1\xBA\xBF", ShapeOptions()));
    f.Add("Tieng Viet in Z003", TextFaults(z, "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t", ShapeOptions()));
  }
  f.Expect();
}

TEST(ShapeSound, MasksThatOnceBroke) {
  Failures f;
  f.Add("star of 100 thin spikes", MaskFaults(StarMask(512, 100), 512, 512, ShapeOptions()));
  f.Add("star of 100 wide spikes", MaskFaults(StarMask(512, 100, 6.0, 0.2), 512, 512, ShapeOptions()));
  f.Add("hairline bars in a wide mask", MaskFaults(HairlineMask(), 4000, 1000, MaskOptions(0.5f, 0.5f)));
  f.Add("noisy clip", MaskFaults(bench::NoisyClipMask(640, 360), 640, 360, MaskOptions(0.5f, 0.5f)));
  // Unsmoothed staircases: long runs of nearly collinear cap points.
  f.Add("opaque circle at smoothing 0",
        MaskFaults(DiscMask(512), 512, 512, MaskOptions(0.5f, 0.0f)));
  f.Add("concentric 8 px rings at smoothing 0",
        MaskFaults(DiscMask(512, 8), 512, 512, MaskOptions(0.5f, 0.0f)));
  f.Expect();
}

TEST(ShapeSound, RandomTextsInEveryBuiltInFont) {
  std::mt19937 rng(Seed(17));
  Failures f;
  const auto start = Clock::now();
  // The first round covers every font; later ones run while time is left.
  bool more = true;
  for (int round = 0; round < 4000 && more; ++round) {
    for (int row = 0; row < kNumFonts && more; ++row) {
      const std::string text = RandomText(rng, 1 + int(rng() % 3));
      f.Add(std::string(kFonts[row].name) + " '" + Printable(text) + "'",
            TextFaults(Builtin(row), text, ShapeOptions()));
      more = round == 0 ||
             std::chrono::duration<double>(Clock::now() - start).count() < RandomSeconds();
    }
  }
  f.Expect();
}

// Letters that reach below the baseline or above the capitals, and others.
const char* const kReaching[] = {
    "g", "j", "p", "q", "y", "Q", "J", "(", ")", "[", "]", "{", "}", "|", "/", "@", "$", ",", ";",
    "\xC3\x9F", "\xC2\xB6", "\xE1\xBA\xAB", "\xE1\xBB\xAF", "\xE1\xBA\xBF", "\xE1\xBB\x87",
    "\xE1\xBA\xA4", "\xE1\xBB\x98", "\xE1\xBA\xAA", "\xE1\xBB\xAE", "\xC3\x89", "\xC3\x9C",
    "\xC3\x85", "\xC3\x87", "\xC3\xA7", "\xC4\x9F", "\xC5\x9F", "\xC4\x9E", "\xC5\x9E",
    "\xEF\xAC\x81", "\xC3\xA6", "\xC2\xAB", "\xC2\xB0", "\xC5\xB7", "\xC5\xB6", "\xC4\xB5",
    "\xC4\xB4", "\xC7\xB5", "\xE1\xBA\xA1", "\xE1\xBB\xA3",
};
constexpr size_t kReachingCount = sizeof(kReaching) / sizeof(kReaching[0]);

// Two or three lines of 10 to 30 characters: printable ASCII, spaces, and
// letters with descenders and stacked accents, so that tight lines overlap.
std::string RandomTightText(std::mt19937& rng) {
  std::string text;
  const int lines = 2 + int(rng() % 2);
  for (int l = 0; l < lines; ++l) {
    if (l) text += '\n';
    const int count = 10 + int(rng() % 21);
    for (int k = 0; k < count; ++k) {
      const uint32_t pick = rng() % 8;
      if (pick == 0) {
        text += ' ';
      } else if (pick < 4) {
        text += kReaching[rng() % kReachingCount];
      } else {
        text += char(33 + rng() % 94);
      }
    }
  }
  return text;
}

TEST(ShapeSound, RandomTightLinesInEveryBuiltInFont) {
  std::mt19937 rng(Seed(23));
  Failures f;
  const auto start = Clock::now();
  // Line heights of 0.6 to 0.84 of a line: descenders reach into the next
  // line's accents. The first round covers every font.
  const float spacings[] = {0.0f, 0.0f, 0.1f, 0.2f, 0.3f};
  bool more = true;
  for (int round = 0; round < 4000 && more; ++round) {
    for (int row = 0; row < kNumFonts && more; ++row) {
      const std::string text = RandomTightText(rng);
      const float spacing = spacings[rng() % 5];
      f.Add(std::string(kFonts[row].name) + " spacing " + std::to_string(spacing) + " '" +
                Printable(text) + "'",
            TextFaults(Builtin(row), text, ShapeOptions(), spacing));
      more = round == 0 ||
             std::chrono::duration<double>(Clock::now() - start).count() < RandomSeconds();
    }
  }
  f.Expect();
}

TEST(ShapeSound, RandomNoisyMasks) {
  std::mt19937 rng(Seed(29));
  Failures f;
  const auto start = Clock::now();
  for (int k = 0; k < 40000; ++k) {
    const bool salt = k % 2 == 1;
    const int32_t w = 96 + int32_t(rng() % 128), h = 96 + int32_t(rng() % 128);
    const std::vector<uint8_t> mask = NoisyMask(rng, w, h, salt);
    const float threshold = 0.2f + 0.6f * float(rng() % 100) / 100.0f;
    const float smoothing = float(rng() % 5) / 4.0f;
    ShapeOptions options = MaskOptions(threshold, smoothing);
    // Mostly the automatic bevel; now and then a chosen one, thin to wide.
    const float bevels[] = {-1.0f, -1.0f, -1.0f, 1e-7f, 0.002f, 0.05f, 0.5f};
    options.bevelWidth = bevels[rng() % 7];
    f.Add(std::string(salt ? "salt" : "noisy") + " mask " + std::to_string(k),
          MaskFaults(mask, w, h, options));
    if (std::chrono::duration<double>(Clock::now() - start).count() > RandomSeconds()) break;
  }
  f.Expect();
}

}  // namespace
}  // namespace dvk
