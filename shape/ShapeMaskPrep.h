// Preparing a coverage mask and its traced rings for the shape builder:
// the level byte, softening of hard-edged masks, and outline smoothing that
// keeps corners.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/MeshData.h"
#include "shape/ShapeBuilder.h"

namespace dvk {

// threshold * 255 rounded half away from zero, clamped to 1..254 (NaN gives 1).
int32_t MaskLevelByte(float threshold);

// True when the mask has more than 16 inside/outside crossings and fewer
// than a third as many soft (13..242) pixels: a picture without anti-aliasing.
bool IsHardEdged(const uint8_t* mask, int32_t width, int32_t height, int32_t level);

// Separable Gaussian blur of mask into blurred (width * height bytes);
// smoothing 0..1 sets sigma from 0.75 to 2.25 pixels. Edges are clamped.
void BlurMask(const uint8_t* mask, int32_t width, int32_t height, float smoothing,
              std::vector<uint8_t>& blurred);

// Smooths a ring in place with passes of Taubin smoothing (shrink, then
// inflate) while points turning by more than 50 degrees stay put and no
// point moves farther than maxShift from where it started. Rings of fewer
// than 8 points and passes <= 0 leave the ring unchanged.
void SmoothRingKeepCorners(Ring& ring, int32_t passes, double maxShift);

// Whether a traced ring (pixel units) may reach minArea once mapped to shape
// units (sx and sy: one pixel's width and height there; aspect: the frame's
// width, 1 high) and snapped to the extrusion's integer grid. Only rings of
// fewer than 8 points are judged, and dropped when they surely stay below:
// neither smoothing nor simplification touches them, so their area is known
// up to the snapping. A 1-px checkerboard traces millions of such specks,
// all of which the nesting would drop.
std::function<bool(const Ring&)> TracedRingFilter(double sx, double sy, double aspect,
                                                  double minArea);

// The mask path up to the outline: blur of hard edges, tracing at the level,
// mapping to shape units (crop as BuildShapeFromMask), smoothing,
// simplification, nesting and the point budget. px receives the size of one
// mask pixel in shape units. The arguments must already be valid.
std::vector<Poly> MaskToPolys(const uint8_t* mask, int32_t width, int32_t height, float aspect,
                              const ShapeOptions& options, const float* crop, double& px);

}  // namespace dvk
