// Renderer::Render: one host frame of the drawable mesh. Scene pass into the
// multisample HDR target, resolve, post effects, composite into the render
// cache (or straight to the host when animating over a transparent
// background), then the output pass over the chosen background. A still frame
// is rendered once and afterwards only shown from the cache, which renderers
// of one context share by frame key.
#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "core/Log.h"
#include "render/BatchFrame.h"
#include "render/Composite.h"
#include "render/EnvironmentGL.h"
#include "render/GlObjects.h"
#include "render/GpuMesh.h"
#include "render/MeshShading.h"
#include "render/OutputPassCache.h"
#include "render/PostChain.h"
#include "render/PostPlan.h"
#include "render/RenderClock.h"
#include "render/RenderFrame.h"
#include "render/Renderer.h"

namespace dvk {

namespace {

constexpr double kSharedUseHold = 0.5;  // seconds a wanted picture stays out of direct drawing
constexpr size_t kByKeyPrune = 65;      // key table size that triggers pruning
constexpr int32_t kShrinkFrames = 240;  // oversized-cache frames before it is reallocated

int32_t RoundUp(int32_t v, int32_t step) { return (v + step - 1) / step * step; }

// Caps the driver's limit at 4 samples; a limit of 0 or 1 gives 1.
int32_t WantedSamples() {
  GLint n = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &n);
  n = std::min(n, 4);
  return n < 2 ? 1 : n;
}

void BindTex(int unit, uint32_t tex) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
}

void Count(RenderCounters& own, RenderCounters& all, uint64_t RenderCounters::*field) {
  ++(own.*field);
  ++(all.*field);
}

// Unique over all renderers and contexts, so a kept output picture can name the
// exact cache picture it was made from.
uint64_t NextCacheGen() {
  // The first value handed out is 1, and the atomic keeps values unique even when contexts render
  // on different threads.
  static std::atomic<uint64_t> next{0};
  return ++next;
}

// The background actually drawn: the host picture only when there is one.
int32_t OutputBgMode(const RenderParams& p, const HostInput& input) {
  return p.bgMode == 1 && !input.texture ? 0 : p.bgMode;
}

}  // namespace

// Turns a normalised region (low x, low y, high x, high y) into its size on screen, pw x ph, and
// the size to render at. With a 1920x1080 viewport and region 0.25, 0, 0.75, 1 the screen size is
// 960x1080; a cap of 540 would give scale 0.5 and 480x540, provided kMinRenderSide is no larger.
RenderSize ComputeRenderSize(const float region[4], int32_t vw, int32_t vh, int32_t quality) {
  RenderSize r;
  const float fw = float(std::max(vw, 1)), fh = float(std::max(vh, 1));
  bool whole = false;
  // Tested before clamping, because a NaN passes through clamp and also fails the "< 0.001" test
  // below. One bad number selects the whole viewport.
  for (int i = 0; i < 4; ++i) whole = whole || !std::isfinite(region[i]);
  if (!whole) {
    for (int a = 0; a < 2; ++a) {
      r.lo[a] = std::clamp(region[a], 0.0f, 1.0f);
      // The high edge is never below the low one, so an inverted region gets size 0 and falls back
      // to the whole viewport as well.
      r.hi[a] = std::max(std::min(region[a + 2], 1.0f), r.lo[a]);
      whole = whole || r.hi[a] - r.lo[a] < 0.001f;
    }
  }
  if (whole) {
    r.lo[0] = r.lo[1] = 0.0f;
    r.hi[0] = r.hi[1] = 1.0f;
  }
  r.pw = (r.hi[0] - r.lo[0]) * fw;
  r.ph = (r.hi[1] - r.lo[1]) * fh;
  const float cap = float(kQualityCaps[std::clamp(quality, 0, 3)]);
  // The inner 1 keeps the division away from zero, and the outer 1 means a small region is never
  // rendered larger than it appears.
  const float s = std::min(cap / std::max({r.pw, r.ph, 1.0f}), 1.0f);
  r.rw = std::max(int32_t(lroundf(r.pw * s)), kMinRenderSide);
  r.rh = std::max(int32_t(lroundf(r.ph * s)), kMinRenderSide);
  return r;
}

