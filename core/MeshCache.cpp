/*
 * Writes a mesh as one block of bytes and reads it back: a fixed header, then vertices, indices,
 * parts, materials and textures, with a checksum over everything after the header. SerializeMesh
 * appends the sections in that order and fills in the checksum last. DeserializeMesh checks the
 * counts and the checksum before it allocates, then takes the sections through a bounded Reader,
 * replacing unusable floats and refusing bad indices, ranges or sizes. The mesh hash starts in
 * HashBody, in the same pass as the checksum, and is completed by FinishMeshHash once the later
 * sections are read.
 */
#include "core/MeshCache.h"

#include <cmath>
#include <cstring>

#include "core/Hash.h"

// Vertex and index sections are copied as blocks: the host must be little-endian.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "mesh cache blocks are little-endian");

namespace dvk {

namespace {

// The magic, six 32-bit numbers and six bounds floats come first: 8 + 24 + 24 = 56.
constexpr uint64_t kChecksumOffset = 56;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
void PutBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  out.insert(out.end(), b, b + n);
}

// Assembled from single bytes, so p needs no alignment.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32; }

float FiniteOr0(float f) { return std::isfinite(f) ? f : 0.0f; }

// Hash64 fed one little-endian word at a time, so that the reader can run the
// file checksum and the mesh hash side by side in one pass over the vertices
// and indices. Gives exactly Hash64(bytes, size, seed).
class HashStream {
 public:
  // The size enters the starting state, so the total length must be known before the first word is
  // fed.
  HashStream(uint64_t size, uint64_t seed) : h_(seed ^ (size * 0xff51afd7ed558ccdull)) {}
  void Word(uint64_t w) { h_ = Mix64(h_ ^ Mix64(w)) * 0x9e3779b97f4a7c15ull; }
  void Words(const uint8_t* p, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) Word(LoadU64(p + 8 * i));
  }
  // The last size % 8 bytes.
  uint64_t Finish(const uint8_t* tail, unsigned rest) const {
    // The tail is mixed in even when rest is 0, as Hash64 does; tail is not read then and may be
    // null.
    uint64_t t = 0;
    for (unsigned i = 0; i < rest; ++i) t |= uint64_t(tail[i]) << (8 * i);
    return Mix64(h_ ^ Mix64(t ^ 0x1234567ull));
  }

 private:
  uint64_t h_;
};

// Works per component: position (2e7, 1, 1) becomes (0, 1, 1). HashBody and DeserializeMesh both
// clean through this function; if they differed, the mesh hash would not describe the vertices
// that are kept.
void CleanVertex(Vertex& v) {
  for (float& c : v.pos)
    if (!std::isfinite(c) || std::fabs(c) > 1e7f) c = 0.0f;
  for (float& c : v.nrm) c = FiniteOr0(c);
  for (float& c : v.uv) c = FiniteOr0(c);
  for (float& c : v.tan) c = FiniteOr0(c);
  v.region = float(kRegionModel);
}

// One pass over the file's vertex and index sections (both present in full):
// the file checksum over the whole body and, side by side, the mesh hash of
// the vertices as the reader will clean them and of the indices.
struct BodyHashes {
  uint64_t checksum = 0;
  uint64_t meshHash = 0;  // MeshData::ComputeHash after vertices and indices
};

