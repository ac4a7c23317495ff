// shape2obj: builds a shape from text or a mask picture and writes it as an
// OBJ file, with optional pictures of its distance field and of the mesh.
// usage: shape2obj --text STRING (a \n in it breaks the line) [--font ROW | --font-file PATH] --obj OUT.obj [--sdf OUT.png]
//        shape2obj --mask PICTURE.png [--level L] --obj OUT.obj [--sdf OUT.png]
//        (--mask @logo uses the generated 1920 x 1080 test logo)
//        either form also takes [--view OUT.png] [--wire] [--smooth S]
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/ShapeBuilder.h"
#include "tools/bench/shape_logo_mask.h"
#include "tools/common/PngIO.h"
#include "tools/shape2obj/MeshView.h"

namespace {

struct Args {
  std::string text, fontFile, mask, obj, sdf, view;
  int fontRow = 0;
  float level = 0.5f;
  float smooth = -1.0f;
  bool haveText = false, wire = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: shape2obj --text STRING [--font ROW | --font-file PATH] --obj OUT.obj "
               "[--sdf OUT.png]\n"
               "       shape2obj --mask PICTURE.png [--level L] --obj OUT.obj [--sdf OUT.png]\n"
               "       options for both: [--view OUT.png] [--wire] [--smooth S]\n");
}

// A backslash and n in a --text argument is a line break, so several lines fit one argument.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The whole of text as a finite number; anything else (nan, inf, "1x",
// an empty string) is refused with a message.
bool ParseFloat(const std::string& key, const char* text, float& value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) ||
      !std::isfinite(float(v))) {
    std::fprintf(stderr, "shape2obj: %s needs a finite number, not '%s'\n", key.c_str(), text);
    return false;
  }
  value = float(v);
  return true;
}

bool ParseInt(const std::string& key, const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) {
    std::fprintf(stderr, "shape2obj: %s needs a whole number, not '%s'\n", key.c_str(), text);
    return false;
  }
  value = int(v);
  return true;
}

bool ParseArgs(int argc, char** argv, Args& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    const bool hasValue = i + 1 < argc;
    if (k == "--wire") {
      a.wire = true;
    } else if (!hasValue) {
      return false;
    } else if (k == "--text") {
      a.text = Unescape(argv[++i]);
      a.haveText = true;
    } else if (k == "--font") {
      if (!ParseInt(k, argv[++i], a.fontRow)) return false;
    } else if (k == "--font-file") {
      a.fontFile = argv[++i];
    } else if (k == "--mask") {
      a.mask = argv[++i];
    } else if (k == "--level") {
      if (!ParseFloat(k, argv[++i], a.level)) return false;
    } else if (k == "--smooth") {
      if (!ParseFloat(k, argv[++i], a.smooth)) return false;
    } else if (k == "--obj") {
      a.obj = argv[++i];
    } else if (k == "--sdf") {
      a.sdf = argv[++i];
    } else if (k == "--view") {
      a.view = argv[++i];
    } else {
      return false;
    }
  }
  return a.haveText != !a.mask.empty() && !a.obj.empty() && a.fontRow >= 0 &&
         a.fontRow < dvk::kNumFonts;
}

bool BuildFromText(const Args& a, dvk::MeshData& mesh) {
  std::vector<uint8_t> file;
  const uint8_t* data = dvk::kFonts[a.fontRow].data;
  uint64_t size = dvk::kFonts[a.fontRow].size;
  if (!a.fontFile.empty()) {
    std::ifstream in(a.fontFile, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    data = file.data();
    size = file.size();
  }
  std::vector<dvk::Ring> rings;
  std::string error;
  if (!dvk::BuildTextContours(data, size, dvk::kFonts[0].data, dvk::kFonts[0].size, a.text, 0.0f,
                              0.0f, 0, rings, error)) {
    mesh.error = error;
    return false;
  }
  dvk::ShapeOptions options;
  if (a.smooth >= 0.0f) options.smoothing = a.smooth;
  return dvk::BuildShapeFromPolys(rings, options, mesh);
}

// Transparent pictures by alpha; opaque ones by darkness (dark ink inside).
bool BuildFromMask(const Args& a, dvk::MeshData& mesh) {
  int w = 0, h = 0;
  std::vector<uint8_t> mask;
  if (a.mask == "@logo") {
    w = 1920;
    h = 1080;
    mask = dvk::bench::LogoMask(w, h);
  } else {
    std::vector<unsigned char> rgba;
    if (!dvk::ReadPng(a.mask, w, h, rgba)) {
      mesh.error = "picture cannot be read";
      return false;
    }
    bool opaque = true;
    for (size_t i = 3; i < rgba.size(); i += 4) opaque = opaque && rgba[i] == 255;
    mask.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < mask.size(); ++i) {
      const unsigned char* p = &rgba[i * 4];
      const double luma = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      mask[i] = opaque ? uint8_t(std::lround(255.0 - luma)) : p[3];
    }
  }
  dvk::ShapeOptions options;
  options.threshold = a.level;
  options.smoothing = a.smooth >= 0.0f ? a.smooth : 0.5f;
  return dvk::BuildShapeFromMask(mask.data(), w, h, float(w) / float(h), options, mesh);
}

