#include "helper/SvgRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "helper/DataUrl.h"
#include "helper/Fail.h"
#include "helper/ImageDecode.h"
#include "helper/PictureWatch.h"
#include "helper/SvgTextCheck.h"

namespace dvk {

namespace {

constexpr double kSvgDpi = 96.0;
constexpr double kMaxSvgSide = 10000000.0;

bool Fail(RGBAImage& out, std::string& error, const char* message) {
  out = RGBAImage();
  error = message;
  return false;
}

bool UsableSide(double v) { return std::isfinite(v) && v > 0.0 && v <= kMaxSvgSide; }

bool HasInk(const RsvgRectangle& r) {
  return std::isfinite(r.width) && std::isfinite(r.height) && r.width > 0.0 && r.height > 0.0;
}

// Whether a data: URL in an href attribute holds a raster picture of more than
// limit pixels, measured from its header by the loader librsvg would use. SVG
// documents are left to the watch: they cost nothing before they are drawn,
// and one that a <use> names is never drawn whole.
bool HoldsPictureOver(const uint8_t* bytes, size_t size, int64_t limit) {
  const char* text = reinterpret_cast<const char*>(bytes);
  std::string mime;
  std::vector<uint8_t> picture;
  size_t begin = 0, end = 0;
  for (size_t from = 0; FindHrefDataUrl(text, size, from, begin, end); from = end) {
    if (DecodeDataUrl(std::string(text + begin, end - begin), mime, picture) &&
        mime != "image/svg+xml" && AnnouncedPixels(picture.data(), picture.size(), mime) > limit)
      return true;
  }
  return false;
}

// Owns the library objects of one drawing.
struct SvgSession {
  PictureWatch pictures;
  RsvgHandle* handle = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~SvgSession() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (handle) g_object_unref(handle);
    StopPictureWatch(pictures);
  }
};

bool Draw(SvgSession& s, const uint8_t* bytes, size_t size, RGBAImage& out, std::string& error) {
  // The pictures of one SVG share the budget of one picture given directly:
  // librsvg keeps each decoded until the drawing ends.
  if (!StartPictureWatch(s.pictures, kMaxDecodedPixels))
    return Fail(out, error, kSvgNotDrawnText);
  GError* gerr = nullptr;
  s.handle = rsvg_handle_new_from_data(bytes, size, &gerr);
  if (gerr) g_error_free(gerr);
  if (!s.handle) return Fail(out, error, "this SVG could not be read");
  rsvg_handle_set_dpi(s.handle, kSvgDpi);

  // The document's own size in pixels, else its viewBox, else (neither given)
  // the bounds of its drawing, which is then what gets drawn.
  double w = 0.0, h = 0.0;
  bool fitInk = false;
  RsvgRectangle ink = {0, 0, 0, 0}, logical = {0, 0, 0, 0};
  gboolean hasViewBox = FALSE;
  RsvgRectangle viewBox = {0, 0, 0, 0};
  rsvg_handle_get_intrinsic_dimensions(s.handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                       &viewBox);
  if (rsvg_handle_get_intrinsic_size_in_pixels(s.handle, &w, &h)) {
    // width and height in absolute units
  } else if (hasViewBox) {
    w = viewBox.width;
    h = viewBox.height;
  } else {
    fitInk = true;
    if (rsvg_handle_get_geometry_for_element(s.handle, nullptr, &ink, &logical, &gerr)) {
      w = ink.width;
      h = ink.height;
    }
    if (gerr) g_clear_error(&gerr);
  }
  if (s.pictures.refused) return Fail(out, error, kPictureTooBigText);
  if (!UsableSide(w) || !UsableSide(h)) return Fail(out, error, "this SVG is empty or damaged");
  if (!fitInk) {
    const RsvgRectangle doc = {0, 0, w, h};
    const bool ok = rsvg_handle_get_geometry_for_layer(s.handle, nullptr, &doc, &ink, &logical, &gerr);
    if (gerr) g_clear_error(&gerr);
    // Measuring draws, so the pictures are loaded (or refused) by now.
    if (s.pictures.refused) return Fail(out, error, kPictureTooBigText);
    if (!ok) return Fail(out, error, "this SVG is empty or damaged");
  }
  if (!HasInk(ink)) return Fail(out, error, "this SVG is empty or damaged");

  const float scale = float(kMaxPictureSide) / float(w > h ? w : h);
  const long pw = std::lround(float(w) * scale), ph = std::lround(float(h) * scale);
  const int width = int(pw < 1 ? 1 : pw), height = int(ph < 1 ? 1 : ph);

  s.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS)
    return Fail(out, error, kSvgNotDrawnText);
  s.cr = cairo_create(s.surface);
  if (cairo_status(s.cr) != CAIRO_STATUS_SUCCESS) return Fail(out, error, kSvgNotDrawnText);
  const RsvgRectangle viewport = {0, 0, double(width), double(height)};
  const bool drawn = fitInk ? rsvg_handle_render_element(s.handle, s.cr, nullptr, &viewport, &gerr)
                            : rsvg_handle_render_document(s.handle, s.cr, &viewport, &gerr);
  if (gerr) g_clear_error(&gerr);
  if (s.pictures.refused) return Fail(out, error, kPictureTooBigText);
  if (!drawn) return Fail(out, error, kSvgNotDrawnText);
  cairo_surface_flush(s.surface);

  const int stride = cairo_image_surface_get_stride(s.surface);
  const uint8_t* src = cairo_image_surface_get_data(s.surface);
  if (!src) return Fail(out, error, kSvgNotDrawnText);
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    std::memcpy(out.pixels.data() + size_t(y) * width * 4, src + size_t(y) * stride,
                size_t(width) * 4);
  UnpremultiplyBgra(out.pixels.data(), size_t(width) * height);
  return true;
}

}  // namespace

void UnpremultiplyBgra(uint8_t* p, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i, p += 4) {
    const uint32_t a = p[3];
    uint8_t rgb[3] = {p[2], p[1], p[0]};
    if (a != 0 && a != 255) {
      for (uint8_t& c : rgb) {
        const uint32_t v = (uint32_t(c) * 255 + a / 2) / a;
        c = uint8_t(v > 255 ? 255 : v);
      }
    }
    if (a == 0) rgb[0] = rgb[1] = rgb[2] = 0;
    p[0] = rgb[0];
    p[1] = rgb[1];
    p[2] = rgb[2];
  }
}

bool RasterizeSvg(const uint8_t* bytes, size_t size, RGBAImage& out, std::string& error) {
  out = RGBAImage();
  // Refused from its header, a picture costs no decoding at all. The watch
  // counts every picture librsvg decodes, also those the scan cannot see
  // (inside other pictures, behind entities).
  if (HoldsPictureOver(bytes, size, kMaxDecodedPixels)) return Fail(out, error, kPictureTooBigText);
  // Text librsvg cannot lay out makes it panic.
  if (!SvgTextFits(bytes, size)) return Fail(out, error, kSvgNotDrawnText);
  SvgSession s;
  // A panic that still comes ends the run here, before the session's
  // destructor hands the half-unwound handle back to librsvg.
  return ContainForeign(kStatusPicture, kSvgNotDrawnText,
                        [&] { return Draw(s, bytes, size, out, error); });
}

}  // namespace dvk
