// Lays pictures out in a labelled grid, each over a dark checkerboard so that
// transparent parts show. Pictures are premultiplied RGBA, as the plug-in
// writes them; all should have the size of the first.
// usage: contactsheet OUT.png COLUMNS LABEL PICTURE [LABEL PICTURE]...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_EASY_FONT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#include "tools/common/PngIO.h"

namespace {

// In pixels: the space around and between cells, and the band above each picture that holds its
// label.
constexpr int kGap = 6, kLabelH = 18;

// An opaque canvas. At does no bounds check, so drawing goes through Put, which drops pixels
// outside the sheet and overwrites without blending.
struct Sheet {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  unsigned char* At(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
  void Put(int x, int y, const unsigned char c[3]) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = At(x, y);
    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
  }
};

// Each quad is an axis-aligned box, filled from its first corner (v[0], v[1]) to the opposite one,
// its third vertex (v[8], v[9]). A vertex takes 16 bytes, hence 16 floats per quad and room for
// 1000 quads in the buffer. Text is clipped at the sheet's edge, not at the cell's.
void DrawText(Sheet& sheet, int ox, int oy, const std::string& text) {
  static char buffer[64000];
  const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
  const unsigned char white[3] = {230, 230, 230};
  const float* v = reinterpret_cast<const float*>(buffer);  // 4 vertices of x, y, z, colour per quad
  for (int q = 0; q < quads; ++q, v += 16) {
    for (int y = int(v[1]); y < int(v[9]); ++y)
      for (int x = int(v[0]); x < int(v[8]); ++x) sheet.Put(ox + x, oy + y, white);
  }
}

// The picture over a checkerboard of two dark greys: o + bg (1 - o.a).
void DrawTile(Sheet& sheet, int ox, int oy, int w, int h, const std::vector<unsigned char>& pic) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &pic[(size_t(y) * w + x) * 4];
      const int bg = ((x / 10 + y / 10) & 1) ? 48 : 32;
      unsigned char c[3];
      // The colour already carries its alpha, so just the background is scaled: 100 at alpha 128
      // over 48 gives 100 + 23 = 123. The cap at 255 matters for pixels whose colour exceeds their
      // alpha.
      for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(std::min(255, p[k] + bg * (255 - p[3]) / 255));
      sheet.Put(ox + x, oy + y, c);
    }
}

}  // namespace

int main(int argc, char** argv) {
  // Labels and pictures come in pairs from argv[3] on, so pair i is argv[3 + 2 * i] and argv[4 + 2
  // * i].
  if (argc < 5 || (argc - 3) % 2 != 0) {
    std::fprintf(stderr, "usage: contactsheet OUT.png COLUMNS LABEL PICTURE [LABEL PICTURE]...\n");
    return 2;
  }
  const std::string out = argv[1];
  // atoi gives 0 for text that is no number, which becomes one column and keeps the divisions by
  // cols valid.
  const int cols = std::max(1, std::atoi(argv[2]));
  const int count = (argc - 3) / 2;
  int tileW = 0, tileH = 0;
  std::vector<std::vector<unsigned char>> pics(count);
  std::vector<bool> ok(count, false);
  for (int i = 0; i < count; ++i) {
    int w = 0, h = 0;
    if (!dvk::ReadPng(argv[4 + 2 * i], w, h, pics[i])) {
      std::fprintf(stderr, "contactsheet: cannot read %s\n", argv[4 + 2 * i]);
      continue;
    }
    // The first picture that can be read sets the cell size. One that fails or differs in size
    // keeps its place and label but leaves its cell blank, as DrawTile indexes pixels by the
    // common size.
    if (tileW == 0) tileW = w, tileH = h;
    ok[i] = w == tileW && h == tileH;
    if (!ok[i]) std::fprintf(stderr, "contactsheet: %s has another size\n", argv[4 + 2 * i]);
  }
  if (tileW == 0) return 1;

  // Rounded up so that a part-filled last row counts: 5 pictures in 2 columns need 3 rows.
  const int rows = (count + cols - 1) / cols;
  Sheet sheet;
  // Each cell brings one gap and the last term closes the far edge: 3 columns of 100 pixels give 3
  // * 106 + 6 = 324.
  sheet.width = cols * (tileW + kGap) + kGap;
  sheet.height = rows * (tileH + kLabelH + kGap) + kGap;
  sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 0);
  for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
  for (int i = 0; i < count; ++i) {
    const int ox = kGap + (i % cols) * (tileW + kGap), oy = kGap + (i / cols) * (tileH + kLabelH + kGap);
    DrawText(sheet, ox, oy + 4, argv[3 + 2 * i]);
    if (ok[i]) DrawTile(sheet, ox, oy + kLabelH, tileW, tileH, pics[i]);
  }
  if (!dvk::WritePng(out, sheet.width, sheet.height, sheet.rgba.data())) {
    std::fprintf(stderr, "contactsheet: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
