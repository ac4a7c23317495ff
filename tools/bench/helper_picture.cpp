// Picture mode stages: raster decoding with and without the fit to 2048, SVG
// drawing through librsvg, and the unpremultiply of its output.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helper/ImageDecode.h"
#include "helper/SvgRaster.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The pointer is into the string's own storage, so it holds only while that string lives
// unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void BM_DecodeLogoPng512(benchmark::State& state) {
  const std::string png = Slurp("/usr/share/icons/Adwaita/512x512/places/folder-pictures.png");
  for (auto _ : state) {
    dvk::RGBAImage img;
    benchmark::DoNotOptimize(dvk::DecodeLogoImage(Bytes(png), png.size(), img));
  }
}
BENCHMARK(BM_DecodeLogoPng512)->Unit(benchmark::kMillisecond);

// A 4096 x 1024 picture encoded as BMP (no compression to build), fitted to
// 2048 x 512 with the sRGB filter (logos) or the linear one (textures).
std::string WideBmp() {
  // Four bytes per pixel make rows of 16384 bytes, already a multiple of four, so BMP's row
  // padding is not needed. The whole file has 54 + 16777216 bytes.
  const int w = 4096, h = 1024;
  const uint32_t rowBytes = w * 4, size = 54 + rowBytes * h;
  std::string b(size, '\0');
  // BMP stores numbers with the low byte first: 4096 is written as 00 10 00 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // The pixels start after the 14-byte file header and the 40-byte info header. Header fields not
  // set here stay zero, which for the compression field means plain pixels.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 32;
  // The multiplication comes before the shift, and the cast keeps the low 8 bits: i = 54 gives
  // 1674 >> 3 = 209, i = 55 gives 213. The largest product stays below 2^32.
  for (uint32_t i = 54; i < size; ++i) b[i] = char(i * 31 >> 3);
  return b;
}

void BM_DecodeAndFitWide(benchmark::State& state) {
  const std::string bmp = WideBmp();
  for (auto _ : state) {
    dvk::RGBAImage img;
    // Argument 1 takes the logo decoder and 0 the texture decoder, both on the same bytes, so the
    // two results compare directly.
    const bool ok = state.range(0) ? dvk::DecodeLogoImage(Bytes(bmp), bmp.size(), img)
                                   : dvk::DecodeImage(Bytes(bmp), bmp.size(), img);
    benchmark::DoNotOptimize(ok);
  }
  state.SetLabel(state.range(0) ? "logo (sRGB, alpha-weighted)" : "texture (linear)");
}
BENCHMARK(BM_DecodeAndFitWide)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RasterizeSvgIcon(benchmark::State& state) {
  const std::string svg = Slurp("/usr/share/icons/Adwaita/scalable/places/user-home-symbolic.svg");
  for (auto _ : state) {
    dvk::RGBAImage img;
    std::string error;
    benchmark::DoNotOptimize(dvk::RasterizeSvg(Bytes(svg), svg.size(), img, error));
  }
}
BENCHMARK(BM_RasterizeSvgIcon)->Unit(benchmark::kMillisecond);

void BM_Unpremultiply2048(benchmark::State& state) {
  std::vector<uint8_t> px(size_t(2048) * 2048 * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 13);
  for (auto _ : state) {
    // The count is in pixels, not bytes: 16777216 bytes are 4194304 pixels.
    dvk::UnpremultiplyBgra(px.data(), px.size() / 4);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_Unpremultiply2048)->Unit(benchmark::kMillisecond);

}  // namespace
