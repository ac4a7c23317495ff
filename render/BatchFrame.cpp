/*
 * Decides whether a frame joins the batch and supplies its effects if it does. BatchFrame comes
 * first: it tests the frame, may start the pending run and sizes the slot texture; after the scene
 * is resolved there, BatchedPost picks the effects and queues the frame. The effects of a batched
 * frame therefore usually come from the frame before it, which the region mapping makes up for.
 */
#include "render/BatchFrame.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <limits>

#include "render/Batch.h"
#include "render/Composite.h"
#include "render/PostChain.h"
#include "render/Renderer.h"

namespace dvk {

namespace {

bool IsCandidate(const SharedGL& s, const RenderParams& p, const PostPlan& plan,
                 const RenderSize& size, double now) {
  if (!plan.post || !p.animating || double(size.rw) * double(size.rh) > kBatchMaxPixels)
    return false;
  int active = 0;
  // A negative lastActive marks a renderer that has not been active and is not counted.
  for (const Renderer* r : s.renderers)
    active += r->lastActive >= 0.0 && now - r->lastActive < kBatchActiveWindow;
  return active >= kBatchMinActive;
}

int32_t ViewportArea(const int32_t vp[4]) {
  // The product is formed in 64 bits and capped, as two large sides could overflow 32 bits.
  const int64_t area = int64_t(std::max(vp[2], 1)) * int64_t(std::max(vp[3], 1));
  return int32_t(std::min<int64_t>(area, std::numeric_limits<int32_t>::max()));
}

// Steps 3 to 5 of the decision for a candidate frame with a slot.
bool TakesBatch(Renderer& r, BatchSlot& slot, const RenderParams& p, const int32_t vp[4],
                double now) {
  const int32_t area = ViewportArea(vp);
  // A second, smaller output of the instance (a preview) renders its own effects.
  if (area < slot.maxArea && now - slot.maxAreaTime <= kBatchAreaHold) return false;
  // An equal or larger output takes over at once, a smaller one after the hold ends. A 480 x 270
  // preview thus stays out while a 1920 x 1080 output was drawn within the last half second.
  slot.maxArea = area;
  slot.maxAreaTime = now;
  if (!slot.queued) return true;
  // Drawn again within the same host frame: only the first draw is batched.
  if (p.hostTime >= 0.0 && p.hostTime == slot.params.hostTime) return false;
  // A slot still queued here belongs to an earlier frame, so the first renderer to return starts
  // the run for the whole queue. A negative hostTime cannot match and also leads here.
  r.RunBatch(*r.shared);
  return true;
}

void SizeSlotTexture(BatchSlot& slot, bool batched, int32_t rw, int32_t rh) {
  if (!batched) {
    // Tested before counting, so 300 idle frames pass and the next one frees the texture; the
    // counter then stays at its cap.
    if (slot.idleFrames >= kBatchIdleFrames && slot.tex) FreeBatchSlotTex(slot);
    slot.idleFrames = std::min(slot.idleFrames + 1, kBatchIdleFrames);
    return;
  }
  slot.idleFrames = 0;
  int32_t w = slot.w, h = slot.h;
  if (!NextSlotSize(w, h, slot.shrink, slot.tex != 0, rw, rh)) return;
  FreeTexFbo(slot.tex, slot.fbo);
  MakePostTex(slot.tex, slot.fbo, w, h);
  slot.w = w;
  slot.h = h;
  slot.resultValid = false;
}

}  // namespace

bool BatchFrame(Renderer& r, const RenderParams& params, const PostPlan& plan,
                const RenderSize& size, const int32_t viewport[4], double now) {
  bool batched = false;
  if (IsCandidate(*r.shared, params, plan, size, now)) {
    if (!r.slot) r.slot = new BatchSlot;
    batched = TakesBatch(r, *r.slot, params, viewport, now);
  }
  if (!r.slot) return false;
  // Also called for frames that are not batched, since that is how idle time is counted.
  SizeSlotTexture(*r.slot, batched, size.rw, size.rh);
  return batched && r.slot->fbo != 0;
}

void BatchedPost(Renderer& r, const RenderParams& params, const PostPlan& plan,
                 const RenderSize& size, double compositePixels, CompositeInput& ci) {
  SharedGL& s = *r.shared;
  BatchSlot& slot = *r.slot;
  ci.sceneTex = slot.tex;
  ci.sceneW = slot.w;
  ci.sceneH = slot.h;
  const uint64_t sig = PlanSignature(plan, params);
  // The result must exist, come from the latest run and have been made with the same kind of plan;
  // otherwise the effects are made directly from this frame.
  if (slot.resultValid && slot.resultGen == s.batchGen && slot.resultSig == sig) {
    ci.plan = slot.resultPlan;
    ci.layout = slot.resultLayout;
    ci.bloomMode = kBloomComposite;
    BatchPostXf(size.lo, size.hi, slot.resultRegion, ci.postXf);
    ++r.counters.batchResults;
    ++s.counters.batchResults;
  } else {
    const PostResult post =
        RunPostDirect(s, params, plan, slot.tex, slot.w, slot.h, compositePixels);
    ci.plan = plan;
    ci.layout = post.layout;
    ci.bloomMode = post.bloomMode;
    ++r.counters.postRuns;
    ++s.counters.postRuns;
  }
  // The flag keeps a renderer from entering the queue twice. The slot's fields are replaced after
  // the result was read above, and the next run works from them.
  if (!slot.queued) s.batchQueue.push_back(&r);
  slot.queued = true;
  slot.params = params;
  slot.plan = plan;
  slot.planSig = sig;
  slot.region[0] = size.lo[0];
  slot.region[1] = size.lo[1];
  slot.region[2] = size.hi[0];
  slot.region[3] = size.hi[1];
}

}  // namespace dvk