BodyHashes HashBody(const uint8_t* body, uint64_t bodySize, uint32_t vertexCount,
                    uint32_t indexCount) {
  const uint64_t vertexBytes = uint64_t(vertexCount) * sizeof(Vertex);
  const uint64_t indexBytes = uint64_t(indexCount) * 4;
  HashStream file(bodySize, kHashSeed);
  HashStream vertices(vertexBytes, kHashSeed);
  const uint8_t* p = body;
  for (uint32_t i = 0; i < vertexCount; ++i, p += sizeof(Vertex)) {
    Vertex v;
    std::memcpy(&v, p, sizeof v);
    CleanVertex(v);
    uint8_t clean[sizeof(Vertex)];
    std::memcpy(clean, &v, sizeof v);
    for (int w = 0; w < int(sizeof(Vertex) / 8); ++w) {
      // The checksum takes the bytes as stored, the mesh hash the cleaned ones.
      file.Word(LoadU64(p + 8 * w));
      vertices.Word(LoadU64(clean + 8 * w));
    }
  }
  // A Vertex is a whole number of words, so the vertex hash has no tail and
  // the index section starts on a word of the file checksum.
  static_assert(sizeof(Vertex) % 8 == 0, "vertex records are whole words");
  // The finished vertex hash is the seed of the index hash, so the two sections are chained in
  // order.
  HashStream indices(indexBytes, vertices.Finish(nullptr, 0));
  const uint64_t indexWords = indexBytes / 8;
  for (uint64_t i = 0; i < indexWords; ++i, p += 8) {
    const uint64_t w = LoadU64(p);
    file.Word(w);
    indices.Word(w);
  }
  BodyHashes out;
  // An odd index count leaves half a word. With 9 indices (36 bytes) the loop takes 4 words and p
  // stops at the last 4 bytes: they end the mesh hash as its tail, while the checksum goes on from
  // p and reads them together with the 4 bytes that follow.
  out.meshHash = indices.Finish(p, unsigned(indexBytes % 8));
  const uint64_t rest = bodySize - uint64_t(p - body);
  file.Words(p, rest / 8);
  out.checksum = file.Finish(p + rest / 8 * 8, unsigned(rest % 8));
  return out;
}

