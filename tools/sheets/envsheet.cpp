// Writes one PNG sheet of every environment: for each, the sharp level 0 and
// the roughest prefiltered level, tone-mapped as the background pass does.
// usage: envsheet [out.png] [hdri folder] [level of the right tile, default the roughest]
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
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

#include "render/EnvironmentGL.h"
#include "render/Renderer.h"
#include "render/SharedGL.h"
#include "tools/common/EglContext.h"
#include "tools/common/PngIO.h"

namespace {

using namespace dvk;

// A cell is two tiles and a gap, 2 * 256 + 4 = 516 pixels wide, so three columns and four pads
// make a sheet 3 * 516 + 4 * 8 = 1580 wide.
constexpr int kTileW = 256, kTileH = 128, kGap = 4, kLabelH = 20, kPad = 8, kCols = 3;

struct Level {
  int width = 0, height = 0;
  std::vector<float> rgba;  // bottom row first
};

// Needs a current GL context. The driver supplies the size, so the vector matches the level
// exactly; texture 0 is left bound afterwards.
Level ReadLevel(uint32_t tex, int level) {
  Level l;
  glBindTexture(GL_TEXTURE_2D, tex);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
  l.rgba.resize(size_t(l.width) * l.height * 4);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, l.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return l;
}

// Bilinear, repeating across and clamped at the poles, like the texture's sampler.
void Sample(const Level& l, float u, float v, float out[3]) {
  // Texel centres lie at half steps, hence the 0.5. With width 4, u = 0 gives x = -0.5 and mixes
  // columns 3 and 0 equally; y is clamped instead, so nothing blends across a pole.
  const float x = u * l.width - 0.5f, y = std::clamp(v * l.height - 0.5f, 0.0f, float(l.height - 1));
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  for (int c = 0; c < 3; ++c) out[c] = 0;
  for (int k = 0; k < 4; ++k) {
    // In C++ -1 % 4 is -1, so the width is added and the remainder taken again to reach column 3.
    const int xi = ((x0 + (k & 1)) % l.width + l.width) % l.width;
    // On the last row y0 + 1 lies outside the level; its weight is 0 there, but the index must
    // still be valid.
    const int yi = std::min(y0 + (k >> 1), l.height - 1);
    const float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
    for (int c = 0; c < 3; ++c) out[c] += w * l.rgba[(size_t(yi) * l.width + xi) * 4 + c];
  }
}

struct Sheet {
  int width, height;
  std::vector<unsigned char> rgba;
  void Put(int x, int y, const unsigned char c[3]) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
  }
};

void DrawTile(Sheet& sheet, int ox, int oy, const Level& l) {
  for (int ty = 0; ty < kTileH; ++ty)
    for (int tx = 0; tx < kTileW; ++tx) {
      float c[3];
      // Samples at pixel centres. Sheet rows run down and level rows run up, so v is flipped: ty =
      // 0 gives v = 0.996, near the top.
      Sample(l, (tx + 0.5f) / kTileW, 1 - (ty + 0.5f) / kTileH, c);
      unsigned char px[3];
      for (int k = 0; k < 3; ++k) {
        // Maps 0 to infinity into 0 to 1; negatives become 0 so that pow gets a valid base. An
        // input of 1 gives t = 0.5 and a byte of 186.
        const float t = std::max(c[k], 0.0f) / (1 + std::max(c[k], 0.0f));
        px[k] = static_cast<unsigned char>(std::lround(std::pow(t, 1 / 2.2f) * 255));
      }
      sheet.Put(ox + tx, oy + ty, px);
    }
}

void DrawText(Sheet& sheet, int ox, int oy, const std::string& text) {
  static char buffer[64000];
  // A quad takes 4 vertices of 16 bytes, so the buffer holds 1000 quads and the library stops
  // adding when it is full.
  const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof buffer);
  const unsigned char white[3] = {230, 230, 230};
  const float* v = reinterpret_cast<const float*>(buffer);  // 4 vertices of x, y, z, colour per quad
  for (int q = 0; q < quads; ++q, v += 16) {
    // Vertices 0 and 2 are opposite corners of the quad; doubling them draws the font at twice its
    // size.
    const int x0 = int(v[0]) * 2, y0 = int(v[1]) * 2, x1 = int(v[8]) * 2, y1 = int(v[9]) * 2;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sheet.Put(ox + x, oy + y, white);
  }
}

}  // namespace

// Returns 1 when setup or writing fails and 2 when the sheet was written but some environment did
// not load; a write failure replaces the 2.
int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "envsheet.png";
  const std::string hdriDir = argc > 2 ? argv[2] : std::string(DVK_SOURCE_DIR) + "/third_party/hdri";
  const int rightLevel = argc > 3 ? std::atoi(argv[3]) : 99;
  EglContext ctx;
  std::string err;
  if (!CreateEglContext(ctx, 64, 64, err)) {
    std::fprintf(stderr, "envsheet: %s\n", err.c_str());
    return 1;
  }
  int status = 0;
  {
    // The inner block ends the renderer's life before DestroyEglContext, while its GL context
    // still exists.
    Renderer renderer;
    if (!renderer.InitGL()) {
      std::fprintf(stderr, "envsheet: shader setup failed\n");
      return 1;
    }
    SharedGL& s = *renderer.shared;
    EnvOps ops = GlEnvOps(s);
    // Load in place from the given folder rather than on the quick pool.
    ops.startLoad = [&](int row) {
      auto load = std::make_shared<HdriLoad>();
      RunHdriLoad(*load, hdriDir, kHdris[row].file);
      return load;
    };
    const int cellW = 2 * kTileW + kGap, cellH = kLabelH + kTileH;
    // Rounds up, so a part-filled last row still gets space: ten environments would need (10 + 2)
    // / 3 = 4 rows.
    const int rows = (kEnvCount + kCols - 1) / kCols;
    Sheet sheet{kCols * cellW + (kCols + 1) * kPad, rows * cellH + (rows + 1) * kPad, {}};
    sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 0);
    for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
    for (int index = 0; index < kEnvCount; ++index) {
      EnvChoice ch;
      // The selection can answer with another index than the one asked for, so it is asked up to
      // 16 times and the loop stops at the first match.
      for (int frame = 0; frame < 16; ++frame) {
        ch = SelectEnvironment(s.env, index, ops);
        if (ch.index == index) break;
      }
      const int ox = kPad + (index % kCols) * (cellW + kPad), oy = kPad + (index / kCols) * (cellH + kPad);
      std::string label = std::to_string(index) + " " + EnvName(index);
      // The tiles below then show whichever environment was selected instead, so the label has to
      // say so.
      if (ch.index != index) {
        label += " (not loaded)";
        status = 2;
      }
      DrawText(sheet, ox, oy + 3, label);
      DrawTile(sheet, ox, oy + kLabelH, ReadLevel(ch.texture, 0));
      // The cap at maxLod turns the default of 99 into the roughest level.
      DrawTile(sheet, ox + kTileW + kGap, oy + kLabelH, ReadLevel(ch.texture, std::min(int(ch.maxLod), rightLevel)));
    }
    if (!WritePng(out, sheet.width, sheet.height, sheet.rgba.data())) {
      std::fprintf(stderr, "envsheet: cannot write %s\n", out.c_str());
      status = 1;
    } else {
      std::printf("%s\n", out.c_str());
    }
    renderer.DeInitGL();
  }
  DestroyEglContext(ctx);
  return status;
}
