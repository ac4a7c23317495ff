// Fixture and helpers for the renderer's GL tests: the shared headless
// context, captured log lines, and small texture and read-back helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace dvk::test {

// Log lines captured while a GlTest runs.
std::vector<std::string>& CapturedLog();
int CountLog(const std::string& needle);

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  EglContext* ctx = nullptr;
};

// Makes ctx current on this thread (null: none).
bool MakeCurrent(const EglContext* ctx);

// An RGBA8 texture (rows bottom first, as GL stores them), linear, clamp to edge.
uint32_t MakeRgbaTexture(int width, int height, const std::vector<uint8_t>& rgba);

// Reads width x height RGBA8 pixels of the framebuffer, bottom row first.
std::vector<uint8_t> ReadRgba(uint32_t fbo, int width, int height);

// Reads the mip level 0 of a texture.
std::vector<uint8_t> ReadTexture(uint32_t tex, uint32_t format, uint32_t type, size_t bytes);

}  // namespace dvk::test
