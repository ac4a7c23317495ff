// Choosing the environment of a frame. Procedural environments are made on
// first use; an HDR environment shows its procedural fallback while its file
// loads in the background and while it is prefiltered, one level per frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "render/EnvironmentTables.h"
#include "render/HdrLoad.h"

namespace dvk {

// Size and level count of a procedural environment.
constexpr int kBuiltinEnvWidth = 512;
constexpr int kBuiltinEnvHeight = 256;
constexpr int kBuiltinEnvLevels = 6;

// Smallest HDR picture the renderer takes from a load.
constexpr int kHdriMinWidth = 8;
constexpr int kHdriMinHeight = 4;

// Prefiltered levels of an HDR picture of the given width: 3 below 128 pixels,
// one per power of two from 128 (4 levels) up to 7 levels from 1024 on.
int HdriLevelCount(int width);

// Environment textures and HDR loads of one GL context. Texture names are 0
// when not made yet.
struct EnvState {
  uint32_t envTex[kEnvCount] = {};    // prefiltered texture per environment index
  float envMaxLod[kEnvCount] = {};    // its highest prefiltered level
  std::shared_ptr<HdriLoad> hdriLoad[kHdriCount];  // running load per HDR row
  bool hdriFailed[kHdriCount] = {};   // never retried
  uint32_t hdriSrc[kHdriCount] = {};  // loaded picture being prefiltered
  uint32_t hdriDst[kHdriCount] = {};  // prefiltered texture under construction
  int32_t hdriLevel[kHdriCount] = {}; // next level to filter
  int32_t hdriWidth[kHdriCount] = {};
  int32_t hdriHeight[kHdriCount] = {};
};

// The work behind the choice; the GL versions are in EnvironmentGL.h, tests
// put counting stand-ins here.
struct EnvOps {
  // Draws and prefilters procedural environment 0..10 (kBuiltinEnvLevels levels).
  std::function<uint32_t(int index)> makeBuiltin;
  // Starts the background load of an HDR row.
  std::function<std::shared_ptr<HdriLoad>(int row)> startLoad;
  // Uploads a loaded picture (half-float RGBA, bottom row first) with its mip chain.
  std::function<uint32_t(int width, int height, const uint16_t* pixels)> uploadSource;
  // Allocates an empty prefiltered texture with the given level count.
  std::function<uint32_t(int width, int height, int levels)> makeDst;
  // Filters one level of dst from src.
  std::function<void(uint32_t src, int srcWidth, uint32_t dst, int width, int height, int level,
                     int levels)>
      filterLevel;
  std::function<void(uint32_t texture)> deleteTexture;
};

struct EnvChoice {
  uint32_t texture = 0;  // bind on unit 0
  float maxLod = 0;      // uniform uEnvMaxLod
  int index = 0;         // environment actually shown; part of the frame's cache key
};

// Called once per frame with RenderParams::envIndex (clamped to 0..20). Never
// waits for a load; at most one filter pass for an HDR row per call.
EnvChoice SelectEnvironment(EnvState& state, int envIndex, const EnvOps& ops);

// Deletes every texture of the state and cancels running loads (their tasks
// stop at the next row; results are dropped with the last owner).
void ReleaseEnvironments(EnvState& state, const std::function<void(uint32_t)>& deleteTexture);

}  // namespace dvk
