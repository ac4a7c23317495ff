/*
 * Finds, decodes and stores the pictures that a model's materials name. LoadTexture answers from
 * the path map first, then from the scene's embedded textures or, without a match there, from
 * files around the model folder. KeepTexture appends the result to the shared list under the count
 * and byte limits; this code only appends, so indices already handed out stay valid.
 * CombineMetalRoughness touches no cache and leaves storing to its caller.
 */
#include "helper/ModelTextures.h"

#include <assimp/scene.h>

#include <algorithm>

#include "core/Files.h"
#include "core/Paths.h"
#include "helper/ImageDecode.h"

namespace dvk {

namespace {

// A raw embedded texture: BGRA texels, turned into RGBA rows from the bottom
// as DecodeImage gives them.
bool RawTexture(const aiTexture& t, RGBAImage& out) {
  // The side limit bounds the buffer: 8192 x 8192 x 4 is 256 MiB at most.
  if (t.mWidth < 1 || t.mWidth > kMaxRawTextureSide || t.mHeight > kMaxRawTextureSide || !t.pcData)
    return false;
  out.width = int32_t(t.mWidth);
  out.height = int32_t(t.mHeight);
  out.pixels.resize(size_t(t.mWidth) * t.mHeight * 4);
  for (uint32_t y = 0; y < t.mHeight; ++y) {
    // Flips the rows: with a height of 4, output row 0 reads source row 3.
    const aiTexel* src = t.pcData + size_t(t.mHeight - 1 - y) * t.mWidth;
    uint8_t* dst = out.pixels.data() + size_t(y) * t.mWidth * 4;
    for (uint32_t x = 0; x < t.mWidth; ++x, dst += 4) {
      dst[0] = src[x].r;
      dst[1] = src[x].g;
      dst[2] = src[x].b;
      dst[3] = src[x].a;
    }
  }
  return true;
}

bool EmbeddedTexture(const aiTexture& t, RGBAImage& out) {
  // A height of 0 is assimp's mark for a compressed file held in memory.
  if (t.mHeight != 0) return RawTexture(t, out);
  // Compressed: mWidth is the byte count.
  return t.pcData && DecodeImage(reinterpret_cast<const uint8_t*>(t.pcData), t.mWidth, out);
}

bool FileTexture(const std::string& folder, const std::string& name, RGBAImage& out) {
  std::string p = name;
  std::replace(p.begin(), p.end(), '\\', '/');
  const std::string base = BaseName(p);
  // For "C:\art\wood.png" the base is "wood.png", so a path from another computer can still match
  // a copy beside the model.
  const std::string candidates[] = {
      p,
      JoinPath(folder, p),
      JoinPath(folder, base),
      JoinPath(JoinPath(folder, "textures"), base),
      JoinPath(JoinPath(folder, "Textures"), base),
      JoinPath(JoinPath(folder, "tex"), base),
  };
  std::vector<uint8_t> bytes;
  for (const std::string& c : candidates) {
    if (!FileExists(c) || !ReadFile(c, bytes, kMaxTextureFileBytes)) continue;
    // A file that exists but does not decode does not end the search; the next candidate is tried.
    if (DecodeImage(bytes.data(), bytes.size(), out)) return true;
  }
  return false;
}

}  // namespace

int32_t KeepTexture(TexCache& cache, RGBAImage&& image) {
  const uint64_t bytes = image.pixels.size();
  // Tested before anything changes, so a refused picture uses up none of the budget.
  if (cache.textures->size() >= kMaxModelTextures || cache.totalBytes + bytes > kMaxModelTextureBytes)
    return -1;
  cache.totalBytes += bytes;
  cache.textures->push_back(std::move(image));
  return int32_t(cache.textures->size() - 1);
}

std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ModelFolder(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

int32_t LoadTexture(TexCache& cache, const aiString& path) {
  if (path.length == 0) return -1;
  const std::string key(path.C_Str(), path.length);
  const auto known = cache.indexByPath.find(key);
  if (known != cache.indexByPath.end()) return known->second;

  RGBAImage image;
  bool decoded = false;
  const aiTexture* embedded = cache.scene ? cache.scene->GetEmbeddedTexture(path.C_Str()) : nullptr;
  if (embedded)
    decoded = EmbeddedTexture(*embedded, image);
  else
    decoded = FileTexture(cache.folder, key, image);
  const int32_t index = decoded ? KeepTexture(cache, std::move(image)) : -1;
  // Failures are stored as well, including a picture refused by the budget.
  cache.indexByPath[key] = index;
  return index;
}

RGBAImage CombineMetalRoughness(const RGBAImage* metal, const RGBAImage* rough) {
  RGBAImage out;
  const RGBAImage* shape = metal ? metal : rough;
  if (!shape) return out;
  out.width = shape->width;
  out.height = shape->height;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  // Red of the source texel nearest to (x, y) scaled into its own size.
  auto sample = [&](const RGBAImage* src, int32_t x, int32_t y) -> uint8_t {
    // A missing map reads as 255, full scale, which leaves a factor multiplied by it unchanged.
    if (!src) return 255;
    // Multiplied in 64 bits so that large sides cannot overflow: x = 1023 of 1024 in a 512 wide
    // source gives 511.
    const int32_t sx = std::min<int32_t>(int32_t(int64_t(src->width) * x / out.width), src->width - 1);
    const int32_t sy = std::min<int32_t>(int32_t(int64_t(src->height) * y / out.height), src->height - 1);
    return src->pixels[(size_t(sy) * src->width + sx) * 4];
  };
  uint8_t* dst = out.pixels.data();
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x, dst += 4) {
      dst[0] = 255;
      dst[1] = sample(rough, x, y);
      dst[2] = sample(metal, x, y);
      dst[3] = 255;
    }
  return out;
}

}  // namespace dvk
