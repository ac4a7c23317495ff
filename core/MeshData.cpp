/*
 * Moves a MeshData between owners and derives its bounds and content hash. ComputeBounds reads
 * only the positions and ComputeHash never reads the bounds, so neither needs the other to run
 * first. Depth, aspect and sdfRange stay out of the hash too: changing these alone leaves it as it
 * was.
 */
#include "core/MeshData.h"

#include <cstring>
#include <utility>

#include "core/Hash.h"

namespace dvk {

// The default member initializers run first, so the assignment works on a complete, empty record.
MeshData::MeshData(MeshData&& other) noexcept { *this = std::move(other); }

MeshData& MeshData::operator=(MeshData&& o) noexcept {
  // A self-move must stop here: memcpy may not get the same array as source and target.
  if (this == &o) return *this;
  // Swap with fresh containers so the source is left empty, not merely valid.
  vertices = std::exchange(o.vertices, {});
  indices = std::exchange(o.indices, {});
  parts = std::exchange(o.parts, {});
  materials = std::exchange(o.materials, {});
  textures = std::exchange(o.textures, {});
  sdf = std::exchange(o.sdf, {});
  error = std::exchange(o.error, {});
  std::memcpy(boundsMin, o.boundsMin, sizeof boundsMin);
  std::memcpy(boundsMax, o.boundsMax, sizeof boundsMax);
  // Plain values are copied, not reset, so the emptied source keeps its old flags, sizes and hash.
  sdfWidth = o.sdfWidth;
  sdfHeight = o.sdfHeight;
  std::memcpy(sdfRect, o.sdfRect, sizeof sdfRect);
  sdfRange = o.sdfRange;
  hasSdf = o.hasSdf;
  isModel = o.isModel;
  depth = o.depth;
  strokeHalfWidth = o.strokeHalfWidth;
  aspect = o.aspect;
  std::memcpy(uvTransform, o.uvTransform, sizeof uvTransform);
  bevelSteps = o.bevelSteps;
  hash = o.hash;
  return *this;
}

void MeshData::ComputeBounds() {
  if (vertices.empty()) {
    for (int a = 0; a < 3; ++a) boundsMin[a] = boundsMax[a] = 0.0f;
    return;
  }
  for (int a = 0; a < 3; ++a) {
    // Starting inverted lets the first coordinate set both ends: x values 2 and -1 give 2..2, then
    // -1..2. An axis with only NaN stays inverted.
    boundsMin[a] = 1e30f;
    boundsMax[a] = -1e30f;
  }
  for (const Vertex& v : vertices) {
    for (int a = 0; a < 3; ++a) {
      const float c = v.pos[a];
      // Comparisons with NaN are false, so a NaN never replaces a bound.
      if (c < boundsMin[a]) boundsMin[a] = c;
      if (c > boundsMax[a]) boundsMax[a] = c;
    }
  }
}

namespace {

void PutU32(unsigned char* p, uint32_t v) {
  // Shifting fixes the byte order on any host: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutF32(unsigned char* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}

// The 56-byte little-endian material record shared by the hash and the cache file.
void MaterialBytes(const ModelMaterial& m, unsigned char out[56]) {
  for (int i = 0; i < 4; ++i) PutF32(out + 4 * i, m.baseColor[i]);
  for (int i = 0; i < 3; ++i) PutF32(out + 16 + 4 * i, m.emissive[i]);
  PutF32(out + 28, m.metallic);
  PutF32(out + 32, m.roughness);
  // An index of -1 becomes four FF bytes.
  PutU32(out + 36, static_cast<uint32_t>(m.texBase));
  PutU32(out + 40, static_cast<uint32_t>(m.texMR));
  PutU32(out + 44, static_cast<uint32_t>(m.texNormal));
  PutU32(out + 48, static_cast<uint32_t>(m.texEmissive));
  out[52] = m.twoSided ? 1 : 0;
  out[53] = m.blend ? 1 : 0;
  // Written as zeros, so the content of m.pad never reaches the record.
  out[54] = 0;
  out[55] = 0;
}

}  // namespace

void MeshData::ComputeHash() {
  // The in-memory layouts of Vertex, indices and Part are the little-endian
  // byte layouts hashed here (x86-64 and arm64 alike).
  uint64_t h = Hash64(vertices.data(), uint64_t(vertices.size()) * sizeof(Vertex), kHashSeed);
  // Each step is seeded with the previous result, so the order of the steps is part of the hash.
  h = Hash64(indices.data(), uint64_t(indices.size()) * 4, h);
  if (hasSdf) {
    // The size enters the seed, so equal samples in another shape start differently: 4 x 2 gives
    // 126, 2 x 4 gives 66.
    const int64_t mixed = int64_t(sdfWidth) * 31 + int64_t(sdfHeight);
    h = Hash64(sdf.data(), uint64_t(sdf.size()) * 2, h ^ static_cast<uint64_t>(mixed));
    unsigned char rect[32];
    for (int i = 0; i < 4; ++i) PutF32(rect + 4 * i, sdfRect[i]);
    for (int i = 0; i < 4; ++i) PutF32(rect + 16 + 4 * i, uvTransform[i]);
    h = Hash64(rect, sizeof rect, h);
  }
  for (const RGBAImage& t : textures) {
    // With sides below 2^20 the shifted width and the height share no bits, so 2 x 8 and 8 x 2
    // seed differently.
    const uint64_t w = static_cast<uint64_t>(int64_t(t.width));
    const uint64_t ht = static_cast<uint64_t>(int64_t(t.height));
    h = Hash64(t.pixels.data(), t.pixels.size(), h ^ (w << 20) ^ ht);
  }
  for (const ModelMaterial& m : materials) {
    unsigned char rec[56];
    MaterialBytes(m, rec);
    h = Hash64(rec, sizeof rec, h);
  }
  for (const Part& p : parts) {
    unsigned char rec[12];
    PutU32(rec, p.firstIndex);
    PutU32(rec + 4, p.indexCount);
    PutU32(rec + 8, static_cast<uint32_t>(p.material));
    h = Hash64(rec, sizeof rec, h);
  }
  unsigned char steps[4];
  PutU32(steps, static_cast<uint32_t>(bevelSteps));
  h = Hash64(steps, sizeof steps, h);
  // Zero is reserved for "not computed", so a result of 0 is stored as 1.
  hash = h ? h : 1;
}

}  // namespace dvk
