#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/FontCtx.h"
#include "core/FontSet.h"
#include "core/TextContours.h"
#include "tests/support/DamagedFonts.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Lay(const std::vector<uint8_t>& font, const std::string& text, std::vector<Ring>& rings,
         std::string& error) {
  return BuildTextContours(font.data(), font.size(), kFonts[0].data, kFonts[0].size, text, 0.0f,
                           0.0f, 0, rings, error);
}

bool RingsSane(const std::vector<Ring>& rings) {
  for (const Ring& r : rings)
    for (const V2& p : r)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

TEST(FontDamage, UndamagedSourcesLayOut) {
  std::vector<Ring> rings;
  std::string error;
  const std::vector<uint8_t> anton(kFonts[2].data, kFonts[2].data + kFonts[2].size);
  EXPECT_TRUE(Lay(anton, test::kDamagedFontText, rings, error)) << error;
  const std::vector<uint8_t> cff = Slurp("/usr/share/fonts/opentype/urw-base35/C059-Bold.otf");
  ASSERT_FALSE(cff.empty()) << "missing test font C059-Bold.otf";
  EXPECT_TRUE(Lay(cff, test::kDamagedFontText, rings, error)) << error;
}

TEST(FontDamage, EachDamageGivesFontCannotBeRead) {
  const std::vector<test::DamagedFont> cases = test::DamagedFonts();
  EXPECT_GE(cases.size(), 29u);
  for (const test::DamagedFont& c : cases) {
    std::vector<Ring> rings(1, Ring(3));
    std::string error;
    EXPECT_FALSE(Lay(c.bytes, test::kDamagedFontText, rings, error)) << c.name;
    EXPECT_EQ(error, "font cannot be read") << c.name;
    EXPECT_TRUE(rings.empty()) << c.name;
  }
}

// Glyphs that would keep the library busy for seconds to forever, make it
// ask for gigabytes or convert points past int are refused before it runs;
// their modest twins are drawn in full. Kerning that would walk without end
// is left out, and the text drawn unkerned.
TEST(FontDamage, CostlyGlyphsAreRefused) {
  for (const test::HostileFont& c : test::HostileFonts()) {
    const std::vector<uint8_t> font = Slurp(c.path);
    ASSERT_FALSE(font.empty()) << c.path;
    std::vector<Ring> rings;
    std::string error;
    EXPECT_EQ(Lay(font, c.text, rings, error), c.accepted) << c.path;
    EXPECT_EQ(error, c.accepted ? "" : "font cannot be read") << c.path;
    EXPECT_TRUE(RingsSane(rings)) << c.path;
    FontCtx ctx;
    ASSERT_EQ(ctx.Init(font.data(), font.size(), 0), c.setUp) << c.path;
    if (!c.setUp) continue;
    EXPECT_EQ(ctx.tables.kerning, c.kerning) << c.path;
    std::vector<GlyphVertex> outline(3);
    EXPECT_EQ(ctx.GlyphShape(ctx.FindGlyph('A'), outline), c.vertices > 0) << c.path;
    EXPECT_EQ(outline.size(), c.vertices) << c.path;
  }
}

// Glyphs each within their own bound still cannot add up without end: a
// long text of a heavy one is refused once the layout has read and
// flattened more than any real text does.
TEST(FontDamage, HeavyGlyphsAddUpToARefusal) {
  const std::vector<uint8_t> font =
      Slurp(test::SourcePath("tests/core/data/hostile-fonts/cff-heavy-glyph.otf"));
  ASSERT_FALSE(font.empty());
  std::vector<Ring> rings;
  std::string error;
  EXPECT_TRUE(Lay(font, std::string(4, 'A'), rings, error)) << error;
  EXPECT_FALSE(Lay(font, std::string(kMaxTextCodepoints, 'A'), rings, error));
  EXPECT_EQ(error, "font cannot be read");
  EXPECT_TRUE(rings.empty());
}

std::vector<std::string> FilesIn(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every glyph of the built-in and the system fonts (glyf, CFF, a collection)
// passes the outline bounds, and a CFF outline has exactly the vertices its
// run before the library counted: the library writes them into a block of
// that size. Their kerning passes the kerning bounds, and a text of their
// costliest glyph the layout's work bound, each with room to spare.
TEST(FontDamage, RealGlyphsPassTheOutlineBounds) {
  std::vector<std::vector<uint8_t>> fonts;
  for (const FontEntry& f : kFonts) fonts.emplace_back(f.data, f.data + f.size);
  int cffFonts = 0;
  for (const std::string& file : FilesIn("/usr/share/fonts/opentype/urw-base35", ".otf")) {
    fonts.push_back(Slurp(file));
    ++cffFonts;
  }
  EXPECT_GE(cffFonts, 35) << "missing test fonts (fonts-urw-base35)";
  for (const std::string& file : FilesIn("/usr/share/fonts/truetype/dejavu", ".ttf"))
    fonts.push_back(Slurp(file));
  fonts.push_back(Slurp("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
  ASSERT_FALSE(fonts.back().empty()) << "missing test font wqy-microhei.ttc";
  size_t glyphs = 0;
  uint64_t kernWalk = 0, kernCall = 0, work = 0, visits = 0;
  for (size_t i = 0; i < fonts.size(); ++i) {
    for (int face = 0; face < (i + 1 == fonts.size() ? 2 : 1); ++face) {
      FontCtx ctx;
      ASSERT_TRUE(ctx.Init(fonts[i].data(), fonts[i].size(), face)) << i;
      EXPECT_TRUE(ctx.tables.kerning) << i;
      kernWalk = std::max<uint64_t>(kernWalk, ctx.tables.kernWalk);
      kernCall = std::max<uint64_t>(kernCall, ctx.tables.kernCallSteps);
      const bool cff = ctx.tables.glyf.offset == 0;
      std::vector<GlyphVertex> outline;
      for (int g = 0; g < ctx.glyphCount; ++g, ++glyphs) {
        ASSERT_TRUE(ctx.GlyphShape(g, outline)) << "font " << i << " face " << face << " glyph " << g;
        const GlyphFacts& f = ctx.glyphFacts[size_t(g)];
        if (cff) {
          EXPECT_EQ(outline.size(), f.vertices) << i << " glyph " << g;
        }
        work = std::max<uint64_t>(work, f.work);
        visits = std::max<uint64_t>(visits, f.visits);
      }
    }
  }
  EXPECT_GT(glyphs, 200000u);
  std::printf("most GPOS entries read %llu, kerning call steps %llu, glyph work %llu, "
              "visits %llu\n",
              (unsigned long long)kernWalk, (unsigned long long)kernCall,
              (unsigned long long)work, (unsigned long long)visits);
  EXPECT_LE(kernWalk * 16, kMaxKernWalk);
  EXPECT_LE(kernCall * 16, kMaxKernCallSteps);
  EXPECT_LE(work * kMaxTextCodepoints * 4, kMaxTextWork);
}

// Inputs that crashed the font reader, made it read outside the font or kept
// it busy, before its tables and outlines were checked (found by fuzzing,
// then minimised).
TEST(FontDamage, FoundByFuzzing) {
  const std::string dir = test::SourcePath("tests/core/data/damaged-fonts");
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr) << dir;
  std::vector<std::string> files;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0) files.push_back(dir + "/" + name);
  }
  closedir(d);
  EXPECT_GE(files.size(), 10u);
  for (const std::string& file : files) {
    const std::vector<uint8_t> font = Slurp(file);
    for (const char* text : {"AVAVA To", "\xC3\xA9 fi\\n\xE1\xBB\x87 \xE2\x82\xAC", "0123456789"}) {
      for (int face = 0; face < 2; ++face) {
        std::vector<Ring> rings;
        std::string error;
        const bool ok = BuildTextContours(font.data(), font.size(), kFonts[0].data, kFonts[0].size,
                                          text, 1.0f, 0.5f, 0, rings, error, face);
        EXPECT_TRUE(ok || error == "font cannot be read" || error == "no visible characters") << file;
        EXPECT_TRUE(RingsSane(rings)) << file;
      }
    }
    FontCtx ctx;
    if (!ctx.Init(font.data(), font.size(), 0)) continue;
    std::vector<GlyphVertex> outline;
    for (int g = 0; g < std::min(ctx.glyphCount, 48); ++g) {
      ctx.GlyphShape(g, outline);
      ctx.Advance(g);
      ctx.Kerning(g, 0);
    }
  }
}

// Random damage to real fonts: whatever the bytes, the reader answers (a
// layout or one of its two errors) and never reads outside the font, which the
// sanitizer build checks.
TEST(FontDamage, RandomDamageIsAnsweredSafely) {
  std::vector<std::vector<uint8_t>> sources = {
      std::vector<uint8_t>(kFonts[16].data, kFonts[16].data + kFonts[16].size)};
  const std::vector<uint8_t> cff = Slurp("/usr/share/fonts/opentype/urw-base35/C059-Bold.otf");
  if (!cff.empty()) sources.push_back(cff);
  std::mt19937 rng(20261217);
  int answered = 0;
  for (const std::vector<uint8_t>& source : sources) {
    for (int run = 0; run < 150; ++run) {
      std::vector<uint8_t> font = source;
      // Damage concentrates on the first 4 KiB (directory and small tables)
      // half of the time, else anywhere.
      const size_t span = run % 2 ? font.size() : std::min<size_t>(font.size(), 4096);
      const int edits = 1 + int(rng() % 8);
      for (int e = 0; e < edits; ++e) {
        const size_t at = rng() % span;
        font[at] = rng() % 3 == 0 ? 0xFF : uint8_t(rng());
      }
      if (run % 10 == 9) font.resize(64 + rng() % (font.size() - 64));
      std::vector<Ring> rings;
      std::string error;
      const bool ok = Lay(font, test::kDamagedFontText, rings, error);
      EXPECT_TRUE(ok || error == "font cannot be read" || error == "no visible characters");
      EXPECT_TRUE(RingsSane(rings)) << run;
      ++answered;
    }
  }
  EXPECT_EQ(answered, 150 * int(sources.size()));
}

}  // namespace
}  // namespace dvk
