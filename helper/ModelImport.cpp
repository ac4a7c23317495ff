/*
 * Turns a scene read by Assimp into one vertex array, one index array and a part per material in
 * use. ImportScene reads the materials first, because their number sizes the triangle lists;
 * GatherGeometry then fills the lists, and BuildParts reduces, orders and joins them. The lists
 * index the shared vertex array, so reduction drops triangles but no vertices. The scene belongs
 * to the importer and lives only as long as it does, so what is kept is copied into the output.
 */
#include "helper/ModelImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

#include "core/MeshCache.h"
#include "helper/MemCap.h"
#include "helper/ModelMaterials.h"
#include "helper/ModelTextures.h"

namespace dvk {

namespace {

// PreTransformVertices bakes the node transforms into the vertices. GatherGeometry depends on
// that: it walks the flat mesh list and never looks at the nodes.
constexpr unsigned kImportSteps =
    aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
    aiProcess_GenSmoothNormals | aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure |
    aiProcess_RemoveRedundantMaterials | aiProcess_SortByPType | aiProcess_FindDegenerates |
    aiProcess_FindInvalidData | aiProcess_GenUVCoords | aiProcess_TransformUVCoords;
static_assert(kImportSteps == 0xF954B, "the import steps of the mesh cache's models");

constexpr float kSimplifyError = 0.02f;
constexpr float kSimplifyMaxError = 1.0f;  // relative to the mesh extent: no bound

bool SetError(std::string& error, std::string text) {
  if (text.size() > kMaxImportErrorBytes) text.resize(kMaxImportErrorBytes);
  error = std::move(text);
  return false;
}

// A quarter turn about the x axis, not a mirror, so triangle winding and tangent handedness
// survive: (1, 2, 3) becomes (1, 3, -2).
aiVector3D TurnZUp(const aiVector3D& v) { return aiVector3D(v.x, v.z, -v.y); }

Vertex MakeVertex(const aiMesh& mesh, unsigned i, bool zUp) {
  Vertex v{};
  aiVector3D p = mesh.mVertices[i];
  aiVector3D n = mesh.mNormals ? mesh.mNormals[i] : aiVector3D(0, 1, 0);
  aiVector3D t = mesh.mTangents ? mesh.mTangents[i] : aiVector3D(0, 0, 0);
  aiVector3D b = mesh.mBitangents ? mesh.mBitangents[i] : aiVector3D(0, 0, 0);
  if (zUp) {
    p = TurnZUp(p);
    n = TurnZUp(n);
    t = TurnZUp(t);
    b = TurnZUp(b);
  }
  const float pos[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; ++k) v.pos[k] = std::isfinite(pos[k]) ? pos[k] : 0.0f;
  const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A zero, NaN or infinite normal cannot be normalised, so straight up stands in for it.
  if (len > 1e-12f && std::isfinite(len))
    n /= len;
  else
    n = aiVector3D(0, 1, 0);
  v.nrm[0] = n.x;
  v.nrm[1] = n.y;
  v.nrm[2] = n.z;
  if (mesh.mTextureCoords[0]) {
    v.uv[0] = mesh.mTextureCoords[0][i].x;
    v.uv[1] = mesh.mTextureCoords[0][i].y;
  }
  if (mesh.mTangents) {
    v.tan[0] = t.x;
    v.tan[1] = t.y;
    v.tan[2] = t.z;
    // The bitangent itself is not stored. This sign tells on which side of the normal-tangent
    // plane it lies, so that it can be rebuilt from the cross product.
    v.tan[3] = ((n ^ t) * b) < 0.0f ? -1.0f : 1.0f;  // ^ cross, * dot
  } else {
    v.tan[3] = 1.0f;
  }
  if (mesh.mColors[0]) {
    const aiColor4D& c = mesh.mColors[0][i];
    const float ch[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < 4; ++k) {
      // Adding a half makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128. The
      // clamp comes before the cast because converting an out-of-range float to uint8_t is
      // undefined.
      const float s = ch[k] * 255.0f + 0.5f;
      v.col[k] = uint8_t(s > 0.0f ? (s < 255.0f ? s : 255.0f) : 0.0f);  // NaN gives 0
    }
  } else {
    v.col[0] = v.col[1] = v.col[2] = v.col[3] = 255;
  }
  v.region = float(kRegionModel);
  return v;
}

// Appends every triangle mesh's vertices and its whole, in-range triangles to
// the list of its material. False when the vertex limit would be passed.
bool GatherGeometry(const aiScene& scene, bool zUp, MeshData& out,
                    std::vector<std::vector<uint32_t>>& lists, uint64_t& triangles,
                    std::string& error) {
  triangles = 0;
  for (unsigned mi = 0; mi < scene.mNumMeshes; ++mi) {
    const aiMesh* mesh = scene.mMeshes[mi];
    if (!mesh || !(mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || mesh->mNumVertices == 0 ||
        !mesh->mVertices)
      continue;
    // Tested in 64 bits before anything is appended, which also keeps each index within uint32_t.
    if (uint64_t(out.vertices.size()) + mesh->mNumVertices > kMaxModelVertices)
      return SetError(error, "this model is too big (over 30 million vertices)");
    const uint32_t first = uint32_t(out.vertices.size());
    out.vertices.reserve(out.vertices.size() + mesh->mNumVertices);
    for (unsigned i = 0; i < mesh->mNumVertices; ++i) out.vertices.push_back(MakeVertex(*mesh, i, zUp));
    // A material number out of range falls back to list 0, which exists because ReadMaterials
    // returns at least one material.
    std::vector<uint32_t>& list = lists[mesh->mMaterialIndex < lists.size() ? mesh->mMaterialIndex : 0];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3 || !face.mIndices) continue;
      const unsigned* ix = face.mIndices;
      if (ix[0] >= mesh->mNumVertices || ix[1] >= mesh->mNumVertices || ix[2] >= mesh->mNumVertices)
        continue;
      // Face indices count from the start of their own mesh; first moves them to where that mesh
      // begins in the shared array.
      list.push_back(first + ix[0]);
      list.push_back(first + ix[1]);
      list.push_back(first + ix[2]);
      ++triangles;
    }
  }
  return true;
}

// The largest side decides, so a flat model passes although one of its extents is zero.
bool HasSize(const MeshData& m) {
  float extent = 0.0f;
  for (int k = 0; k < 3; ++k) extent = std::max(extent, m.boundsMax[k] - m.boundsMin[k]);
  return std::isfinite(extent) && extent > 1e-9f;
}

// Reduces list to about target indices into reduced and returns the count.
size_t ReduceList(const std::vector<uint32_t>& list, size_t target, const MeshData& mesh,
                  std::vector<uint32_t>& reduced) {
  const float* pos = &mesh.vertices[0].pos[0];
  const size_t vertexCount = mesh.vertices.size();
  // The simplifier may write as many indices as it was given, so the buffer takes the full size;
  // the caller trims it to the returned count.
  reduced.resize(list.size());
  size_t got = meshopt_simplify(reduced.data(), list.data(), list.size(), pos, vertexCount,
                                sizeof(Vertex), target, kSimplifyError, 0, nullptr);
  if (got <= target) return got;
  // The error bound stopped it early: let it go on to the target.
  got = meshopt_simplify(reduced.data(), list.data(), list.size(), pos, vertexCount, sizeof(Vertex),
                         target, kSimplifyMaxError, 0, nullptr);
  // Up to 5% over is accepted: a target of 3000 indices lets 3150 through.
  if (got <= target + target / 20) return got;
  // Topology held it back (seams, unwelded faces): cluster by position instead,
  // so that the budget holds whatever the mesh.
  std::vector<uint32_t> sloppy(list.size());
  const size_t loose = meshopt_simplifySloppy(sloppy.data(), list.data(), list.size(), pos,
                                              vertexCount, sizeof(Vertex), target,
                                              kSimplifyMaxError, nullptr);
  if (loose >= 3 && loose < got) {
    reduced.swap(sloppy);
    return loose;
  }
  return got;
}

}  // namespace