// Converts the bloom reach from render pixels to screen pixels for a region that is widened by
// that reach on both sides. While the widened region fits the cap, nothing is scaled and the two
// are equal.
float BloomReachOnScreen(float bloomSize, float regionPx, int32_t quality) {
  const float reach = BloomReachPx(bloomSize);
  const float cap = float(kQualityCaps[std::clamp(quality, 0, 3)]);
  if (std::max(regionPx, 0.0f) + 2.0f * reach <= cap) return reach;
  if (cap <= 2.0f * reach) return kNoRegionLimit;
  // Solves x = reach * (region + 2x) / cap, since widening the region also lowers its render
  // scale. With reach 100, region 1000 and cap 1000, x is 100 * 1000 / 800 = 125: the widened 1250
  // pixels are scaled by 0.8, and 125 * 0.8 is 100 again. At cap <= 2 * reach there is no finite
  // solution, hence the test above.
  return reach * std::max(regionPx, 0.0f) / (cap - 2.0f * reach);
}

uint64_t FrameKey(int32_t envUsed, int32_t rw, int32_t rh, uint64_t paramsHash,
                  uint64_t meshHash) {
  uint64_t key = (uint64_t(int64_t(envUsed) + 1) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(uint32_t(rw)) << 40) ^ (uint64_t(uint32_t(rh)) << 20) ^ paramsHash ^
                 (meshHash * 0x9E3779B97F4A7C15ull);
  // Zero is reserved: renderedKey and cacheKey hold it when there is no picture, so a real frame
  // must never have it.
  return key ? key : 1;
}

// Remaps clip space so that the part between lo and hi fills the whole target. For lo 0.5 and hi
// 1, a point at x 0 becomes (0 - 0.5) / 0.5 = -1 and a point at x 1 stays 1. The matrix is
// column-major; z and w are copied, so depth and perspective do not change.
void CropViewProj(const float m[16], const float lo[2], const float hi[2], float out[16]) {
  const float sx = std::max(hi[0] - lo[0], 1e-6f), sy = std::max(hi[1] - lo[1], 1e-6f);
  for (int c = 0; c < 4; ++c) {
    const float* col = m + c * 4;
    float* o = out + c * 4;
    o[0] = (col[0] - col[3] * (lo[0] + hi[0] - 1.0f)) / sx;
    o[1] = (col[1] - col[3] * (lo[1] + hi[1] - 1.0f)) / sy;
    o[2] = col[2];
    o[3] = col[3];
  }
}

bool EnsureTargets(Targets& t, int32_t rw, int32_t rh) {
  // WantedSamples never exceeds 4, so a target that has 4 samples skips the driver query; one with
  // fewer is rebuilt when the answer has changed.
  if (t.msFbo && t.samples != 4 && WantedSamples() != t.samples) DestroyTargets(t);
  if (t.msFbo && t.w >= rw && t.h >= rh) return true;
  // The targets are shared by the context's renderers, so each side keeps its maximum: 640x384
  // asked for 300x700 becomes 640x704. Callers therefore use only the rw x rh corner.
  const int32_t w = RoundUp(std::max(t.w, rw), 64), h = RoundUp(std::max(t.h, rh), 64);
  DestroyTargets(t);
  t.w = w;
  t.h = h;
  t.samples = WantedSamples();
  glGenRenderbuffers(1, &t.msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, t.msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA16F, w, h);
  glGenRenderbuffers(1, &t.msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &t.msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msDepth);
  const bool msOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glGenTextures(1, &t.resolveTex);
  glBindTexture(GL_TEXTURE_2D, t.resolveTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &t.resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.resolveTex, 0);
  const bool resolveOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (msOk && resolveOk) return true;
  LogMsg("render targets %dx%d incomplete", w, h);
  // Freed, so that the next frame tries again instead of drawing into them.
  DestroyTargets(t);
  return false;
}

