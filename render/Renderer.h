// The per-instance renderer. Each plug-in object owns one; all calls come from
// the host's render thread with the host's GL context current. Renderers on
// the same context share one SharedGL record.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <GL/glcorearb.h>

#include "core/MeshData.h"
#include "render/OutputPassCache.h"
#include "render/RenderTypes.h"
#include "render/SharedGL.h"

namespace dvk {

struct GpuMesh;
struct BatchSlot;

constexpr int kThumbW = 32;
constexpr int kThumbH = 18;
constexpr int kThumbBytes = kThumbW * kThumbH * 4;

// Upload budget shared by a context's renderers.
constexpr double kUploadWindowSeconds = 0.012;
constexpr uint64_t kUploadWindowBytes = 24ull << 20;

class Renderer {
 public:
  // No GL work. The destructor frees heap memory only: DeInitGL must have run
  // (without it the renderer's GL objects stay allocated until the context goes).
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Attaches to the record of the current context, creating it on first use.
  // False when no context is current (not attached) or the record's programs
  // did not all link (attached, counted in refs).
  bool InitGL();
  // Detaches and frees this renderer's GL objects; the last renderer of a
  // context frees the record. Keeps the draw and read framebuffer bindings.
  void DeInitGL();

  // --- Mesh upload ---
  // Makes the mesh the pending one; ignored while detached or for null.
  void SetMesh(std::shared_ptr<const MeshData> mesh);
  // Continues the pending upload within the context's budget and swaps the
  // pending mesh in once it is complete.
  void Update();
  // The drawable mesh's summary, or null while none is ready.
  const MeshInfo* DrawableMeshInfo() const;
  void ClearMesh();
  void ReleaseMeshes();

  // --- Frame ---
  // Draws one frame into the host framebuffer; false: the caller draws
  // Passthrough instead. viewport = x, y, width, height.
  bool Render(const RenderParams& params, const HostInput& input, uint32_t framebuffer,
              const int32_t viewport[4]);
  // The host picture unchanged, or transparent black without one.
  void Passthrough(const HostInput& input, uint32_t framebuffer, const int32_t viewport[4]);
  // Leaves the fixed GL state every entry ends with: the framebuffer and
  // viewport bound, program 0, vertex array 0, no texture on units 0..8 (unit 0
  // active), depth test off, depth writes on, culling, blending and scissor off,
  // no array, copy-write, pixel-pack or pixel-unpack buffer, alignments 4.
  void RestoreState(uint32_t framebuffer, const int32_t viewport[4]);
  // Makes cacheTex at least width x height (frame rendering).
  void EnsureCache(int32_t width, int32_t height);

  // --- Input read-back ---
  // Starts an asynchronous read of the host picture (or the rectangle u0, t0,
  // u1, t1 with t from the top) as an 8-bit mask of at most largestSize on the
  // longer side. keyMode: 0 alpha, 1 luma, 2 inverted luma.
  bool RequestMask(const HostInput& input, int32_t keyMode, int32_t largestSize,
                   const float* rect);
  // Collects a finished mask: width x height bytes, row 0 at the top. False
  // (outputs untouched) while none is ready or when the mapping failed.
  bool PollMask(std::vector<uint8_t>& bytes, int32_t& width, int32_t& height);
  // Read-backs in a row that found the picture unchanged (0 after a change or
  // before the first thumbnail).
  int32_t TrackInput(const HostInput& input);

  // --- Batching ---
  // Runs the post effects of every queued renderer of the context at once.
  void RunBatch(SharedGL& shared);
  // Leaves the batch queue and frees the slot with its scene texture.
  void FreeBatch();

  SharedGL* shared = nullptr;
  GpuMesh* mesh = nullptr;     // drawable
  GpuMesh* pending = nullptr;  // being uploaded
  MeshInfo info;
  MeshInfo pendingInfo;

  uint32_t cacheTex = 0, cacheFbo = 0;
  int32_t cacheAllocW = 0, cacheAllocH = 0;
  uint64_t renderedKey = 0;
  uint64_t cacheKey = 0;
  uint64_t cacheGen = 0;  // changes whenever the cache picture is drawn
  OutputCache output;     // the last output picture shown from a cache
  double lastSharedUse = -1.0;
  float cacheRect[4] = {0, 0, 1, 1};
  int32_t cacheW = 0, cacheH = 0;
  int32_t cacheShrink = 0;
  double lastActive = -1.0;
  BatchSlot* slot = nullptr;

  uint32_t maskTex = 0, maskFbo = 0, maskPbo = 0;
  GLsync maskFence = nullptr;
  int32_t maskW = 0, maskH = 0;
  bool maskPending = false;

  uint32_t thumbTex = 0, thumbFbo = 0;
  uint32_t thumbPbo[3] = {0, 0, 0};
  GLsync thumbFence[3] = {nullptr, nullptr, nullptr};
  int32_t thumbNext = 0;
  int32_t thumbCalls = 0;
  std::vector<uint8_t> lastThumb;
  int32_t stableCount = 0;
  bool haveThumb = false;

  RenderCounters counters;  // this renderer's own work

 private:
  bool RenderImpl(const RenderParams& params, const HostInput& input, uint32_t framebuffer,
                  const int32_t viewport[4]);
  void DropMeshRef(GpuMesh* m);
  // Removes this renderer from the record's renderer list, key table and batch queue.
  void Unregister();
  void FreeReadbackObjects();
};

}  // namespace dvk
