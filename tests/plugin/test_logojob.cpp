// The logo file job: the picture cache file, the mask keyed from the picture,
// the picture on the logo's face, and the job's cache, failure and cancel
// roads with real Adwaita icons and pictures written straight into the cache.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Files.h"
#include "core/Paths.h"
#include "plugin/Dravik.h"
#include "plugin/FileJobCache.h"
#include "plugin/JobBodies.h"
#include "plugin/Jobs.h"
#include "plugin/LogoJob.h"
#include "tests/plugin/FileJobFixture.h"
#include "tests/plugin/TextJobFixture.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

const char* const kPng = "/usr/share/icons/Adwaita/512x512/places/folder-pictures.png";
const char* const kSvg = "/usr/share/icons/Adwaita/scalable/places/folder-pictures-symbolic.svg";
// Compared word for word with the job's error, so a change to the message in the job must be made
// here too.
const char* const kNoLogoText =
    "no logo found in this picture: use a PNG / SVG with transparency (or pick Logo Key: Luma)";

// Takes rows from the top, four bytes per pixel. Nothing checks that the pixel count fits w and h;
// the caller has to see to that.
RGBAImage Picture(int32_t w, int32_t h, std::vector<uint8_t> pixels) {
  RGBAImage p;
  p.width = w;
  p.height = h;
  p.pixels = std::move(pixels);
  return p;
}

// w x h pixels of one colour.
RGBAImage Filled(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px;
  for (int32_t i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
  return Picture(w, h, px);
}

void SetPixel(RGBAImage& p, int32_t x, int32_t y, std::initializer_list<uint8_t> rgba) {
  // In a picture 4 wide, pixel (2, 1) is number 6 and starts at byte 24. There is no bounds check,
  // so x and y must lie inside the picture.
  std::copy(rgba.begin(), rgba.end(), p.pixels.begin() + (size_t(y) * p.width + x) * 4);
}

// Builds the file layout by hand: four magic bytes, width and height as 32-bit little-endian
// numbers, then the pixels. A width of 2049 (0x0801) becomes 01 08 00 00. Sizes and pixels may
// disagree, which the tests for bad files need; the cast to unsigned lets a negative size through
// as its bit pattern.
std::vector<uint8_t> CacheBytes(int32_t w, int32_t h, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> bytes = {'D', 'V', 'K', 'I'};
  for (int32_t v : {w, h})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  return bytes;
}

// Mode 0 keys against the border colour when the picture is opaque and uses the alpha otherwise;
// mode 1 keeps bright pixels and mode 2 dark ones.
TEST(LogoMask, KeysByAlphaBorderColourOrLuminance) {
  // Dark logo pixel in the middle of a white opaque picture.
  RGBAImage white = Filled(4, 4, 255, 255, 255, 255);
  // Both changed pixels lie inside the 4 x 4 picture, off its edge, so the border colour stays
  // pure white.
  SetPixel(white, 1, 1, {0, 0, 0, 255});
  SetPixel(white, 2, 1, {204, 255, 255, 255});  // 51 from the background: 51 / 153 of full
  std::vector<uint8_t> m = LogoMask(white, 0);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[4 + 1], 255);
  // 255 * 51 / 153 = 85.
  EXPECT_EQ(m[4 + 2], 85);

  // One pixel below alpha 250: no border keying, the alpha is the mask.
  SetPixel(white, 3, 3, {255, 255, 255, 249});
  m = LogoMask(white, 0);
  // The same corner was 0 a moment ago as background; now its own alpha of 255 counts.
  EXPECT_EQ(m[0], 255);
  EXPECT_EQ(m[4 + 1], 255);
  EXPECT_EQ(m[15], 249);

  // Luminance keys multiply the alpha.
  RGBAImage p = Filled(2, 2, 255, 255, 255, 128);
  SetPixel(p, 1, 0, {0, 0, 0, 255});
  SetPixel(p, 0, 1, {0, 255, 0, 255});
  m = LogoMask(p, 1);
  // White has full luminance, so only its alpha of 128 is left.
  EXPECT_EQ(m[0], 128);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 182);  // 0.7152 * 255
  m = LogoMask(p, 2);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 255);
  // The inverse of the 182 above: (1 - 0.7152) * 255 is 72.6, rounded to 73.
  EXPECT_EQ(m[2], 73);
  EXPECT_EQ(LogoMask(p, 0), (std::vector<uint8_t>{128, 255, 255, 128}));
}

