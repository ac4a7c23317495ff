// Mesh cache file bytes, as the plug-in reads them back from the cache folder.
#include <cstdint>
#include <string>

#include "core/MeshCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dvk::MeshData mesh;
  std::string error;
  dvk::DeserializeMesh(data, size, mesh, error);
  return 0;
}
