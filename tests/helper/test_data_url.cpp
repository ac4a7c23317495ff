// data: URLs found in an SVG's href attributes and decoded as librsvg reads
// them, and the picture sizes gdk-pixbuf's loaders announce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helper/DataUrl.h"
#include "helper/PictureWatch.h"

namespace dvk {
namespace {

// Each search resumes at the end of the previous find, so the URLs come out in document order and
// none is reported twice. The range from begin to end is half-open, hence the plain subtraction
// for the length.
std::vector<std::string> HrefUrls(const std::string& svg) {
  std::vector<std::string> urls;
  size_t begin = 0, end = 0;
  for (size_t from = 0; FindHrefDataUrl(svg.data(), svg.size(), from, begin, end); from = end)
    urls.push_back(svg.substr(begin, end - begin));
  return urls;
}

// Either quote, spaces around the equals sign, an upper-case scheme and a leading space are
// accepted, and the value is returned exactly as written. A value holding an entity such as &amp;
// is passed over, but the search goes on to the next attribute.
TEST(DataUrl, FoundInHrefAttributesOnly) {
  struct Case {
    std::string svg;
    std::vector<std::string> urls;
  } cases[] = {
      {"<image xlink:href=\"data:image/png;base64,AAAA\"/>", {"data:image/png;base64,AAAA"}},
      {"<image href='data:,x'/><feImage href = \" DATA:a/b,y\"/>", {"data:,x", " DATA:a/b,y"}},
      {"<use href=\"#shape\"/><image href=\"file:///etc/x.png\"/>", {}},
      {"<a title=\"data:,x\" myhref=\"data:,y\"/>", {}},
      {"<image href=\"data:,a&amp;b\"/><image href=\"data:,c\"/>", {"data:,c"}},
      {"<image href=\"data:,unterminated", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(HrefUrls(c.svg), c.urls) << c.svg;
}

TEST(DataUrl, DecodedAsLibrsvgReadsThem) {
  struct Case {
    std::string url;
    bool ok;
    std::string mime, bytes;
  } cases[] = {
      {"data:image/png;base64,aGVsbG8=", true, "image/png", "hello"},
      {"data:IMAGE/PNG;BASE64,aGVs bG8", true, "image/png", "hello"},
      {"data:image/png ; base64,aGVsbG8=", true, "image/png", "hello"},
      {"data:image/svg+xml;charset=utf-8,%3Csvg%3E", true, "image/svg+xml", "<svg>"},
      {"data:;base64,aGk=", true, "", "hi"},
      {"data:text/plain;charset=US-ASCII;base64,aGk=", true, "", "hi"},
      {"data:,a%2", true, "", "a%2"},
      {"data:image/gif,ab#frag", true, "image/gif", "ab"},
      {" data:image/png;base64,aGk=", true, "image/png", "hi"},
      {"data:image/png;base64,a", false, "", ""},
      {"data:image/png;base64,a*==", false, "", ""},
      {"data:image/png", false, "", ""},
      {"image/png;base64,aGk=", false, "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with leftovers, so a success has to overwrite them, even where the
    // expected type is empty.
    std::string mime = "stale";
    std::vector<uint8_t> bytes = {1};
    EXPECT_EQ(DecodeDataUrl(c.url, mime, bytes), c.ok) << c.url;
    // After a failure only the return value is checked; nothing here fixes what the outputs then
    // hold.
    if (!c.ok) continue;
    EXPECT_EQ(mime, c.mime) << c.url;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.url;
  }
}

// A BMP header announcing w x h: the loader reads no pixels to tell.
std::vector<uint8_t> BmpHeader(int32_t w, int32_t h) {
  std::vector<uint8_t> b(54, 0);
  // Stores the low n bytes of v, lowest first: put(18, 20000, 4) writes 20, 4E, 00, 00 in hex.
  const auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, 54 + uint32_t(w) * 3, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return b;
}

TEST(PictureWatch, AnnouncedSizes) {
  const std::vector<uint8_t> bmp = BmpHeader(20000, 15000);
  // 20000 x 15000 is 300,000,000, told from 54 bytes with no pixel data behind them.
  EXPECT_EQ(AnnouncedPixels(bmp.data(), bmp.size(), "image/bmp"), 300000000);
  EXPECT_EQ(AnnouncedPixels(bmp.data(), bmp.size(), ""), 300000000);  // told by its bytes
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"20\"/>";
  EXPECT_EQ(AnnouncedPixels(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(),
                            "image/svg+xml"),
            6000);
  // The bytes are the same good BMP, so the -1 comes from the unknown type alone: a named type is
  // not replaced by a look at the bytes.
  EXPECT_EQ(AnnouncedPixels(bmp.data(), bmp.size(), "image/x-no-such-type"), -1);
  const std::string junk = "no picture at all";
  EXPECT_EQ(AnnouncedPixels(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), ""), -1);
}

// While a watch runs, every loader in the process is held to its budget.
TEST(PictureWatch, RefusesWhatOverdrawsTheBudget) {
  const std::vector<uint8_t> bmp = BmpHeader(1000, 1000);
  PictureWatch watch;
  // Each header announces 1,000,000 pixels, so two leave 500,000 of the budget and the third
  // overdraws it.
  ASSERT_TRUE(StartPictureWatch(watch, 2500000));
  AnnouncedPixels(bmp.data(), bmp.size(), "image/bmp");
  AnnouncedPixels(bmp.data(), bmp.size(), "image/bmp");
  EXPECT_FALSE(watch.refused);
  EXPECT_EQ(watch.pixelsLeft, 500000);
  AnnouncedPixels(bmp.data(), bmp.size(), "image/bmp");
  EXPECT_TRUE(watch.refused);
  StopPictureWatch(watch);
  // A second stop must do no harm: the next watch still has to start.
  StopPictureWatch(watch);
  PictureWatch after;
  // With a budget of 10, a single announcement counted after the stop would set refused.
  ASSERT_TRUE(StartPictureWatch(after, 10));
  StopPictureWatch(after);
  AnnouncedPixels(bmp.data(), bmp.size(), "image/bmp");
  EXPECT_FALSE(after.refused) << "a stopped watch counts nothing";
}

}  // namespace
}  // namespace dvk