TEST(LogoMask, BorderMedianTakesTheUpperOfAnEvenCount) {
  // One row of two: each pixel is sampled twice, ranks 0..3; rank 2 is the brighter.
  RGBAImage p = Filled(2, 1, 10, 10, 10, 255);
  SetPixel(p, 1, 0, {200, 200, 200, 255});
  // The samples in order are 10, 10, 200, 200, so rank 2 makes 200 the background. The bright
  // pixel is then 0 away and gets 0; the dark one is 190 away, beyond the 153 that already counts
  // as full, and gets 255. Taking the lower middle would swap the two.
  EXPECT_EQ(LogoMask(p, 0), (std::vector<uint8_t>{255, 0}));
  // A 1 x 1 picture keys itself out.
  EXPECT_EQ(LogoMask(Filled(1, 1, 90, 0, 0, 255), 0), (std::vector<uint8_t>{0}));
}

TEST(LogoTexture, PremultipliedAndBottomRowFirst) {
  RGBAImage p = Filled(1, 3, 0, 0, 0, 0);
  // Colour is scaled by alpha: 200 * 128 / 255 gives 100 and 100 * 128 / 255 gives 50, while alpha
  // stays 128. This top row must come out last, at bytes 8 to 11.
  SetPixel(p, 0, 0, {200, 100, 0, 128});
  SetPixel(p, 0, 2, {255, 255, 255, 255});
  const RGBAImage t = LogoTexture(p);
  ASSERT_EQ(t.pixels.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(t.pixels.begin() + 8, t.pixels.end()),
            (std::vector<uint8_t>{100, 50, 0, 128}));
  EXPECT_EQ(std::vector<uint8_t>(t.pixels.begin(), t.pixels.begin() + 4),
            (std::vector<uint8_t>{255, 255, 255, 255}));
}

// The file length must match the header exactly, so one byte too many is refused just like one too
// few.
TEST(ReadPictureCache, AcceptsOnlyAnExactFile) {
  const std::vector<uint8_t> px(2 * 3 * 4, 7);
  RGBAImage out;
  ASSERT_TRUE(ReadPictureCache(CacheBytes(2, 3, px), out));
  EXPECT_EQ(out.width, 2);
  EXPECT_EQ(out.height, 3);
  EXPECT_EQ(out.pixels, px);

  std::vector<uint8_t> longer = CacheBytes(2, 3, px);
  longer.push_back(0);
  std::vector<uint8_t> magic = CacheBytes(2, 3, px);
  magic[3] = 'X';
  // In turn: a byte too many, a wrong magic, a width of 2049, a width of 0, a negative height, a
  // byte missing, and a file that ends inside the width.
  const std::vector<uint8_t> bad[] = {
      longer,
      magic,
      CacheBytes(2049, 1, std::vector<uint8_t>(2049 * 4)),
      CacheBytes(0, 3, {}),
      CacheBytes(2, -3, px),
      CacheBytes(2, 3, std::vector<uint8_t>(px.begin(), px.end() - 1)),
      {'D', 'V', 'K', 'I', 1, 0, 0},
  };
  for (const std::vector<uint8_t>& b : bad) {
    // Fresh for every case: a refused file must leave the caller's picture as it was, here with
    // width 0.
    RGBAImage untouched;
    EXPECT_FALSE(ReadPictureCache(b, untouched));
    EXPECT_EQ(untouched.width, 0);
  }
}

