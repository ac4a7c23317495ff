// PNG reading and writing for the tools and tests (not for the deliverables).
#pragma once
#include <string>
#include <vector>

namespace dvk {

// Writes top-row-first RGBA8 pixels. Returns false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const unsigned char* rgba);

// Reads any picture stb_image decodes into RGBA8, top row first.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba);

}  // namespace dvk
