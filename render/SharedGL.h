// What the renderers of one GL context share: the programs, default textures,
// scene and post targets, the batch atlas, the environments, the GPU mesh cache
// and the upload window. One record per context in a process-wide registry,
// reference-counted by the renderers attached to it.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "render/Batch.h"
#include "render/Environment.h"
#include "render/PostTargets.h"
#include "render/Program.h"
#include "render/ProgramVariants.h"
#include "render/Targets.h"

namespace dvk {

class Renderer;
struct GpuMesh;

constexpr int kProgramCount = 13;

// Work counters that tests and benchmarks read.
struct RenderCounters {
  uint64_t scenePasses = 0;
  uint64_t composites = 0;
  uint64_t outputPasses = 0;
  uint64_t filterPasses = 0;
  uint64_t postRuns = 0;      // direct runs of the post-effect chain
  uint64_t batchRuns = 0;     // batch runs that drew at least one tile
  uint64_t batchResults = 0;  // frames composited with a batch result
  uint64_t bytesUploaded = 0;
};

struct SharedGL {
  // Context identity (registry key): the EGL context with its display, or the
  // GLX context with a null display.
  void* ctx = nullptr;
  void* display = nullptr;
  int32_t refs = 0;  // attached renderers, also those whose InitGL failed
  bool ok = false;   // all programs linked

  Program meshProg, envgenProg, envfilterProg, downProg, bloomsumProg, glintsrcProg, boxProg,
      streakProg, raysrcProg, raysProg, compositeProg, outputProg, maskProg;
  uint32_t emptyVao = 0;  // bound for every full-screen and quad pass
  // Mesh programs specialised for the materials in use, by shading key
  // (MeshShading.h), and output programs per background mode (RenderFrame.cpp).
  ProgramVariants meshVariants;
  ProgramVariants outputVariants;
  VariantBuilds builds;  // what the driver offers for building them

  Targets targets;
  PostTargets post;
  BatchAtlas atlas;
  int32_t batchGen = 0;
  std::vector<Renderer*> batchQueue;
  int32_t atlasShrink = 0;

  EnvState env;  // environment textures and HDR loads

  std::unordered_map<uint64_t, GpuMesh*> meshes;  // by mesh hash

  uint32_t whiteTex = 0;       // RGBA8 255,255,255,255
  uint32_t flatNormalTex = 0;  // RGBA8 128,128,255,255
  uint32_t zeroTex = 0;        // R16F 0

  double uploadStart = -1.0;  // start of the current upload window
  uint64_t uploadBytes = 0;   // bytes charged to it

  std::unordered_map<uint64_t, Renderer*> byKey;  // who last rendered a frame key
  std::vector<Renderer*> renderers;               // attached with a successful InitGL

  RenderCounters counters;  // context-wide totals
};

// The program table: member, name (used in log lines) and the shader files.
struct ProgramEntry {
  Program SharedGL::*member;
  const char* name;
  const char* vertexFile;
  const char* fragmentFile;
};
extern const ProgramEntry kPrograms[kProgramCount];

// The registry; gSharedMx also guards every SharedGL::refs.
extern std::vector<SharedGL*> gShared;
extern std::mutex gSharedMx;

// Identity of the current context: the EGL context and display, else the GLX
// context (display null). False when no context is current.
bool CurrentContextKey(void*& ctx, void*& display);

// Links the programs, makes the empty vertex array and the default textures and
// sets ok. Call with gSharedMx held and the record's context current.
void SetUpSharedGL(SharedGL& shared);

// Deletes every GL object the record owns (programs, targets, atlas,
// environments, cached meshes, defaults) and cancels running HDR loads. Call
// with gSharedMx held and the record's context current.
void ReleaseSharedGL(SharedGL& shared);

}  // namespace dvk
