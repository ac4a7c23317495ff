/*
 * Draws one frame's post effects into the shared post textures and reports where they lie. The
 * resolved scene feeds the bloom pyramid and the rays; a pyramid level feeds the glint source,
 * which is box-reduced and then drawn as streaks. The destination framebuffer is bound here before
 * a stage runs, except for the bloom sum, which binds its own.
 */
#include "render/PostChain.h"

#include <GL/glcorearb.h>

#include "render/PostPlan.h"
#include "render/PostStages.h"
#include "render/SharedGL.h"

namespace dvk {

namespace {

// The post textures a plan needs, made on first use.
void MakePlanTextures(PostTargets& t, const PostPlan& plan) {
  for (int i = 0; i < plan.levels && i < kPostLevels; ++i)
    MakePostTex(t.levelTex[i], t.levelFbo[i], t.levelW[i], t.levelH[i]);
  if (plan.glints) {
    MakePostTex(t.glintTex[0], t.glintFbo[0], t.levelW[0], t.levelH[0]);
    if (plan.streakLevel > plan.glintLevel)
      MakePostTex(t.glintTex[1], t.glintFbo[1], t.levelW[0], t.levelH[0]);
    MakePostTex(t.halfTex, t.halfFbo, t.levelW[1], t.levelH[1]);
  }
  if (plan.rays)
    for (int i = 0; i < 2; ++i) MakePostTex(t.raysTex[i], t.raysFbo[i], t.levelW[1], t.levelH[1]);
}

}  // namespace

PostLayout DirectPostLayout(const PostTargets& t, const PostPlan& plan) {
  PostLayout l;
  for (int i = 0; i < kPostLevels; ++i) {
    l.levelTex[i] = t.levelTex[i];
    l.levelFbo[i] = t.levelFbo[i];
    l.levelW[i] = t.levelW[i];
    l.levelH[i] = t.levelH[i];
  }
  for (int i = 0; i < 2; ++i) {
    l.glintTex[i] = t.glintTex[i];
    l.glintFbo[i] = t.glintFbo[i];
    l.raysTex[i] = t.raysTex[i];
    l.raysFbo[i] = t.raysFbo[i];
  }
  l.glintW = t.levelW[0];
  l.glintH = t.levelH[0];
  l.halfTex = t.halfTex;
  l.halfFbo = t.halfFbo;
  l.halfW = t.levelW[1];
  l.halfH = t.levelH[1];
  // Index of the glint texture that holds the last box result. Glint level 1 and streak level 3
  // give two steps, 0 to 1 and back to 0, so the parity is 0.
  l.glintParity = uint8_t((plan.streakLevel - plan.glintLevel) & 1);
  return l;
}

PostResult RunPostDirect(SharedGL& s, const RenderParams& params, const PostPlan& plan,
                         uint32_t sceneTex, int32_t sceneW, int32_t sceneH,
                         double compositePixels) {
  PostResult r;
  if (!plan.post) return r;
  GrowPostTargets(s.post, plan.rw, plan.rh);
  MakePlanTextures(s.post, plan);
  // The layout copies texture names by value, so it has to come after growing and making them.
  r.layout = DirectPostLayout(s.post, plan);
  const PostLayout& l = r.layout;
  glBindVertexArray(s.emptyVao);

  for (int i = 0; i < plan.levels; ++i) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.levelFbo[i]);
    StageDown(s, params, plan, l, i, sceneTex, sceneW, sceneH);
  }
  if (plan.glints) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.glintFbo[0]);
    StageGlintSrc(s, params, plan, l);
    for (int i = 1; plan.glintLevel + i <= plan.streakLevel; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, l.glintFbo[i & 1]);
      StageBox(s, plan, l, i);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, l.halfFbo);
    StageStreak(s, params, plan, l);
  }
  if (plan.rays) {
    glBindFramebuffer(GL_FRAMEBUFFER, l.raysFbo[0]);
    StageRays(s, params, plan, l, -1, sceneTex, sceneW, sceneH);
    for (int pass = 0; pass < 3; ++pass) {
      // The passes write textures 1, 0, 1 while reading 0, 1, 0, so the finished rays end in
      // raysTex[1].
      glBindFramebuffer(GL_FRAMEBUFFER, l.raysFbo[(pass & 1) ^ 1]);
      StageRays(s, params, plan, l, pass, sceneTex, sceneW, sceneH);
    }
  }
  // The sum comes last because it overwrites glint texture 1, which the streak stage may read, and
  // because it redirects level 0 in the layout.
  if (WantBloomSum(plan, params, compositePixels)) {
    StageSum(s, plan, r.layout);
    r.bloomMode = kBloomSummed;
  } else {
    r.bloomMode = kBloomComposite;
  }
  return r;
}

}  // namespace dvk