void PutU32At(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutF32At(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32At(p, v);
}

// MeshData::ComputeHash from its vertex-and-index value on, for a model
// (no distance field). The round-trip test pins it to ComputeHash.
uint64_t FinishMeshHash(const MeshData& m, uint64_t h) {
  for (const RGBAImage& t : m.textures) {
    const uint64_t w = static_cast<uint64_t>(int64_t(t.width));
    const uint64_t ht = static_cast<uint64_t>(int64_t(t.height));
    // The dimensions go into the seed, so a 2x8 and a 4x4 image with the same pixel bytes start
    // from different states.
    h = Hash64(t.pixels.data(), t.pixels.size(), h ^ (w << 20) ^ ht);
  }
  for (const ModelMaterial& mat : m.materials) {
    uint8_t rec[56];
    for (int i = 0; i < 4; ++i) PutF32At(rec + 4 * i, mat.baseColor[i]);
    for (int i = 0; i < 3; ++i) PutF32At(rec + 16 + 4 * i, mat.emissive[i]);
    PutF32At(rec + 28, mat.metallic);
    PutF32At(rec + 32, mat.roughness);
    PutU32At(rec + 36, uint32_t(mat.texBase));
    PutU32At(rec + 40, uint32_t(mat.texMR));
    PutU32At(rec + 44, uint32_t(mat.texNormal));
    PutU32At(rec + 48, uint32_t(mat.texEmissive));
    // Each flag has its own byte here, unlike in the file, where both are bits of one number:
    // blend alone is 00 01 in this record but 02 00 00 00 in the file.
    rec[52] = mat.twoSided ? 1 : 0;
    rec[53] = mat.blend ? 1 : 0;
    // Left unset, these two bytes would bring stack contents into the hash, and equal materials
    // could hash differently.
    rec[54] = rec[55] = 0;
    h = Hash64(rec, sizeof rec, h);
  }
  for (const MeshData::Part& part : m.parts) {
    uint8_t rec[12];
    PutU32At(rec, part.firstIndex);
    PutU32At(rec + 4, part.indexCount);
    PutU32At(rec + 8, uint32_t(part.material));
    h = Hash64(rec, sizeof rec, h);
  }
  uint8_t steps[4];
  PutU32At(steps, uint32_t(m.bevelSteps));
  h = Hash64(steps, sizeof steps, h);
  // 0 is replaced, so a mesh read here never carries the hash 0.
  return h ? h : 1;
}

// A bounded cursor over the file: every read checks what is left first.
class Reader {
 public:
  Reader(const uint8_t* data, uint64_t size, uint64_t at) : p_(data + at), left_(size - at) {}
  uint64_t Left() const { return left_; }
  // Checks nothing itself: the caller must have compared n with Left(). left_ is unsigned, so
  // taking 12 bytes with 8 left would wrap it to a huge number and let later checks pass.
  const uint8_t* Take(uint64_t n) {
    const uint8_t* at = p_;
    p_ += n;
    left_ -= n;
    return at;
  }
  bool U32(uint32_t& v) {
    if (left_ < 4) return false;
    v = LoadU32(Take(4));
    return true;
  }

 private:
  const uint8_t* p_;
  uint64_t left_;
};

// Materials read field by field; once a field does not fit, it and every
// later field read as 0. Returns false when the data ran short.
bool ReadMaterials(Reader& r, uint32_t count, uint32_t textureCount, MeshData& out) {
  bool whole = true;
  auto next = [&]() -> uint32_t {
    uint32_t v = 0;
    if (whole && !r.U32(v)) whole = false;
    return whole ? v : 0;
  };
  auto nextFloat = [&]() {
    const uint32_t bits = next();
    float f;
    std::memcpy(&f, &bits, 4);
    return FiniteOr0(f);
  };
  // An index outside the textures becomes -1 instead of failing the file: with 2 textures, 0 and 1
  // stay, while 2 and -5 turn into -1.
  auto nextTexture = [&]() {
    const int32_t t = int32_t(next());
    return (t < -1 || int64_t(t) >= int64_t(textureCount)) ? -1 : t;
  };
  // Allocated before a single field is read, so count must already be limited; DeserializeMesh
  // does that with the header counts.
  out.materials.resize(count);
  for (ModelMaterial& m : out.materials) {
    for (float& c : m.baseColor) c = nextFloat();
    for (float& c : m.emissive) c = nextFloat();
    m.metallic = nextFloat();
    m.roughness = nextFloat();
    m.texBase = nextTexture();
    m.texMR = nextTexture();
    m.texNormal = nextTexture();
    m.texEmissive = nextTexture();
    const uint32_t flags = next();
    m.twoSided = (flags & 1u) != 0;
    m.blend = (flags & 2u) != 0;
  }
  return whole;
}

}  // namespace