// Runs the job body directly on the test's thread, so the slot can be read as soon as it returns.
// The cancel flag is set before the start, and key takes the same mode numbers as LogoMask.
test::JobResult RunLogo(const std::string& path, bool force = false, int32_t key = 0,
                        bool cancel = false) {
  LogoJobTask task;
  task.slot = std::make_shared<JobSlot>();
  task.slot->cancel = cancel;
  task.path = path;
  task.force = force;
  task.keyMode = key;
  task.options.threshold = 0.5f;
  task.options.smoothing = 0.25f;
  RunLogoJob(task);
  return test::SlotResult(*task.slot);
}

// The name depends on the file's size and modification time as they are now, so the picture must
// be fully written before this is called. The tag and ending have to match those the job uses, or
// the tests would look at a file the job never touches.
std::string PictureCacheOf(const std::string& path) {
  uint64_t size = 0;
  int64_t mtime = 0;
  EXPECT_TRUE(StatFile(path, size, mtime));
  return FileCachePath(path, size, mtime, "dvki1", ".dvki");
}

class LogoJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FileExists(kPng) || !FileExists(kSvg)) GTEST_SKIP() << "no Adwaita icons";
    SetHelperOverride(test::BuiltHelper());
  }
  // The override holds for the whole process, so it has to be cleared or later tests would run
  // with this one's helper.
  void TearDown() override { SetHelperOverride(""); }
  // An override that names a missing file makes FindHelper return an empty path, so any job that
  // still succeeds cannot have run the helper.
  void NoHelper() { SetHelperOverride(test::TempHome() + "/no/such/tvximport"); }

  // A picture file whose cache file already holds picture.
  std::string CachedLogo(const std::string& name, const RGBAImage& picture) {
    const std::string path = test::MakeTempDir(name) + "/logo.png";
    // This is no real picture, so a mesh built from it can only come from the seeded cache file.
    // It is written first because the cache name is taken from its size and time.
    EXPECT_TRUE(test::WriteText(path, "stands for a picture"));
    const std::vector<uint8_t> bytes = CacheBytes(picture.width, picture.height, picture.pixels);
    EXPECT_TRUE(WriteFileAtomic(PictureCacheOf(path), bytes.data(), bytes.size()));
    return path;
  }
};

TEST_F(LogoJobTest, PngAndSvgBecomeAShapeWithThePictureOnIt) {
  for (const char* source : {kPng, kSvg}) {
    SCOPED_TRACE(source);
    const std::string ext = FileExt(source);
    const std::string logo = test::CopyToTemp(source, "logo_" + ext, "logo." + ext);
    // The end of each pass takes the helper away, so the second picture needs it put back.
    SetHelperOverride(test::BuiltHelper());
    const test::JobResult r = RunLogo(logo);
    ASSERT_TRUE(r.mesh) << r.error;
    EXPECT_FALSE(r.mesh->isModel);
    EXPECT_GT(r.mesh->indices.size(), 300u);
    ASSERT_EQ(r.mesh->textures.size(), 1u);
    const RGBAImage& tex = r.mesh->textures[0];
    EXPECT_GT(tex.width, 1);
    EXPECT_EQ(tex.pixels.size(), size_t(tex.width) * tex.height * 4);
    // The hash covers the picture.
    MeshData bare = *r.mesh;
    // Only the textures are dropped before hashing again, so a different hash must be due to the
    // picture.
    bare.textures.clear();
    bare.ComputeHash();
    EXPECT_NE(bare.hash, r.mesh->hash);
    ASSERT_TRUE(FileExists(PictureCacheOf(logo)));

    // Again from the cache file, without the helper.
    NoHelper();
    const test::JobResult again = RunLogo(logo);
    ASSERT_TRUE(again.mesh) << again.error;
    EXPECT_EQ(again.mesh->hash, r.mesh->hash);
    // Force may not fall back on the cache: without a helper the run fails although a good cache
    // file was there a moment before.
    EXPECT_EQ(RunLogo(logo, true).error, kHelperMissingText);
    EXPECT_FALSE(FileExists(PictureCacheOf(logo))) << "force removes the cache file first";
  }
}

