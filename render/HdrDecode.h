// Reader of Radiance RGBE pictures (.hdr): the header, top-to-bottom,
// left-to-right pictures only, plain and new-style run-length rows.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// Size limits of an accepted picture.
constexpr int kHdrMinWidth = 8;
constexpr int kHdrMaxWidth = 4096;
constexpr int kHdrMinHeight = 4;
constexpr int kHdrMaxHeight = 2048;
// Components are clamped here, well inside the half-float range.
constexpr float kHdrMaxValue = 60000.0f;

struct HdrImage {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // half floats, RGBA, bottom row first; alpha 1
};

// Decodes size bytes at data into out. cancel (may be null) is looked at before
// every row. Returns false with a short reason in error; out is reset first and
// stays empty on failure. Never reads outside [data, data + size).
bool DecodeRadiance(const uint8_t* data, size_t size, const std::atomic<bool>* cancel,
                    HdrImage& out, std::string& error);

// Parses the resolution line: "-Y <height> +X <width>" with whitespace allowed
// before each number, anything after the width ignored. Numbers outside the
// int range fail; the size limits are the caller's.
bool ParseRadianceResolution(const std::string& line, int& width, int& height);

}  // namespace dvk