void BuildParts(std::vector<std::vector<uint32_t>>& lists, uint64_t triangleBudget, MeshData& out) {
  uint64_t triangles = 0;
  for (const auto& list : lists) triangles += list.size() / 3;
  const float ratio = triangles <= triangleBudget ? 1.0f : float(triangleBudget) / float(triangles);
  std::vector<uint32_t> reduced;
  for (size_t li = 0; li < lists.size(); ++li) {
    std::vector<uint32_t>& list = lists[li];
    if (list.empty()) continue;
    if (ratio < 1.0f) {
      // Rounded down to whole triangles: 30 indices at a ratio of 0.25 give 7.5, then 7, then 6.
      // The floor of 3 below keeps a small material from being asked to vanish.
      size_t target = size_t(float(list.size()) * ratio) / 3 * 3;
      if (target < 3) target = 3;
      const size_t got = ReduceList(list, target, out, reduced);
      // With less than one triangle left, the list stays unreduced. Otherwise the swap leaves the
      // old list's storage in reduced, as scratch for the next one.
      if (got >= 3) {
        reduced.resize(got);
        list.swap(reduced);
      }
    }
    meshopt_optimizeVertexCache(list.data(), list.data(), list.size(), out.vertices.size());
    MeshData::Part part;
    part.firstIndex = uint32_t(out.indices.size());
    part.indexCount = uint32_t(list.size());
    // The position of a list is its material number, so lists must keep the order of
    // out.materials.
    part.material = int32_t(li);
    out.indices.insert(out.indices.end(), list.begin(), list.end());
    out.parts.push_back(part);
    // Swapping with a temporary frees the storage at once, where clear would keep the capacity.
    std::vector<uint32_t>().swap(list);
  }
}