TEST_F(LogoJobTest, UnusableCacheFileIsReplaced) {
  const std::string logo = test::CopyToTemp(kPng, "logo_damaged", "logo.png");
  ASSERT_TRUE(RunLogo(logo).mesh);
  const std::string cacheFile = PictureCacheOf(logo);
  std::vector<uint8_t> good;
  ASSERT_TRUE(ReadFile(cacheFile, good, kMaxPictureCacheBytes));
  // None of these runs is forced, so the job itself has to notice the bad file and convert the
  // picture again.
  for (int damage = 0; damage < 2; ++damage) {
    std::vector<uint8_t> bytes = good;
    if (damage == 0) bytes.push_back(0);  // one byte too long
    // The width's low byte is at offset 4 and the next at 5, so 01 08 reads as 0x0801, which is
    // 2049.
    if (damage == 1) bytes[4] = 0x01, bytes[5] = 0x08;  // width 2049
    ASSERT_TRUE(WriteFileAtomic(cacheFile, bytes.data(), bytes.size()));
    const test::JobResult r = RunLogo(logo);
    ASSERT_TRUE(r.mesh) << r.error;
    std::vector<uint8_t> now;
    ASSERT_TRUE(ReadFile(cacheFile, now, kMaxPictureCacheBytes));
    // Byte for byte equal, so converting the same picture again must give the same file.
    EXPECT_EQ(now, good);
  }
}