void Renderer::EnsureCache(int32_t width, int32_t height) {
  // An eighth of slack lets the picture grow a little without a new texture: 800x600 asks for
  // 900x675, which rounds up to 928x704.
  const int32_t gw = width + width / 8, gh = height + height / 8;
  int32_t nw = gw, nh = gh;
  if (cacheTex && cacheAllocW >= width && cacheAllocH >= height) {
    // The allocation is kept while the picture covers at least 30% of it, so 1000x1000 needs
    // 300000 used pixels. A picture that passes resets the counter, so only an unbroken run of
    // oversized calls leads to a smaller texture.
    if (double(cacheAllocW) * 0.3 * double(cacheAllocH) <= double(width) * double(height)) {
      cacheShrink = 0;
      return;
    }
    if (cacheShrink < kShrinkFrames) {
      ++cacheShrink;
      return;
    }
  } else {
    // Growing one side must not shrink the other. The shrinking path skips this and keeps the size
    // derived from the request.
    nw = std::max(gw, cacheAllocW);
    nh = std::max(gh, cacheAllocH);
  }
  nw = RoundUp(std::max(nw, 1), 32);
  nh = RoundUp(std::max(nh, 1), 32);
  if (cacheFbo) glDeleteFramebuffers(1, &cacheFbo);
  if (cacheTex) glDeleteTextures(1, &cacheTex);
  glGenTextures(1, &cacheTex);
  glBindTexture(GL_TEXTURE_2D, cacheTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &cacheFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, cacheFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cacheTex, 0);
  cacheAllocW = nw;
  cacheAllocH = nh;
  cacheW = width;
  cacheH = height;
  cacheShrink = 0;
  // The new texture has undefined content, so both keys are cleared; otherwise this renderer or
  // one sharing its cache would show it as a finished picture.
  renderedKey = 0;
  cacheKey = 0;
}

bool Renderer::Render(const RenderParams& params, const HostInput& input, uint32_t framebuffer,
                      const int32_t viewport[4]) {
  return RenderImpl(params, input, framebuffer, viewport);
}

namespace {

// Scene pass into the multisample target and its resolve into sceneFbo (the
// resolve target, or a batch slot's); leaves sceneFbo bound.
void DrawScene(SharedGL& s, const GpuMesh& mesh, const RenderParams& p, const RenderSize& size,
               const EnvChoice& env, const HostInput& input, uint32_t sceneFbo) {
  const Targets& t = s.targets;
  glBindFramebuffer(GL_FRAMEBUFFER, t.msFbo);
  glViewport(0, 0, size.rw, size.rh);
  // Alpha starts at 0, so pixels that no geometry covers stay transparent.
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  if (p.cullBack && !mesh.isModel) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  float viewProj[16];
  CropViewProj(p.viewProj, size.lo, size.hi, viewProj);
  MeshTextures tex;
  tex.env = env.texture;
  tex.envMaxLod = env.maxLod;
  tex.input = &input;
  DrawMesh(s, mesh, p, viewProj, tex);
  glBindVertexArray(s.emptyVao);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);

  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo);
  // GL requires equal rectangle sizes when the source is multisampled, so the resolve cannot
  // scale; any scaling is left to later passes.
  glBlitFramebuffer(0, 0, size.rw, size.rh, 0, 0, size.rw, size.rh, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
}

const char* OutputVertexSource() { return LookupShader("quad.vert.glsl"); }

std::string OutputSource(uint32_t bgMode) {
  const char* source = LookupShader("output.frag.glsl");
  std::string fs = source ? source : "";
  // Without "#version" the inner search gives npos, so the outer one fails too and the define goes
  // to the front. StartLink later inserts the common header directly after the version line, which
  // puts it ahead of this define.
  const size_t lineEnd = fs.find('\n', fs.find("#version"));
  fs.insert(lineEnd == std::string::npos ? 0 : lineEnd + 1,
            "#define OUTPUT_BG " + std::to_string(bgMode) + "\n");
  return fs;
}

// The output program for one background mode once the driver has built it in
// the background; the generic one until then.
Program& OutputProgramFor(SharedGL& s, int32_t bgMode) {
  // Only modes 0 to 3 get variants, matching the recipe's cap of 4, so these programs never evict
  // each other.
  if (bgMode < 0 || bgMode > 3) return s.outputProg;
  static const VariantRecipe kRecipe = {"output", 4, OutputVertexSource, OutputSource};
  return VariantFor(s.outputVariants, uint32_t(bgMode), s.outputProg, kRecipe, s.builds);
}

