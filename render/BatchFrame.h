// Where a frame hands over to the batch: the decision whether a rendered frame
// is batched, and the post effects of a batched frame (the previous run's
// result when it still fits, else a direct run on the slot's scene texture).
#pragma once
#include <cstdint>

#include "render/PostTargets.h"
#include "render/RenderFrame.h"
#include "render/RenderTypes.h"

namespace dvk {

class Renderer;
struct CompositeInput;

// Seconds an animating frame keeps its renderer counted as active, and the
// hold of a larger output's area over a smaller second output.
constexpr double kBatchActiveWindow = 1.0;
constexpr double kBatchAreaHold = 0.5;
// Rendered frames without batching after which a slot drops its scene texture.
constexpr int32_t kBatchIdleFrames = 300;

// Decides, for a frame of the attached renderer r that is rendered with plan
// (made for size), whether it goes through the batch; starts the pending run
// when a batched frame begins a new host frame; creates the slot on first use
// and keeps its scene texture sized (or drops it after long idling). True: the
// frame resolves into r.slot's texture and takes its effects from BatchedPost.
bool BatchFrame(Renderer& r, const RenderParams& params, const PostPlan& plan,
                const RenderSize& size, const int32_t viewport[4], double now);

// The effects of a batched frame whose scene is resolved into the slot
// texture: fills ci's scene texture, plan, layout, bloom mode and post mapping,
// then queues the frame for the next run. compositePixels as for RunPostDirect.
void BatchedPost(Renderer& r, const RenderParams& params, const PostPlan& plan,
                 const RenderSize& size, double compositePixels, CompositeInput& ci);

}  // namespace dvk
