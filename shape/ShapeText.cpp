/*
 * Turns the text into contour rings and hands them to the shape builder; out is emptied first, so
 * a failed layout leaves only its error there.
 */
#include "shape/ShapeText.h"

#include <vector>

#include "core/FontSet.h"
#include "core/TextContours.h"

namespace dvk {

bool BuildBuiltinTextShape(const std::string& text, int fontRow, const ShapeOptions& options,
                           MeshData& out) {
  out = MeshData();
  // A row outside the table, such as -1, becomes row 0.
  if (fontRow < 0 || fontRow >= kNumFonts) fontRow = 0;
  std::vector<Ring> rings;
  std::string error;
  if (!BuildTextContours(kFonts[fontRow].data, kFonts[fontRow].size, kFonts[0].data,
                         kFonts[0].size, text, 0.0f, 0.0f, 0, rings, error)) {
    out.error = error;
    return false;
  }
  return BuildShapeFromPolys(rings, options, out);
}

}  // namespace dvk