bool WriteObj(const std::string& path, const dvk::MeshData& mesh) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "# shape2obj: %zu vertices, %zu triangles\n", mesh.vertices.size(),
               mesh.indices.size() / 3);
  // Seventeen significant digits read back to the float's exact value, as a
  // float or as a double, so the file holds the same triangles as the mesh.
  // Nine give the float back only to a float reader: a double reader gets
  // points up to half a float step off, which flips thin cap triangles.
  for (const dvk::Vertex& v : mesh.vertices) {
    std::fprintf(f, "v %.17g %.17g %.17g\n", v.pos[0], v.pos[1], v.pos[2]);
  }
  for (const dvk::Vertex& v : mesh.vertices) std::fprintf(f, "vn %.9g %.9g %.9g\n", v.nrm[0], v.nrm[1], v.nrm[2]);
  for (const dvk::Vertex& v : mesh.vertices) std::fprintf(f, "vt %.9g %.9g\n", v.uv[0], v.uv[1]);
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = mesh.indices[t] + 1, b = mesh.indices[t + 1] + 1, c = mesh.indices[t + 2] + 1;
    std::fprintf(f, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
  }
  return std::fclose(f) == 0;
}

float HalfToFloat(uint16_t h) {
  const int sign = h >> 15, exp = (h >> 10) & 31, frac = h & 1023;
  float v = exp == 0 ? std::ldexp(float(frac), -24)
                     : exp == 31 ? INFINITY : std::ldexp(float(frac | 1024), exp - 25);
  return sign ? -v : v;
}

// Grey by distance (white inside), the outline in red; row 0 of the picture at the top.
bool WriteSdfPng(const std::string& path, const dvk::MeshData& mesh) {
  const int w = mesh.sdfWidth, h = mesh.sdfHeight;
  if (!mesh.hasSdf || w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  const float range = mesh.sdfRange > 0 ? mesh.sdfRange : 1.0f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float d = HalfToFloat(mesh.sdf[size_t(h - 1 - y) * size_t(w) + size_t(x)]) / range;
      uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      const uint8_t g = uint8_t(std::lround(127.5f + 127.5f * std::fmax(-1.0f, std::fmin(1.0f, d))));
      const bool contour = std::fabs(d) < 0.03f;
      p[0] = contour ? 255 : g;
      p[1] = contour ? 40 : g;
      p[2] = contour ? 40 : g;
      p[3] = 255;
    }
  }
  return dvk::WritePng(path, w, h, rgba.data());
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    Usage();
    return 2;
  }
  dvk::MeshData mesh;
  const bool ok = args.haveText ? BuildFromText(args, mesh) : BuildFromMask(args, mesh);
  if (!ok) {
    std::fprintf(stderr, "shape2obj: %s\n", mesh.error.c_str());
    return 1;
  }
  if (!mesh.error.empty()) std::fprintf(stderr, "shape2obj: note: %s\n", mesh.error.c_str());
  if (!WriteObj(args.obj, mesh)) {
    std::fprintf(stderr, "shape2obj: cannot write %s\n", args.obj.c_str());
    return 1;
  }
  if (!args.sdf.empty() && !WriteSdfPng(args.sdf, mesh)) {
    std::fprintf(stderr, "shape2obj: cannot write %s\n", args.sdf.c_str());
    return 1;
  }
  if (!args.view.empty()) {
    const int vw = 1280, vh = 720;
    const std::vector<uint8_t> view = dvk::RenderMeshView(mesh, vw, vh, 0.6f, args.wire);
    if (!dvk::WritePng(args.view, vw, vh, view.data())) {
      std::fprintf(stderr, "shape2obj: cannot write %s\n", args.view.c_str());
      return 1;
    }
  }
  std::printf("vertices %zu triangles %zu levels %d bevel %.6g\n", mesh.vertices.size(),
              mesh.indices.size() / 3, mesh.bevelSteps, double(mesh.sdfRange));
  return 0;
}
