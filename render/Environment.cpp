/*
 * Picks the texture to show for an environment index and moves an HDR row forward by one step per
 * call. The stage of a row is told by its slots in EnvState: nothing set starts a load, a set
 * hdriLoad is polled, a set hdriSrc means levels are being filtered, and a set envTex means ready.
 * Until then, or after a failure, the row's procedural fallback is returned. GL and loading work
 * goes through EnvOps.
 */
#include "render/Environment.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace dvk {

namespace {

EnvChoice Builtin(EnvState& state, int index, const EnvOps& ops) {
  index = std::clamp(index, 0, kBuiltinEnvCount - 1);
  if (!state.envTex[index]) {
    state.envTex[index] = ops.makeBuiltin(index);
    state.envMaxLod[index] = static_cast<float>(kBuiltinEnvLevels - 1);
  }
  return {state.envTex[index], state.envMaxLod[index], index};
}

int FloorLog2(int v) {
  int l = -1;
  for (; v > 0; v >>= 1) ++l;
  return l;
}

// Takes a finished load out of its slot and turns it into a source texture and
// an empty destination. False when the load failed or its result is unusable.
bool TakeLoad(EnvState& state, int row, HdriLoad& load, const EnvOps& ops) {
  const int index = kBuiltinEnvCount + row;
  const int w = load.width, h = load.height;
  if (!load.ok || w < kHdriMinWidth || h < kHdriMinHeight ||
      load.pixels.size() != static_cast<size_t>(w) * h * 4)
    return false;
  const int levels = HdriLevelCount(w);
  state.hdriSrc[row] = ops.uploadSource(w, h, load.pixels.data());
  state.hdriDst[row] = ops.makeDst(w, h, levels);
  state.hdriLevel[row] = 0;
  state.hdriWidth[row] = w;
  state.hdriHeight[row] = h;
  state.envMaxLod[index] = static_cast<float>(levels - 1);
  return true;
}

// Advances HDR row by at most one step; true when its texture is ready now.
bool StepHdri(EnvState& state, int row, const EnvOps& ops) {
  const int index = kBuiltinEnvCount + row;
  if (state.hdriSrc[row]) {
    // TakeLoad stored levels - 1 as the maximum lod, so the count is recovered from there; with 4
    // levels, the calls for levels 0 to 2 return false and level 3 finishes the row.
    const int levels = static_cast<int>(state.envMaxLod[index]) + 1;
    const int level = state.hdriLevel[row]++;
    ops.filterLevel(state.hdriSrc[row], state.hdriWidth[row], state.hdriDst[row], state.hdriWidth[row],
                    state.hdriHeight[row], level, levels);
    if (level < levels - 1) return false;
    ops.deleteTexture(state.hdriSrc[row]);
    state.hdriSrc[row] = 0;
    // Published only after the last level, so a half-filtered texture is never chosen.
    state.envTex[index] = state.hdriDst[row];
    state.hdriDst[row] = 0;
    return true;
  }
  // This copy keeps the load and its mutex alive after the slot is reset below; the lock, declared
  // later, is released first.
  if (std::shared_ptr<HdriLoad> load = state.hdriLoad[row]) {
    std::lock_guard<std::mutex> lock(load->mutex);
    if (!load->done) return false;
    state.hdriLoad[row].reset();
    if (!TakeLoad(state, row, *load, ops)) {
      state.hdriFailed[row] = true;
      LogMsg("HDRI %s not found or damaged - using the built-in light", kHdris[row].file);
    }
    return false;
  }
  state.hdriLoad[row] = ops.startLoad(row);
  return false;
}

}  // namespace

int HdriLevelCount(int width) {
  const int l = FloorLog2(width);
  if (l < 7) return 3;
  // Here l is 7 to 9: a width of 600 gives 9 and so 6 levels.
  if (l < 10) return l - 3;
  return 7;
}

EnvChoice SelectEnvironment(EnvState& state, int envIndex, const EnvOps& ops) {
  const int index = std::clamp(envIndex, 0, kEnvCount - 1);
  if (index < kBuiltinEnvCount) return Builtin(state, index, ops);
  const int row = index - kBuiltinEnvCount;
  // The order matters: a ready texture skips the step, and a failed row never reaches StepHdri,
  // which would start its load again.
  if (state.envTex[index] || (!state.hdriFailed[row] && StepHdri(state, row, ops)))
    return {state.envTex[index], state.envMaxLod[index], index};
  return Builtin(state, kHdris[row].fallbackEnv, ops);
}

void ReleaseEnvironments(EnvState& state, const std::function<void(uint32_t)>& deleteTexture) {
  for (uint32_t& t : state.envTex) {
    if (t) deleteTexture(t);
    t = 0;
  }
  for (int r = 0; r < kHdriCount; ++r) {
    if (state.hdriSrc[r]) deleteTexture(state.hdriSrc[r]);
    if (state.hdriDst[r]) deleteTexture(state.hdriDst[r]);
    state.hdriSrc[r] = state.hdriDst[r] = 0;
    if (state.hdriLoad[r]) state.hdriLoad[r]->cancel.store(true);
    state.hdriLoad[r].reset();
  }
}

}  // namespace dvk