// The cached picture of src over the frame's background, into the host framebuffer.
void DrawOutput(SharedGL& s, const Renderer& src, const RenderParams& p, const HostInput& input,
                const EnvChoice& env, uint32_t framebuffer, const int32_t vp[4]) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(vp[0], vp[1], vp[2], vp[3]);
  const int32_t bgMode = OutputBgMode(p, input);
  Program& u = OutputProgramFor(s, bgMode);
  glUseProgram(u.id);
  float rect[4] = {0, 0, 1, 1};
  // With no background only the picture's rectangle is drawn, so the rest of the viewport has to
  // be cleared first. The other modes draw the full viewport.
  if (p.bgMode == 0) {
    ClearViewport(vp);
    std::copy(src.cacheRect, src.cacheRect + 4, rect);
  }
  const float a = src.cacheAllocW < 2 ? 1.0f : float(src.cacheAllocW);
  const float b = src.cacheAllocH < 2 ? 1.0f : float(src.cacheAllocH);
  glUniform4fv(u.U("uRect"), 1, rect);
  glUniform1i(u.U("uShowCache"), 1);
  glUniform1i(u.U("uCache"), 0);
  glUniform4fv(u.U("uCacheRect"), 1, src.cacheRect);
  // The picture fills only a corner of the cache texture, so coordinates are scaled to it: 800 of
  // 928 texels gives 0.862. uCacheMax stops half a texel earlier, at 799.5 / 928, so that linear
  // filtering does not mix in unused texels.
  glUniform2f(u.U("uCacheScale"), float(src.cacheW) / a, float(src.cacheH) / b);
  glUniform2f(u.U("uCacheMax"), (float(src.cacheW) - 0.5f) / a, (float(src.cacheH) - 0.5f) / b);
  glUniform1i(u.U("uBgMode"), bgMode);
  glUniform1i(u.U("uInput"), 1);
  glUniform2f(u.U("uInputMaxUV"), input.maxU, input.maxV);
  glUniform1i(u.U("uEnv"), 2);
  glUniform1f(u.U("uEnvRot"), p.envRot);
  glUniform3fv(u.U("uEnvTint"), 1, p.envTint);
  glUniform1f(u.U("uEnvIntensity"), p.envIntensity);
  glUniform1f(u.U("uEnvMaxLod"), env.maxLod);
  glUniformMatrix3fv(u.U("uViewRotInv"), 1, GL_FALSE, p.viewRotInv);
  glUniform2fv(u.U("uTanHalf"), 1, p.tanHalf);
  glUniform2fv(u.U("uLensShift"), 1, p.lensShift);
  // The white texture fills units that have no picture of their own. Binding from unit 2 down
  // leaves unit 0 active.
  BindTex(2, env.texture ? env.texture : s.whiteTex);
  BindTex(1, input.texture ? input.texture : s.whiteTex);
  BindTex(0, src.cacheTex);
  glBindVertexArray(s.emptyVao);
  if (rect[2] > rect[0] && rect[3] > rect[1]) glDrawArrays(GL_TRIANGLES, 0, 6);
}

OutputInputs MakeOutputInputs(const Renderer& src, const RenderParams& p, const HostInput& input,
                              const EnvChoice& env, const int32_t vp[4]) {
  // ShowFromCache compares this record to decide whether its kept picture still holds, so a new
  // value that DrawOutput reads belongs here too, or a stale picture would stay on screen. The
  // host texture and its extent are left out because no picture is kept while it is the
  // background.
  OutputInputs in;
  in.cacheGen[0] = uint32_t(src.cacheGen);
  in.cacheGen[1] = uint32_t(src.cacheGen >> 32);
  in.cacheTex = src.cacheTex;
  in.cacheW = src.cacheW;
  in.cacheH = src.cacheH;
  in.cacheAllocW = src.cacheAllocW;
  in.cacheAllocH = src.cacheAllocH;
  std::copy(src.cacheRect, src.cacheRect + 4, in.cacheRect);
  in.bgMode = OutputBgMode(p, input);
  std::copy(vp, vp + 4, in.viewport);
  in.envTex = env.texture;
  in.envIndex = env.index;
  in.envMaxLod = env.maxLod;
  in.envRot = p.envRot;
  in.envIntensity = p.envIntensity;
  std::copy(p.envTint, p.envTint + 3, in.envTint);
  std::copy(p.viewRotInv, p.viewRotInv + 9, in.viewRotInv);
  std::copy(p.tanHalf, p.tanHalf + 2, in.tanHalf);
  std::copy(p.lensShift, p.lensShift + 2, in.lensShift);
  return in;
}