// Applies none of the reader's limits, so the caller has to keep them: a mesh without vertices is
// written, but DeserializeMesh refuses it.
std::vector<uint8_t> SerializeMesh(const MeshData& mesh) {
  // Adds up the exact size first, so the appends below need no reallocation. A part is 3 numbers
  // (12 bytes), a material 14 (56 bytes), and a texture has 8 bytes of dimensions before its
  // pixels.
  uint64_t size = kMeshCacheHeaderSize + mesh.vertices.size() * sizeof(Vertex) +
                  mesh.indices.size() * 4 + mesh.parts.size() * 12 + mesh.materials.size() * 56;
  for (const RGBAImage& t : mesh.textures) size += 8 + uint64_t(t.width) * uint64_t(t.height) * 4;
  std::vector<uint8_t> out;
  out.reserve(size_t(size));

  PutBytes(out, kMeshCacheMagic, 8);
  PutU32(out, kMeshCacheVersion);
  PutU32(out, uint32_t(mesh.vertices.size()));
  PutU32(out, uint32_t(mesh.indices.size()));
  PutU32(out, uint32_t(mesh.parts.size()));
  PutU32(out, uint32_t(mesh.materials.size()));
  PutU32(out, uint32_t(mesh.textures.size()));
  for (float f : mesh.boundsMin) PutF32(out, f);
  for (float f : mesh.boundsMax) PutF32(out, f);
  out.resize(out.size() + 8, 0);  // checksum, filled in last

  PutBytes(out, mesh.vertices.data(), mesh.vertices.size() * sizeof(Vertex));
  PutBytes(out, mesh.indices.data(), mesh.indices.size() * 4);
  for (const MeshData::Part& p : mesh.parts) {
    PutU32(out, p.firstIndex);
    PutU32(out, p.indexCount);
    PutU32(out, uint32_t(p.material));
  }
  for (const ModelMaterial& m : mesh.materials) {
    for (float f : m.baseColor) PutF32(out, f);
    for (float f : m.emissive) PutF32(out, f);
    PutF32(out, m.metallic);
    PutF32(out, m.roughness);
    PutU32(out, uint32_t(m.texBase));
    PutU32(out, uint32_t(m.texMR));
    PutU32(out, uint32_t(m.texNormal));
    PutU32(out, uint32_t(m.texEmissive));
    PutU32(out, (m.twoSided ? 1u : 0u) + (m.blend ? 2u : 0u));
  }
  for (const RGBAImage& t : mesh.textures) {
    PutU32(out, uint32_t(t.width));
    PutU32(out, uint32_t(t.height));
    // The length comes from the dimensions, not from the vector, so pixels must hold at least
    // width * height * 4 bytes.
    PutBytes(out, t.pixels.data(), size_t(uint64_t(t.width) * uint64_t(t.height) * 4));
  }

  // Must equal the checksum HashBody builds word by word, or the reader would refuse the file.
  const uint64_t sum = Hash64(out.data() + kMeshCacheHeaderSize, out.size() - kMeshCacheHeaderSize,
                              kHashSeed);
  for (int i = 0; i < 8; ++i) out[kChecksumOffset + i] = uint8_t(sum >> (8 * i));
  return out;
}

