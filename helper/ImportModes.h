// The conversion modes of the import helper. Each returns the exit status and
// reports a failure through Fail.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MeshData.h"
#include "helper/CommandLine.h"

namespace dvk {

int TextMode(const ImportArgs& a);     // --font: text outlines into a contour file
int PictureMode(const ImportArgs& a);  // --logo: picture into a picture cache file
int ModelMode(const ImportArgs& a);    // --in: model into a mesh cache file

// The contour file of text mode: ring count, then per ring its point count and
// points as little-endian (x, y) doubles.
std::vector<uint8_t> SerializeContours(const std::vector<Ring>& rings);

}  // namespace dvk