// A frame shown from the cache: the kept output picture when it was made from
// the same inputs, else a new one made by the output pass; the pass straight
// into the host when the background is the live host picture or the host's
// framebuffer would not take an exact copy.
void ShowFromCache(SharedGL& s, Renderer& self, const Renderer& src, const RenderParams& p,
                   const HostInput& input, const EnvChoice& env, uint32_t framebuffer,
                   const int32_t vp[4]) {
  OutputCache& out = self.output;
  // A negative origin or empty viewport also rules out keeping, since the kept picture is drawn at
  // the same offset as in the host framebuffer.
  const bool keep = OutputBgMode(p, input) != 1 && vp[0] >= 0 && vp[1] >= 0 && vp[2] > 0 &&
                    vp[3] > 0 &&
                    FramebufferTakesOutputCopy(framebuffer);
  if (!keep) {
    out.valid = false;
    DrawOutput(s, src, p, input, env, framebuffer, vp);
    return;
  }
  const OutputInputs in = MakeOutputInputs(src, p, input, env, vp);
  if (!out.valid || !SameOutputInputs(in, out.inputs)) {
    // Cleared before the attempt, so a failed allocation leaves no stale picture marked valid and
    // the frame falls through to the direct pass below.
    out.valid = false;
    // The size includes the offset: a viewport at 100, 50 of 800x600 needs 900x650.
    if (EnsureOutputCache(out, vp[0] + vp[2], vp[1] + vp[3])) {
      DrawOutput(s, src, p, input, env, out.fbo, vp);
      out.inputs = in;
      out.valid = true;
    }
  }
  if (out.valid) {
    CopyOutputCache(out, framebuffer, vp);
    glViewport(vp[0], vp[1], vp[2], vp[3]);
  } else {
    DrawOutput(s, src, p, input, env, framebuffer, vp);
  }
}

}  // namespace

