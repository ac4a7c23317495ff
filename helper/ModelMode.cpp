// Model mode: a model file (native Cinema 4D and Blender files through the
// installed applications) into a mesh cache file.
#include <string>
#include <vector>

#include "core/Files.h"
#include "core/MeshCache.h"
#include "core/Paths.h"
#include "helper/Fail.h"
#include "helper/ImportModes.h"
#include "helper/ModelImport.h"
#include "helper/NativeConvert.h"

namespace dvk {

namespace {

// Files exported with Z up; everything else is read as Y up.
bool IsZUpFormat(const std::string& ext) {
  return ext == "stl" || ext == "3ds" || ext == "3mf" || ext == "amf";
}

// Whether the reader of the mesh cache file accepts the mesh's counts; the
// byte size is checked on the serialised file.
bool WithinReaderLimits(const MeshData& m) {
  return m.vertices.size() <= kMeshCacheMaxVertices && m.indices.size() <= kMeshCacheMaxIndices &&
         m.parts.size() <= kMeshCacheMaxParts && m.materials.size() <= kMeshCacheMaxMaterials &&
         m.textures.size() <= kMeshCacheMaxTextures;
}

}  // namespace

int ModelMode(const ImportArgs& a) {
  if (a.in.empty() || !FileExists(a.in)) return Fail(kStatusNotFound, "file not found");
  const std::string ext = FileExt(a.in);
  const uint64_t budget = uint64_t(a.maxTris);
  std::string source = a.in, converted, error;
  MeshData mesh;
  bool ok = false;

  if (ext == "c4d") {
    if (!ConvertC4d(a.in, converted, error)) return Fail(kStatusC4D, error);
    source = converted;
  }
  if (ext == "blend") {
    std::string convertError;
    if (ConvertBlend(a.in, converted, convertError)) {
      ok = ImportScene(converted, false, budget, mesh, error);
    } else {
      // No Blender converted it: the importer's own Blender reader may.
      std::string ownError;
      ok = ImportScene(a.in, true, budget, mesh, ownError);
      if (!ok) error = convertError;
    }
    if (!ok) {
      RemoveConverted(converted);
      return Fail(kStatusBlender, error);
    }
  } else {
    ok = ImportScene(source, IsZUpFormat(ext), budget, mesh, error);
  }
  RemoveConverted(converted);
  if (!ok) return Fail(kStatusImport, error);

  // Sized before it is built, so that a model too big for the file is told
  // as such rather than as running out of memory on the way.
  if (!WithinReaderLimits(mesh) || MeshCacheFileSize(mesh) > kMeshCacheMaxFileSize)
    return Fail(kStatusTooBig, "this model is too big after conversion");
  std::vector<uint8_t> bytes = SerializeMesh(mesh);
  mesh = MeshData();
  if (!WriteFileAtomic(a.out, bytes.data(), bytes.size()))
    return Fail(kStatusDiskFull, "cannot write the cache folder (disk full?)");
  return kStatusOk;
}

}  // namespace dvk
