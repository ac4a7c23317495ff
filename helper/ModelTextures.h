// The pictures of one model import: embedded or beside the model file,
// decoded once per path and kept within a count and a byte budget.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/MeshData.h"

struct aiScene;
struct aiString;

namespace dvk {

constexpr size_t kMaxModelTextures = 128;
constexpr uint64_t kMaxModelTextureBytes = 0x2FFFFFFF;  // decoded RGBA, about 768 MiB
constexpr uint32_t kMaxRawTextureSide = 8192;
constexpr uint64_t kMaxTextureFileBytes = 256ull << 20;

// The texture state of one import; lives as long as the material pass.
struct TexCache {
  const aiScene* scene = nullptr;
  std::string folder;                          // the model file's folder
  std::map<std::string, int32_t> indexByPath;  // as the material names it; -1 = failed
  std::vector<RGBAImage>* textures = nullptr;  // MeshData::textures being filled
  uint64_t totalBytes = 0;                     // decoded bytes kept so far
  // Combined metallic-roughness maps by their (metalness, roughness) sources.
  std::map<std::pair<int32_t, int32_t>, int32_t> combinedBySources;
};

// The index in *cache.textures of the picture the material path names, or -1.
// Embedded textures ("*N" or by name) come first; otherwise the file is
// looked for as named, then by its last component next to the model and in
// its "textures", "Textures" and "tex" folders. Every answer, also -1, is
// remembered for the path, so a path that failed is not tried again.
int32_t LoadTexture(TexCache& cache, const aiString& path);

// Appends the picture and returns its index while the count and byte budget
// allow it; else drops it and returns -1.
int32_t KeepTexture(TexCache& cache, RGBAImage&& image);

// Text after the last '/' or '\'; the whole text without either.
std::string BaseName(const std::string& path);

// Folder of a path up to its last '/' or '\'; "." without either.
std::string ModelFolder(const std::string& path);

// A metallic-roughness picture in the glTF channel order (roughness in green,
// metalness in blue) from separate pictures, either of which may be null (255
// then). Sized like metal when given, else like rough; nearest-texel lookup.
RGBAImage CombineMetalRoughness(const RGBAImage* metal, const RGBAImage* rough);

}  // namespace dvk
