// How the look and frame settings read the plug-in's parameter values. Hosts
// may send any finite float, so every reading is brought into its range first.
#pragma once
#include <cstdint>

namespace dvk {

// A slider or colour component, clamped to its range 0..1.
float UnitParam(const float* params, int32_t index);

// An option index: the value rounded to the nearest integer within lo..hi.
int32_t OptionParam(const float* params, int32_t index, int32_t lo, int32_t hi);

// Colour parameters are display values; lighting works in linear light:
// max(c, 0)^2.2 per component.
float LineariseComponent(float c);

// The colour parameter whose red component is params[index] (green and blue
// follow), each component clamped to 0..1 and linearised.
void LinearColourParam(const float* params, int32_t index, float out[3]);

}  // namespace dvk
