// A line of text in one of the built-in fonts made into a drawable shape:
// the outline layout and the shape builder in one call, for the tools,
// benchmarks and tests that need a text mesh without the plug-in.
#pragma once
#include <string>

#include "core/MeshData.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

// Lays out text in built-in font row fontRow (row 0 fills missing glyphs),
// centred, without extra spacing, and builds the shape with options.
// On failure returns false with out.error set to the layout's or the
// builder's reason.
bool BuildBuiltinTextShape(const std::string& text, int fontRow, const ShapeOptions& options,
                           MeshData& out);

}  // namespace dvk