TEST_F(LogoJobTest, PicturesWithoutALogoAndACancelBuildNoShape) {
  // From here every picture comes from its seeded cache file.
  NoHelper();
  // In fact a square of 32 x 32 opaque pixels in the middle of a clear 64 x 64 picture. The clear
  // pixels switch border keying off, so the alpha alone gives the shape.
  RGBAImage disc = Filled(64, 64, 0, 0, 0, 0);
  for (int y = 16; y < 48; ++y)
    for (int x = 16; x < 48; ++x) SetPixel(disc, x, y, {255, 128, 0, 255});
  struct Case {
    const char* name;
    RGBAImage picture;
    bool cancel;
    std::string error;
    bool mesh;
  };
  // The 1 x 1 picture would also key itself out, yet the text about its size is expected. The
  // clear one has alpha 0 everywhere, so its mask is empty. A cancelled job still completes its
  // slot, with neither mesh nor error.
  const Case cases[] = {
      {"logo_ok", disc, false, "", true},
      {"logo_tiny", Filled(1, 1, 0, 0, 0, 255), false,
       "this picture is too small or too thin for a logo", false},
      {"logo_clear", Filled(32, 32, 255, 255, 255, 0), false, kNoLogoText, false},
      {"logo_cancel", disc, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::JobResult r = RunLogo(CachedLogo(c.name, c.picture), false, 0, c.cancel);
    EXPECT_TRUE(r.done);
    EXPECT_EQ(bool(r.mesh), c.mesh);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST_F(LogoJobTest, HelperFailuresGiveTheirTexts) {
  const std::string dir = test::MakeTempDir("logo_fail");
  const std::string logo = test::CopyToTemp(kPng, "logo_fail_png", "logo.png");
  // Every byte is 200, alpha included, so the mask is 200 all over and the whole square becomes
  // the shape.
  const std::vector<uint8_t> usable = CacheBytes(8, 8, std::vector<uint8_t>(8 * 8 * 4, 200));
  ASSERT_TRUE(WriteFileAtomic(dir + "/usable.dvki", usable.data(), usable.size()));
  struct Case {
    const char* name;
    std::string helper;  // fake helper body
    std::string path;
    std::string error;
  };
  // The fake helpers find the output path in $4 and the error file in $6, so they depend on the
  // order of the job's arguments. The last case must stay last: each run is forced and removes the
  // cache file first, and the check after the loop looks for the one this case leaves.
  const Case cases[] = {
      {"missing", "exit 0", dir + "/gone.png", "file not found: " + dir + "/gone.png"},
      {"error_file", "printf 'not a picture' > \"$6\"; exit 4", logo, "not a picture"},
      {"no_output", "exit 0", logo, "the converted logo could not be read - press Update Shape"},
      {"bad_output", "printf DVKI > \"$4\"; exit 0", logo,
       "the converted logo could not be read - press Update Shape"},
      // A crash in a decoder reads as the picture mode's own failure.
      {"crash", "kill -SEGV $$", logo, "this picture could not be read (use PNG, SVG or JPG)"},
      {"crash_svg", "kill -ABRT $$", test::CopyToTemp(kSvg, "logo_fail_svg", "logo.svg"),
       "this SVG could not be read"},
      // Another instance wrote a usable picture meanwhile: it is used.
      {"other_instance", "cp " + dir + "/usable.dvki \"$4\"; exit 3", logo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHelperOverride(test::FakeHelper(std::string("logo_") + c.name, c.helper));
    // Forced, so that a cached picture cannot hide what the helper does.
    const test::JobResult r = RunLogo(c.path, true);
    EXPECT_EQ(r.error, c.error);
    // There is a mesh exactly when there is no error. The last case gets one although its helper
    // exits with 3.
    EXPECT_EQ(bool(r.mesh), c.error.empty());
  }
  EXPECT_TRUE(test::CacheFiles("", ".err").empty());
  // A bad output is removed; the usable one of the last case stays.
  EXPECT_TRUE(FileExists(PictureCacheOf(logo)));
}

// The logo in the plug-in: drawn with its picture on the face.
TEST_F(LogoJobTest, PluginShowsTheLogoWithItsPicture) {
  test::PluginDriver driver;
  if (!driver.Open()) GTEST_SKIP() << "no GL";
  const std::string logo = test::CopyToTemp(kPng, "logo_plugin", "logo.png");
  Dravik plugin(true);
  driver.Init(plugin);
  plugin.SetFloatParameter(kParamShapeSource, 2.0f);
  plugin.SetTextParameter(kParamLogoFile, logo.c_str());
  driver.Frame(plugin);
  // The first frame only starts the job, so the text must already say that the picture is being
  // read.
  EXPECT_EQ(plugin.texts[kParamInfo], "Reading the logo picture...");
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return test::Ready(plugin); }))
      << plugin.texts[kParamInfo];
  // Waited for separately, because a finished job does not yet mean that the renderer has a mesh
  // it can draw.
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return plugin.renderer.DrawableMeshInfo(); }));
  EXPECT_TRUE(plugin.renderer.DrawableMeshInfo()->hasPicture);
  driver.Frame(plugin);
  // More than 2 percent of the frame must be covered, so a few stray pixels do not pass for a
  // logo.
  EXPECT_GT(driver.CoveredPixels("logo_plugin"), driver.kW * driver.kH / 50);

  // Logo Key rebuilds from the cached picture, without the helper.
  NoHelper();
  plugin.SetFloatParameter(kParamLogoKey, 1.0f);
  driver.Frame(plugin);
  // Waits for the job to end, not for success, so a failed rebuild also stops the wait and is then
  // reported with its Info text.
  ASSERT_TRUE(driver.FramesUntil(plugin, [&] { return !plugin.job; }));
  EXPECT_TRUE(test::Ready(plugin)) << plugin.texts[kParamInfo];
  // Called while the driver's GL context still exists; both are locals of this test.
  plugin.DeInitGL();
}

}  // namespace
}  // namespace dvk