// Clears out first. A failure after the checksum can leave some sections filled in, so only the
// return value tells whether out is usable.
bool DeserializeMesh(const uint8_t* data, uint64_t size, MeshData& out, std::string& error) {
  out = MeshData();
  auto fail = [&](const char* message) {
    error = message;
    return false;
  };
  // The minimum size makes the fixed header offsets below readable and keeps size -
  // kMeshCacheHeaderSize from wrapping.
  if (!data || size < kMeshCacheHeaderSize || size > kMeshCacheMaxFileSize)
    return fail("cache file has a wrong size");
  if (std::memcmp(data, kMeshCacheMagic, 8) != 0 || LoadU32(data + 8) != kMeshCacheVersion)
    return fail("cache file has a wrong format");

  const uint32_t vertexCount = LoadU32(data + 12);
  const uint32_t indexCount = LoadU32(data + 16);
  const uint32_t partCount = LoadU32(data + 20);
  const uint32_t materialCount = LoadU32(data + 24);
  const uint32_t textureCount = LoadU32(data + 28);
  // These limits bound the later resizes. Parts, materials and textures may be absent; vertices
  // and indices may not, and indices come in whole triangles.
  if (vertexCount < 1 || vertexCount > kMeshCacheMaxVertices || indexCount < 1 ||
      indexCount > kMeshCacheMaxIndices || indexCount % 3 != 0 || partCount > kMeshCacheMaxParts ||
      materialCount > kMeshCacheMaxMaterials || textureCount > kMeshCacheMaxTextures)
    return fail("cache file is damaged");

  // Before anything is allocated, so a damaged file costs one pass and no
  // memory. With both big sections present, the same pass hashes the mesh.
  const uint8_t* body = data + kMeshCacheHeaderSize;
  const uint64_t bodySize = size - kMeshCacheHeaderSize;
  const uint64_t vertexBytes = uint64_t(vertexCount) * sizeof(Vertex);
  const uint64_t indexBytes = uint64_t(indexCount) * 4;
  // HashBody reads both sections without checking their length, so it runs only when they fit.
  // Otherwise meshHash stays 0 but is never used, because one of the two truncation checks below
  // then fails.
  const bool sectionsPresent = bodySize >= vertexBytes + indexBytes;
  BodyHashes hashes;
  if (sectionsPresent)
    hashes = HashBody(body, bodySize, vertexCount, indexCount);
  else
    hashes.checksum = Hash64(body, bodySize, kHashSeed);
  if (hashes.checksum != LoadU64(data + kChecksumOffset))
    return fail("cache file is damaged (checksum)");

  Reader r(data, size, kMeshCacheHeaderSize);
  if (r.Left() < vertexBytes) return fail("cache file is truncated");
  // Copied and cleaned in one pass: the records are cache-hot while cleaned.
  out.vertices.resize(vertexCount);
  const uint8_t* src = r.Take(vertexBytes);
  for (Vertex& v : out.vertices) {
    std::memcpy(&v, src, sizeof v);
    CleanVertex(v);
    src += sizeof v;
  }

  if (r.Left() < indexBytes) return fail("cache file is truncated");
  out.indices.resize(indexCount);
  std::memcpy(out.indices.data(), r.Take(indexBytes), indexBytes);
  // Finding the maximum first leaves a single comparison for the whole section; the highest valid
  // index is vertexCount - 1.
  uint32_t maxIndex = 0;
  for (uint32_t i : out.indices) maxIndex = i > maxIndex ? i : maxIndex;
  if (maxIndex >= vertexCount) return fail("cache file has bad indices");

  out.parts.resize(partCount);
  for (MeshData::Part& p : out.parts) {
    if (r.Left() < 12) return fail("cache file has bad parts");
    const uint8_t* rec = r.Take(12);
    p.firstIndex = LoadU32(rec);
    p.indexCount = LoadU32(rec + 4);
    p.material = int32_t(LoadU32(rec + 8));
    // firstIndex is tested first, so the subtraction cannot wrap, and no sum can overflow. With 36
    // indices, a part at 30 may have 6 but not 9. The material is compared in 64 bits because -1,
    // meaning none, would turn into 4294967295 next to an unsigned count.
    if (p.firstIndex > indexCount || p.indexCount > indexCount - p.firstIndex ||
        p.indexCount % 3 != 0 || p.material < -1 || int64_t(p.material) >= int64_t(materialCount))
      return fail("cache file has bad parts");
  }

  const bool materialsWhole = ReadMaterials(r, materialCount, textureCount, out);

  // Short material data is not reported here. It carries over into whole, which forces the first
  // texture's size to 0 and fails there.
  bool whole = materialsWhole;
  out.textures.resize(textureCount);
  for (RGBAImage& t : out.textures) {
    uint32_t width = 0, height = 0;
    whole = whole && r.U32(width);
    whole = whole && r.U32(height);
    // Also covers a width that was read while the height no longer fit.
    if (!whole) width = height = 0;
    if (width == 0 || height == 0 || width > kMeshCacheMaxTextureSide ||
        height > kMeshCacheMaxTextureSide)
      return fail("cache file has a bad texture");
    // Widened before multiplying, so the product is computed in 64 bits; it is compared with what
    // is left before the pixels are allocated.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (r.Left() < bytes) return fail("cache file is truncated");
    t.width = int32_t(width);
    t.height = int32_t(height);
    const uint8_t* pixels = r.Take(bytes);
    t.pixels.assign(pixels, pixels + bytes);
  }
  // Without textures the loop above never ran, so short materials have to be caught here.
  if (textureCount == 0 && !materialsWhole) return fail("cache file is damaged");

  out.isModel = true;
  // The bounds stored in the header are not read: cleaning may have moved positions to 0, so they
  // are computed anew.
  out.ComputeBounds();
  // Comes last because it hashes the textures, materials and parts as they now stand in out, after
  // their own clean-up.
  out.hash = FinishMeshHash(out, hashes.meshHash);
  return true;
}

}  // namespace dvk
