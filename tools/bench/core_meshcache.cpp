// Reading a large mesh cache file against its floor: one Hash64 pass over the
// same bytes plus a copy of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/Hash.h"
#include "core/MeshCache.h"

namespace {

constexpr uint32_t kVertices = 1000000;
constexpr uint32_t kIndices = 3000000;

// Built on the first call and shared by the three benchmarks. Each fetches it before its timing
// loop, so building and serialising the mesh is not measured.
const std::vector<uint8_t>& CacheFile() {
  static const std::vector<uint8_t> file = [] {
    dvk::MeshData mesh;
    mesh.vertices.resize(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
      dvk::Vertex& v = mesh.vertices[i];
      v = dvk::Vertex{};
      // Lays the vertices out as a grid of 1000 by 1000: i = 123456 gives x 456, y 123, z 1.0
      // (123456 % 7 is 4) and uv 0.456, 0.123.
      v.pos[0] = float(i % 1000);
      v.pos[1] = float(i / 1000);
      v.pos[2] = float(i % 7) * 0.25f;
      v.nrm[2] = 1.0f;
      v.uv[0] = float(i % 1000) / 1000.0f;
      v.uv[1] = float(i / 1000) / 1000.0f;
      v.tan[0] = v.tan[3] = 1.0f;
      v.col[0] = v.col[1] = v.col[2] = v.col[3] = 255;
      v.region = 3.0f;
    }
    mesh.indices.resize(kIndices);
    // The product wraps at 32 bits before the remainder is taken, which scatters neighbouring
    // indices while keeping each below kVertices: i = 1 gives 435761 and i = 2 gives 904226.
    for (uint32_t i = 0; i < kIndices; ++i) mesh.indices[i] = (i * 2654435761u) % kVertices;
    mesh.parts.push_back({0, kIndices, 0});
    mesh.materials.emplace_back();
    return dvk::SerializeMesh(mesh);
  }();
  return file;
}

void BM_ReadMeshCache(benchmark::State& state) {
  const std::vector<uint8_t>& file = CacheFile();
  for (auto _ : state) {
    // Declared inside the loop, so every read starts from an empty mesh, and allocating and
    // freeing its arrays is part of the measured time.
    dvk::MeshData mesh;
    std::string error;
    if (!dvk::DeserializeMesh(file.data(), file.size(), mesh, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(mesh.hash);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadMeshCache)->Unit(benchmark::kMillisecond);

// The floor the reader is measured against: hash the body, copy the bytes.
void BM_HashAndCopy(benchmark::State& state) {
  const std::vector<uint8_t>& file = CacheFile();
  for (auto _ : state) {
    // The first 64 bytes are left out of the hash but are still copied below. The subtraction is
    // unsigned, so the file must hold at least 64 bytes.
    const uint64_t h = dvk::Hash64(file.data() + 64, file.size() - 64, dvk::kHashSeed);
    std::vector<uint8_t> copy(file.size());
    std::memcpy(copy.data(), file.data(), file.size());
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_HashAndCopy)->Unit(benchmark::kMillisecond);

// Both, alternately in every iteration, so that load on the machine weighs
// on them alike; "ratio" is reading time over the floor's.
void BM_ReadOverFloor(benchmark::State& state) {
  const std::vector<uint8_t>& file = CacheFile();
  double readSeconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      // The inner braces destroy the mesh before t1 is taken, so freeing it counts as reading
      // time. The copy below is likewise freed before t2, which charges both sides for their own
      // memory.
      dvk::MeshData mesh;
      std::string error;
      dvk::DeserializeMesh(file.data(), file.size(), mesh, error);
      benchmark::DoNotOptimize(mesh.hash);
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      const uint64_t h = dvk::Hash64(file.data() + 64, file.size() - 64, dvk::kHashSeed);
      std::vector<uint8_t> copy(file.size());
      std::memcpy(copy.data(), file.data(), file.size());
      benchmark::DoNotOptimize(h);
      benchmark::DoNotOptimize(copy.data());
    }
    auto t2 = std::chrono::steady_clock::now();
    readSeconds += std::chrono::duration<double>(t1 - t0).count();
    floorSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["read_ms"] = 1000 * readSeconds / n;
  state.counters["floor_ms"] = 1000 * floorSeconds / n;
  // A ratio of the summed times, not a mean of the ratios per iteration, so one disturbed
  // iteration weighs only by its length.
  state.counters["ratio"] = readSeconds / floorSeconds;
}
BENCHMARK(BM_ReadOverFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
