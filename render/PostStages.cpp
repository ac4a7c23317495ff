/*
 * Draws the single stages of the post chain, each as one triangle over a viewport on its
 * destination tile. Apart from the bloom sum, a stage expects its destination framebuffer to be
 * bound already, and all of them need a bound vertex array. Textures can be larger than the
 * picture in them, so the stages pass scales and clamps for the used part. The bloom sum also
 * rewrites the layout, so that later readers find its result.
 */
#include "render/PostStages.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>

#include "render/PostPlan.h"
#include "render/SharedGL.h"

namespace dvk {

namespace {

// A source tile: texture size, corner and used size, in texels.
struct Tile {
  float W, H, x, y, uw, uh;
};

// Texture sizes are raised to 1 because the stages divide by them.
Tile MakeTile(int32_t W, int32_t H, int32_t x, int32_t y, int32_t uw, int32_t uh) {
  return {float(std::max(W, 1)), float(std::max(H, 1)), float(x), float(y), float(uw), float(uh)};
}

void Uniform2(Program& p, const char* name, float a, float b) { glUniform2f(p.U(name), a, b); }

// Corner offset and the clamp of the tile's texel centres, under the given names.
void TileUniforms(Program& p, const Tile& t, const char* off, const char* mn, const char* mx) {
  glUniform2f(p.U(off), t.x / t.W, t.y / t.H);
  // The clamp lies half a texel inside the tile, so bilinear sampling cannot mix in texels outside
  // it. A 540-wide tile at corner 0 of a 1024-wide texture gives 0.5 / 1024 to 539.5 / 1024.
  glUniform2f(p.U(mn), (t.x + 0.5f) / t.W, (t.y + 0.5f) / t.H);
  glUniform2f(p.U(mx), (t.x + t.uw - 0.5f) / t.W, (t.y + t.uh - 0.5f) / t.H);
}

// Viewport on the destination tile, the program, and the source on unit 0.
Program& Begin(Program& p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t src) {
  glViewport(x, y, w, h);
  glUseProgram(p.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src);
  glUniform1i(p.U("uSrc"), 0);
  return p;
}

void Draw() { glDrawArrays(GL_TRIANGLES, 0, 3); }

float SoftnessOf(const RenderParams& params) {
  return std::isnan(params.glintSoftness) ? 0.0f : std::clamp(params.glintSoftness, 0.0f, 1.0f);
}

}  // namespace

void StageDown(SharedGL& s, const RenderParams& params, const PostPlan& plan,
               const PostLayout& layout, int i, uint32_t sceneTex, int32_t sceneW,
               int32_t sceneH) {
  // Level 0 reads the picture in the scene texture's corner; a later level reads the tile written
  // just before, so levels must run in ascending order.
  const Tile src = i == 0 ? MakeTile(sceneW, sceneH, 0, 0, plan.rw, plan.rh)
                          : MakeTile(layout.levelW[i - 1], layout.levelH[i - 1],
                                     layout.levelX[i - 1], layout.levelY[i - 1], plan.lw[i - 1],
                                     plan.lh[i - 1]);
  Program& p = Begin(s.downProg, layout.levelX[i], layout.levelY[i], plan.lw[i], plan.lh[i],
                     i == 0 ? sceneTex : layout.levelTex[i - 1]);
  Uniform2(p, "uSrcTexel", 1.0f / src.W, 1.0f / src.H);
  TileUniforms(p, src, "uSrcOff", "uSrcMin", "uSrcMax");
  Uniform2(p, "uUVScale", src.uw / src.W, src.uh / src.H);
  // The user's threshold applies once, on the way into level 0; later levels receive -1 since
  // their input has been through it.
  glUniform1f(p.U("uThreshold"), i == 0 ? params.bloomThreshold : -1.0f);
  glUniform1f(p.U("uKnee"), 0.5f);
  glUniform1f(p.U("uCap"), 64.0f);
  glUniform1i(p.U("uWide"), i > 0 ? 1 : 0);
  Draw();
}

void StageGlintSrc(SharedGL& s, const RenderParams& params, const PostPlan& plan,
                   const PostLayout& layout) {
  const int G = plan.glintLevel;
  const Tile src = MakeTile(layout.levelW[G], layout.levelH[G], layout.levelX[G], layout.levelY[G],
                            plan.lw[G], plan.lh[G]);
  Program& p = Begin(s.glintsrcProg, layout.glintX, layout.glintY, plan.lw[G], plan.lh[G],
                     layout.levelTex[G]);
  Uniform2(p, "uSrcScale", src.uw / src.W, src.uh / src.H);
  TileUniforms(p, src, "uSrcOff", "uSrcMin", "uSrcMax");
  Uniform2(p, "uSrcSize", src.W, src.H);
  // A negative threshold acts as 0: every lit texel passes either way, and the
  // shader divides by the brightness above it.
  const float threshold = std::max(params.glintThreshold, 0.0f);
  // The threshold is scaled by level: the factor is 1 at level 1, 0.3025 at level 3 and about 1.82
  // at level 0.
  glUniform1f(p.U("uThreshold"), std::pow(0.55f, float(G - 1)) * threshold);
  Uniform2(p, "uIso", 1.8f, 3.0f);
  glUniform1i(p.U("uPeaks"), GlintStyleRow(params.glintStyle).peaks);
  glUniform1f(p.U("uTwinkle"), params.twinkle);
  glUniform1f(p.U("uTime"), params.time);
  Draw();
}

void StageBox(SharedGL& s, const PostPlan& plan, const PostLayout& layout, int i) {
  // Step i starts at 1 and shrinks the tile of level k - 1 to level k. The two glint textures swap
  // roles, so the caller must bind glintFbo[i & 1]; binding the other one would make the stage
  // read its own destination.
  const int k = plan.glintLevel + i;
  const Tile src = MakeTile(layout.glintW, layout.glintH, layout.glintX, layout.glintY,
                            plan.lw[k - 1], plan.lh[k - 1]);
  Program& p = Begin(s.boxProg, layout.glintX, layout.glintY, plan.lw[k], plan.lh[k],
                     layout.glintTex[(i & 1) ^ 1]);
  // Twice the destination size, not the source size, keeps the scale at exactly two texels per
  // pixel. A 135-wide tile shrinks to 68, which spans 136 texels, and the clamp catches the extra
  // one.
  Uniform2(p, "uScale", 2.0f * float(plan.lw[k]) / src.W, 2.0f * float(plan.lh[k]) / src.H);
  TileUniforms(p, src, "uOff", "uMin", "uMax");
  Uniform2(p, "uTexel", 1.0f / src.W, 1.0f / src.H);
  Draw();
}

void StageStreak(SharedGL& s, const RenderParams& params, const PostPlan& plan,
                 const PostLayout& layout) {
  const int S = plan.streakLevel, G = plan.glintLevel;
  const GlintStyle& row = GlintStyleRow(params.glintStyle);
  const Tile src =
      MakeTile(layout.glintW, layout.glintH, layout.glintX, layout.glintY, plan.lw[S], plan.lh[S]);
  // The streaks are drawn at level 1 size, whatever level they sample.
  Program& p = Begin(s.streakProg, layout.halfX, layout.halfY, plan.lw[1], plan.lh[1],
                     layout.glintTex[layout.glintParity & 1]);
  TileUniforms(p, src, "uSrcOff", "uSrcMin", "uSrcMax");
  Uniform2(p, "uUVScale", src.uw / src.W, src.uh / src.H);
  // For style gain 1.6, glint level 2 and streak level 3 this is 0.33 * 1.6 * 2.56 * 2.5, about
  // 3.38.
  const float gain = 0.33f * row.gain * std::pow(1.6f, float(G)) * std::pow(2.5f, float(S - G));
  glUniform1f(p.U("uGain"), gain);
  glUniform1f(p.U("uCenter"), row.center);
  glUniform1f(p.U("uFalloff"), (1.0f - 0.35f * SoftnessOf(params)) * row.falloff);
  glUniform1i(p.U("uSteps"), plan.steps);
  glUniform1i(p.U("uArms"), row.arms);
  glUniform1i(p.U("uSpectral"), row.spectral);
  glUniform3fv(p.U("uTint"), 1, params.glintColor);
  // Anamorphic turns by a quarter of its default angle so it lies horizontal.
  const float turn = params.glintStyle == 5 ? 0.7853982f : 0.0f;
  // All four arms are uploaded, so the unused ones stay zero.
  float arms[4][4] = {};
  for (int k = 0; k < row.arms && k < 4; ++k) {
    const float a = row.angle[k] * 0.01745329f + params.glintAngle - turn;
    // The step length is in texels of the streak level; dividing by width and height separately
    // keeps the angle right in a texture that is not square.
    arms[k][0] = std::cos(a) * plan.stepLen / src.W;
    arms[k][1] = std::sin(a) * plan.stepLen / src.H;
    arms[k][2] = row.len[k];
    arms[k][3] = row.bri[k];
  }
  glUniform4fv(p.U("uArm"), 4, &arms[0][0]);
  Draw();
}

void StageRays(SharedGL& s, const RenderParams& params, const PostPlan& plan,
               const PostLayout& layout, int pass, uint32_t sceneTex, int32_t sceneW,
               int32_t sceneH) {
  // A negative pass makes the ray source from the scene; it must run before pass 0, which reads
  // it.
  if (pass < 0) {
    const float W0 = float(std::max(sceneW, 1)), H0 = float(std::max(sceneH, 1));
    Program& p =
        Begin(s.raysrcProg, layout.halfX, layout.halfY, plan.lw[1], plan.lh[1], sceneTex);
    Uniform2(p, "uUVScale", float(plan.rw) / W0, float(plan.rh) / H0);
    Uniform2(p, "uSrcMax", (float(plan.rw) - 0.5f) / W0, (float(plan.rh) - 0.5f) / H0);
    Uniform2(p, "uSrcTexel", 1.0f / W0, 1.0f / H0);
    glUniform1f(p.U("uThreshold"), 0.55f);
    Draw();
    return;
  }
  const Tile src =
      MakeTile(layout.halfW, layout.halfH, layout.halfX, layout.halfY, plan.lw[1], plan.lh[1]);
  Program& p = Begin(s.raysProg, layout.halfX, layout.halfY, plan.lw[1], plan.lh[1],
                     layout.raysTex[pass & 1]);
  Uniform2(p, "uUVScale", src.uw / src.W, src.uh / src.H);
  TileUniforms(p, src, "uSrcOff", "uSrcMin", "uSrcMax");
  glUniform2fv(p.U("uCenter"), 1, plan.raysCenter);
  // Staying at or below 0.8 keeps the logarithm of 1 - t finite.
  const float t =
      std::isnan(params.raysLength) ? 0.05f : std::clamp(params.raysLength, 0.05f, 0.8f);
  // The log step grows eightfold from pass to pass: a length of 0.5 gives about 0.00135, 0.0108
  // and 0.0866.
  const float D = pass == 0 ? 512.0f : pass == 1 ? 64.0f : 8.0f;
  glUniform1f(p.U("uLogStep"), -std::log(1.0f - t) / D);
  glUniform1f(p.U("uDecay"), pass == 2 ? 0.8f : 1.0f);
  Draw();
}

void StageSum(SharedGL& s, const PostPlan& plan, PostLayout& layout) {
  PostTargets& t = s.post;
  // Without box steps this texture may not exist yet, and level 0 cannot be the target because
  // this pass reads it.
  MakePostTex(t.glintTex[1], t.glintFbo[1], t.levelW[0], t.levelH[0]);
  glBindFramebuffer(GL_FRAMEBUFFER, t.glintFbo[1]);
  glViewport(0, 0, plan.lw[0], plan.lh[0]);
  Program& p = s.bloomsumProg;
  glUseProgram(p.id);
  static const char* const kUnits[kPostLevels] = {"uB0", "uB1", "uB2", "uB3", "uB4", "uB5"};
  float scale[kPostLevels][4] = {}, size[kPostLevels][2] = {};
  for (int i = 0; i < kPostLevels; ++i) {
    glUniform1i(p.U(kUnits[i]), i);
    glActiveTexture(GL_TEXTURE0 + i);
    // Units past the drawn levels get the white texture, so no sampler is left on an old binding.
    glBindTexture(GL_TEXTURE_2D, i < plan.levels && t.levelTex[i] ? t.levelTex[i] : s.whiteTex);
    const float W = float(std::max(t.levelW[i], 1)), H = float(std::max(t.levelH[i], 1));
    scale[i][0] = float(plan.lw[i]) / W;
    scale[i][1] = float(plan.lh[i]) / H;
    scale[i][2] = (float(plan.lw[i]) - 0.5f) / W;
    scale[i][3] = (float(plan.lh[i]) - 0.5f) / H;
    size[i][0] = W;
    size[i][1] = H;
  }
  glActiveTexture(GL_TEXTURE0);
  glUniform4fv(p.U("uBScale"), kPostLevels, &scale[0][0]);
  glUniform2fv(p.U("uBSize"), kPostLevels, &size[0][0]);
  // Levels drawn only for the glint source are left out: with 3 bloom levels and glint level 3,
  // four exist but three are summed.
  glUniform1i(p.U("uLevels"), std::min(plan.bloomLevels, 6));
  glUniform1f(p.U("uCap"), 6.0f);
  Draw();
  // The sum's texture has the size of level 0, so the layout's sizes stay right; the unsummed
  // level 0 remains in the post targets.
  layout.levelTex[0] = t.glintTex[1];
  layout.levelFbo[0] = t.glintFbo[1];
  layout.glintTex[1] = t.glintTex[1];
  layout.glintFbo[1] = t.glintFbo[1];
}

}  // namespace dvk