// The record sizes here must change together with what SerializeMesh writes. A 2048 x 2048 RGBA
// texture, for example, counts 8 + 16,777,216 bytes.
uint64_t MeshCacheFileSize(const MeshData& mesh) {
  uint64_t size = kMeshCacheHeaderSize + uint64_t(mesh.vertices.size()) * sizeof(Vertex) +
                  uint64_t(mesh.indices.size()) * 4 + uint64_t(mesh.parts.size()) * 12 +
                  uint64_t(mesh.materials.size()) * 56;
  for (const RGBAImage& t : mesh.textures) size += 8 + uint64_t(t.pixels.size());
  return size;
}

bool ImportScene(const std::string& path, bool zUp, uint64_t triangleBudget, MeshData& out,
                 std::string& error) {
  out = MeshData();
  Assimp::Importer importer;
  // Together with the SortByPType step, this drops points and lines instead of splitting them into
  // meshes of their own.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, 66.0f);
  importer.SetPropertyInteger(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, 0);
  const aiScene* scene = importer.ReadFile(path, kImportSteps);
  if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) ||
      scene->mNumMeshes == 0 || !scene->mMeshes) {
    // The importer catches a refused allocation itself; the flag tells why.
    const std::string why = importer.GetErrorString();
    if (gMemCapHit.load()) return SetError(error, kMemCapMessage);
    return SetError(error, why.empty() ? "no 3D meshes found in this file" : "cannot read this file: " + why);
  }

  TexCache cache;
  cache.scene = scene;
  cache.folder = ModelFolder(path);
  // Pictures loaded while the materials are read go straight into out.textures, and the materials
  // refer to them by index.
  cache.textures = &out.textures;
  out.materials = ReadMaterials(*scene, cache);

  std::vector<std::vector<uint32_t>> lists(out.materials.size());
  uint64_t triangles = 0;
  if (!GatherGeometry(*scene, zUp, out, lists, triangles, error)) return false;
  if (triangles == 0) return SetError(error, "no triangles found in this file");
  BuildParts(lists, triangleBudget, out);

  out.isModel = true;
  // HasSize reads the bounds, so they must be computed first.
  out.ComputeBounds();
  if (!HasSize(out)) return SetError(error, "the model has no size (all points in one place)");
  return true;
}

}  // namespace dvk
