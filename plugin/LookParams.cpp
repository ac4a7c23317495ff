/*
 * Reads single values from the parameter array and forces them into range, with NaN handled apart
 * because std::clamp would let it through; colours are then raised to a power.
 */
#include "plugin/LookParams.h"

#include <algorithm>
#include <cmath>

namespace dvk {

float UnitParam(const float* params, int32_t index) {
  const float v = params[index];
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

int32_t OptionParam(const float* params, int32_t index, int32_t lo, int32_t hi) {
  const float v = params[index];
  // Zero may lie outside the options: with 1..3, NaN gives 1.
  if (std::isnan(v)) return std::clamp(0, lo, hi);
  // Clamped before rounding: lround is undefined far outside the int range.
  const float clamped = std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
  return static_cast<int32_t>(std::lround(clamped));
}

float LineariseComponent(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }

void LinearColourParam(const float* params, int32_t index, float out[3]) {
  for (int32_t k = 0; k < 3; ++k) out[k] = LineariseComponent(UnitParam(params, index + k));
}

}  // namespace dvk
