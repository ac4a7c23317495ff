// Model import stages on Assimp's test models: the whole import with and
// without a triangle budget, and the reduction and ordering of the parts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/MeshCache.h"
#include "helper/ModelImport.h"

namespace {

const std::string kModels = "/usr/share/assimp/models/";
const char* const kFiles[] = {"OBJ/spider.obj", "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                              "PLY/Wuson.ply"};

// The first argument is an index into kFiles, the second the triangle budget. Each iteration
// repeats the whole import into a fresh mesh, reading the file included.
void BM_ImportScene(benchmark::State& state) {
  const std::string path = kModels + kFiles[state.range(0)];
  const uint64_t budget = uint64_t(state.range(1));
  size_t triangles = 0;
  for (auto _ : state) {
    dvk::MeshData m;
    std::string error;
    if (!dvk::ImportScene(path, false, budget, m, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Three indices make a triangle. The count of the last import goes into the label, which shows
    // what the budget left of the model.
    triangles = m.indices.size() / 3;
  }
  state.SetLabel(std::string(kFiles[state.range(0)]) + " -> " + std::to_string(triangles) + " tris");
}
BENCHMARK(BM_ImportScene)
    ->ArgsProduct({{0, 1, 2}, {3000000, 1000}})
    ->Unit(benchmark::kMillisecond);

// Budget reduction and vertex-cache order alone, on the engine's parts.
void BM_BuildParts(benchmark::State& state) {
  dvk::MeshData base;
  std::string error;
  // Imported once, outside the timing, with a budget far above the largest one timed below
  // (3000000).
  if (!dvk::ImportScene(kModels + kFiles[1], false, 50000000, base, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::vector<uint32_t>> parts;
  // Cuts the shared index array into one list per part, the form BuildParts takes: firstIndex 6
  // with indexCount 3 copies the indices at 6, 7 and 8.
  for (const dvk::MeshData::Part& p : base.parts)
    parts.emplace_back(base.indices.begin() + p.firstIndex,
                       base.indices.begin() + p.firstIndex + p.indexCount);
  for (auto _ : state) {
    // Every iteration gets its own copies of the vertices and lists, so nothing BuildParts changes
    // in them reaches the next one. The copying is done while the timer is paused.
    state.PauseTiming();
    dvk::MeshData m;
    m.vertices = base.vertices;
    std::vector<std::vector<uint32_t>> lists = parts;
    state.ResumeTiming();
    dvk::BuildParts(lists, uint64_t(state.range(0)), m);
    benchmark::DoNotOptimize(m.indices.data());
  }
}
BENCHMARK(BM_BuildParts)->Arg(3000000)->Arg(20000)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SerializeMesh(benchmark::State& state) {
  dvk::MeshData m;
  std::string error;
  if (!dvk::ImportScene(kModels + kFiles[1], false, 50000000, m, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(dvk::SerializeMesh(m).size());
  // The rate is based on the size of the cache file, not on the mesh's size in memory.
  state.SetBytesProcessed(int64_t(state.iterations() * dvk::MeshCacheFileSize(m)));
}
BENCHMARK(BM_SerializeMesh)->Unit(benchmark::kMillisecond);

}  // namespace
