// The shape builder's entry points: an 8-bit coverage mask or a set of
// outline rings to a bevel-ready extruded mesh with its signed distance field.
// Both run on worker threads and touch no GL state.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MeshData.h"

namespace dvk {

// Filled by the caller, read only. The defaults are the text job's settings.
struct ShapeOptions {
  float threshold = 0.5f;   // mask: level 0..1 at which a pixel is inside
  float smoothing = 0.2f;   // mask: 0..1, blur of hard edges and outline smoothing passes
  float depth = 1.0f;       // extrusion depth
  float bevelWidth = -1.0f; // shape units; 0 or less: chosen from the distance field
  float minAreaPx = 6.0f;   // mask: rings smaller than this many square pixels go
  // Budget of outline points: a mask meets it by coarser simplification,
  // rings beyond it are refused.
  int32_t maxPoints = 400000;
  int32_t maxTriangles = 2000000;  // budget of the finished mesh
  // Checked between stages and in the long loops; once set the build gives
  // up with "cancelled". Null: never.
  const std::atomic<bool>* cancel = nullptr;
};

// Reasons of a build that stopped early.
extern const char* const kShapeCancelled;       // "cancelled"
extern const char* const kShapeTooManyPoints;   // "shape is too detailed (too many outline points)"
extern const char* const kShapeTooManyTriangles;  // "shape is too detailed (too many triangles)"
// Note of a build that succeeded but left part of the outline out.
extern const char* const kShapePartlyFilled;  // "part of the outline could not be filled"

// mask is width x height bytes, row 0 at the top, 255 fully covered; it is
// not modified. aspect is the width / height of the full frame in shape units
// (the frame is 1 unit high, centred on the origin, y up). crop, when not
// null, is left, top, right, bottom as fractions of the full frame (top
// measured downward) saying which part the mask covers; an invalid crop
// counts as the full frame.
// Resets out first. Returns true with out complete (mesh, distance field,
// bounds, hash); false with out.error "bad mask" (aspect outside 0.01..100
// exclusive, width or height outside 2..8192, mask null), "shape options are
// not finite numbers", "empty shape" (nothing inside survives), "no
// triangles", or one of the reasons above. On success out.error is empty, or
// a note when part of the outline could not be built ("part of the outline
// could not be filled").
bool BuildShapeFromMask(const uint8_t* mask, int32_t width, int32_t height, float aspect,
                        const ShapeOptions& options, MeshData& out, const float* crop = nullptr);

// rings may overlap and run either way; they are united by the non-zero rule
// and keep their own units. Resets out first. Returns false with out.error
// "shape options are not finite numbers", "empty shape" (the union is
// empty), "degenerate shape" (no extent), "no triangles", or one of the
// reasons above (more points than options.maxPoints are refused before any
// work); on success out.error is empty or a note as for BuildShapeFromMask.
bool BuildShapeFromPolys(const std::vector<std::vector<V2>>& rings, const ShapeOptions& options,
                         MeshData& out);

}  // namespace dvk
