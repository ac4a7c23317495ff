#include "helper/ModelMaterials.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dvk {

namespace {

// The importer's texture type numbers, including the one later versions give
// glTF's metallic-roughness map (older ones file it as Unknown).
constexpr int kTexDiffuse = 1;
constexpr int kTexEmissive = 4;
constexpr int kTexNormals = 6;
constexpr int kTexBaseColor = 12;
constexpr int kTexNormalCamera = 13;
constexpr int kTexEmissionColor = 14;
constexpr int kTexMetalness = 15;
constexpr int kTexDiffuseRoughness = 16;
constexpr int kTexUnknown = 18;
constexpr int kTexGltfMetallicRoughness = 27;

bool GetColor(const aiMaterial& m, const char* key, aiColor4D& c) {
  return aiGetMaterialColor(&m, key, 0, 0, &c) == AI_SUCCESS;
}

bool GetFloat(const aiMaterial& m, const char* key, float& v) {
  ai_real r = 0;
  unsigned int n = 1;
  if (aiGetMaterialFloatArray(&m, key, 0, 0, &r, &n) != AI_SUCCESS || n < 1) return false;
  v = float(r);
  return true;
}

bool GetInt(const aiMaterial& m, const char* key, int& v) {
  unsigned int n = 1;
  return aiGetMaterialIntegerArray(&m, key, 0, 0, &v, &n) == AI_SUCCESS && n >= 1;
}

bool GetTexturePath(const aiMaterial& m, int type, aiString& path) {
  return aiGetMaterialTexture(&m, aiTextureType(type), 0, &path) == AI_SUCCESS;
}

// The first texture of the first type the material has; -1 when it has none
// of them or its picture cannot be had.
int32_t FirstTexture(const aiMaterial& m, TexCache& cache, int type, int fallback) {
  aiString path;
  if (GetTexturePath(m, type, path) || GetTexturePath(m, fallback, path))
    return LoadTexture(cache, path);
  return -1;
}

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// A metallic-roughness map built from separate metalness and roughness maps.
void CombinedMetalRoughness(const aiMaterial& src, TexCache& cache, ModelMaterial& m) {
  aiString path;
  const int32_t metal = GetTexturePath(src, kTexMetalness, path) ? LoadTexture(cache, path) : -1;
  const int32_t rough =
      GetTexturePath(src, kTexDiffuseRoughness, path) ? LoadTexture(cache, path) : -1;
  if (metal < 0 && rough < 0) return;
  // One combined map per pair of sources, within the same budget as every
  // other picture: many materials sharing two maps must not multiply them.
  const auto key = std::make_pair(metal, rough);
  const auto known = cache.combinedBySources.find(key);
  if (known != cache.combinedBySources.end()) {
    m.texMR = known->second;
  } else {
    const std::vector<RGBAImage>& textures = *cache.textures;
    RGBAImage combined = CombineMetalRoughness(metal >= 0 ? &textures[size_t(metal)] : nullptr,
                                               rough >= 0 ? &textures[size_t(rough)] : nullptr);
    m.texMR = KeepTexture(cache, std::move(combined));
    cache.combinedBySources[key] = m.texMR;
  }
  if (metal >= 0) m.metallic = 1.0f;
  if (rough >= 0) m.roughness = 1.0f;
}

}  // namespace

void ReadMaterial(const aiMaterial& src, TexCache& cache, ModelMaterial& m) {
  aiColor4D c;
  if (GetColor(src, "$clr.base", c) || GetColor(src, "$clr.diffuse", c)) {
    m.baseColor[0] = c.r;
    m.baseColor[1] = c.g;
    m.baseColor[2] = c.b;
    m.baseColor[3] = c.a;
  }
  float f = 0.0f;
  if (GetFloat(src, "$mat.opacity", f) && f > 0.0f && f < 1.0f) {
    m.baseColor[3] *= f;
    m.blend = true;
  }
  if (GetFloat(src, "$mat.metallicFactor", f)) {
    m.metallic = Clamp(f, 0.0f, 1.0f);
    if (GetFloat(src, "$mat.roughnessFactor", f)) m.roughness = Clamp(f, 0.02f, 1.0f);
  } else if (GetFloat(src, "$mat.roughnessFactor", f)) {
    m.roughness = Clamp(f, 0.02f, 1.0f);
  } else {
    // Classic materials: roughness from the Phong exponent, and a bright
    // specular colour on a glossy surface reads as metal.
    m.roughness = 0.5f;
    if (GetFloat(src, "$mat.shininess", f) && f > 0.0f)
      m.roughness = Clamp(std::sqrt(2.0f / (f + 2.0f)), 0.04f, 1.0f);
    if (GetColor(src, "$clr.specular", c) && c.r + c.g + c.b > 2.4f && m.roughness < 0.3f)
      m.metallic = 0.6f;
  }
  if (GetColor(src, "$clr.emissive", c)) {
    float intensity = 1.0f;
    GetFloat(src, "$mat.emissiveIntensity", intensity);
    m.emissive[0] = c.r * intensity;
    m.emissive[1] = c.g * intensity;
    m.emissive[2] = c.b * intensity;
  }
  int twoSided = 0;
  if (GetInt(src, "$mat.twosided", twoSided)) m.twoSided = twoSided != 0;
  aiString alphaMode;
  if (aiGetMaterialString(&src, "$mat.gltf.alphaMode", 0, 0, &alphaMode) == AI_SUCCESS &&
      std::strcmp(alphaMode.C_Str(), "BLEND") == 0)
    m.blend = true;

  m.texBase = FirstTexture(src, cache, kTexBaseColor, kTexDiffuse);
  aiString path;
  if (GetTexturePath(src, kTexGltfMetallicRoughness, path) || GetTexturePath(src, kTexUnknown, path))
    m.texMR = LoadTexture(cache, path);
  else
    CombinedMetalRoughness(src, cache, m);
  m.texNormal = FirstTexture(src, cache, kTexNormals, kTexNormalCamera);
  m.texEmissive = FirstTexture(src, cache, kTexEmissive, kTexEmissionColor);
  if (m.texEmissive >= 0 && m.emissive[0] + m.emissive[1] + m.emissive[2] <= 0.0f)
    m.emissive[0] = m.emissive[1] = m.emissive[2] = 1.0f;
}

std::vector<ModelMaterial> ReadMaterials(const aiScene& scene, TexCache& cache) {
  std::vector<ModelMaterial> materials(std::max(1u, scene.mNumMaterials));
  for (unsigned i = 0; i < scene.mNumMaterials; ++i)
    if (scene.mMaterials[i]) ReadMaterial(*scene.mMaterials[i], cache, materials[i]);
  return materials;
}

}  // namespace dvk