bool Renderer::RenderImpl(const RenderParams& params, const HostInput& input,
                          uint32_t framebuffer, const int32_t viewport[4]) {
  if (!shared || !shared->ok) return false;
  SharedGL& s = *shared;
  Update();
  if (!mesh || !mesh->ready) {
    // From Update onwards, every return runs RestoreState first, failures included; a new early
    // return must do the same.
    RestoreState(framebuffer, viewport);
    return false;
  }
  const RenderSize size = ComputeRenderSize(params.region, viewport[2], viewport[3],
                                            params.quality);
  if (!EnsureTargets(s.targets, size.rw, size.rh)) {
    RestoreState(framebuffer, viewport);
    return false;
  }
  const EnvChoice env = SelectFrameEnvironment(s, params.envIndex);
  const uint64_t key = FrameKey(env.index, size.rw, size.rh, params.paramsHash, mesh->hash);
  const double now = RenderNow();
  glBindVertexArray(s.emptyVao);

  const Renderer* shown = this;
  bool render = true;
  // A still frame is rendered only when its key differs from the cached one, or while it depends
  // on host input and stableCount is below 3. An animating frame starts out as one to render, but
  // the lookup below can still cancel that.
  if (params.animating)
    lastActive = now;
  else
    render = key != cacheKey || (params.inputDependent && stableCount < 3);
  if (render && !params.inputDependent) {
    auto found = s.byKey.find(key);
    // An entry can be outdated, because a renderer moves on to another key without removing the
    // old one. Only a matching renderedKey shows that the entry still holds.
    if (found != s.byKey.end() && found->second != this && found->second->renderedKey == key) {
      Renderer* other = found->second;
      if (other->cacheKey == key && other->cacheTex) {
        // This renderer's last picture is no longer what it shows, so its own table entry must
        // stop matching. Its cacheKey stays, so its cache can still serve a later still frame.
        renderedKey = 0;
        shown = other;
        render = false;
      } else {
        // The other renderer drew this picture straight to its host and has no copy to lend, so
        // this frame is still rendered here.
        other->lastSharedUse = now;  // its next frames go to its cache
      }
    }
  }

  if (render) {
    // Drawing directly composites at screen size, so it is allowed only up to 1.35 times the
    // rendered pixels. A 1280x720 render allows 1244160, so a 1920x1080 region with 2073600 goes
    // through the cache.
    const bool direct = params.animating && params.bgMode == 0 &&
                        now - lastSharedUse > kSharedUseHold &&
                        double(size.rw) * size.rh * 1.35 >= double(size.pw) * size.ph;
    const PostPlan plan = MakePostPlan(params, size.rw, size.rh, size.lo, size.hi);
    const bool batched = BatchFrame(*this, params, plan, size, viewport, now);
    // The slot is read only when BatchFrame returned true, so that call has to come first.
    DrawScene(s, *mesh, params, size, env, input,
              batched ? slot->fbo : s.targets.resolveFbo);
    Count(counters, s.counters, &RenderCounters::scenePasses);

    CompositeInput ci;
    ci.sceneTex = s.targets.resolveTex;
    ci.sceneW = s.targets.w;
    ci.sceneH = s.targets.h;
    ci.rw = size.rw;
    ci.rh = size.rh;
    ci.plan = plan;
    const double compositePixels =
        direct ? double(size.pw) * double(size.ph) : double(size.rw) * double(size.rh);
    if (batched) {
      BatchedPost(*this, params, plan, size, compositePixels, ci);
    } else {
      const PostResult post = RunPostDirect(s, params, plan, s.targets.resolveTex, s.targets.w,
                                            s.targets.h, compositePixels);
      ci.layout = post.layout;
      ci.bloomMode = post.bloomMode;
      if (plan.post) Count(counters, s.counters, &RenderCounters::postRuns);
    }

    if (direct) {
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
      glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
      ClearViewport(viewport);
      // In the host viewport the composite must be placed at its region. In the cache branch the
      // GL viewport is already exactly the picture, so the rectangle keeps its default.
      ci.rect[0] = size.lo[0];
      ci.rect[1] = size.lo[1];
      ci.rect[2] = size.hi[0];
      ci.rect[3] = size.hi[1];
    } else {
      EnsureCache(size.rw, size.rh);
      glBindFramebuffer(GL_FRAMEBUFFER, cacheFbo);
      glViewport(0, 0, size.rw, size.rh);
    }
    DrawComposite(s, params, ci);
    Count(counters, s.counters, &RenderCounters::composites);

    // Set after EnsureCache, which may zero both keys. A direct frame updates only renderedKey, so
    // the older cache picture and its key stay paired; this is why the sharing lookup tests both
    // keys.
    renderedKey = key;
    if (!direct) {
      cacheKey = key;
      cacheGen = NextCacheGen();
      cacheW = size.rw;
      cacheH = size.rh;
      cacheRect[0] = size.lo[0];
      cacheRect[1] = size.lo[1];
      cacheRect[2] = size.hi[0];
      cacheRect[3] = size.hi[1];
    }
    if (!params.inputDependent) {
      // Drops entries whose renderer has moved on to another key; current ones stay, so the table
      // may still exceed the limit. The values are plain pointers that are dereferenced here and
      // in the lookup, so an entry must be gone before its renderer is.
      if (s.byKey.size() >= kByKeyPrune) {
        for (auto it = s.byKey.begin(); it != s.byKey.end();)
          it = it->second->renderedKey != it->first ? s.byKey.erase(it) : std::next(it);
      }
      s.byKey[key] = this;
    }
    if (direct) {
      RestoreState(framebuffer, viewport);
      return true;
    }
  }
  // A newly rendered picture goes straight to the host. The kept output copy is made only when a
  // frame is served from a cache, so a picture that changes each frame does not pay for an extra
  // copy.
  if (render)
    DrawOutput(s, *shown, params, input, env, framebuffer, viewport);
  else
    ShowFromCache(s, *this, *shown, params, input, env, framebuffer, viewport);
  Count(counters, s.counters, &RenderCounters::outputPasses);
  RestoreState(framebuffer, viewport);
  return true;
}

}  // namespace dvk
