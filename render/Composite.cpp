/*
 * Draws the final picture from the scene texture and the post effect textures. It turns the plan
 * and layout into uniforms, binds the scene to unit 0, the levels to units 1 to 6, streaks to 7
 * and rays to 8, then draws two triangles. The same code serves effects in their own textures and
 * in atlas tiles, because each texture comes with a scale, an offset and sampling limits.
 */
#include "render/Composite.h"

#include <GL/glcorearb.h>

#include "render/SharedGL.h"

namespace dvk {

namespace {

void BindTex(int unit, uint32_t tex) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
}

// Texture-space mapping of one tile: scale to its used size, offset to its corner.
void TileXf(int32_t usedW, int32_t usedH, int32_t texW, int32_t texH, int32_t x, int32_t y,
            float xf[4], float lim[4]) {
  const float w = float(texW), h = float(texH);
  xf[0] = float(usedW) / w;
  xf[1] = float(usedH) / h;
  xf[2] = float(x) / w;
  xf[3] = float(y) / h;
  // The limits lie half a texel inside the tile, so linear filtering does not blend in a
  // neighbour. In a texture 128 wide, a tile at x = 32 with 20 used texels gets scale 0.15625,
  // offset 0.25 and limits 32.5/128 and 51.5/128.
  lim[0] = (float(x) + 0.5f) / w;
  lim[1] = (float(y) + 0.5f) / h;
  lim[2] = (float(x + usedW) - 0.5f) / w;
  lim[3] = (float(y + usedH) - 0.5f) / h;
}

}  // namespace

void DrawComposite(SharedGL& s, const RenderParams& p, const CompositeInput& in) {
  Program& u = s.compositeProg;
  const PostPlan& plan = in.plan;
  const PostLayout& lay = in.layout;
  const bool post = plan.post;
  glUseProgram(u.id);

  glUniform4fv(u.U("uRect"), 1, in.rect);
  glUniform4fv(u.U("uRegion"), 1, in.rect);
  // Replaces a missing size by 1 to avoid dividing by zero.
  const float w0 = float(in.sceneW > 0 ? in.sceneW : 1), h0 = float(in.sceneH > 0 ? in.sceneH : 1);
  glUniform1i(u.U("uHdr"), 0);
  // The scene may fill just part of its texture: 1280 pixels in a slot 1440 wide give a scale of
  // about 0.889. The clamp below keeps samples out of the unused rest.
  glUniform2f(u.U("uHdrScale"), float(in.rw) / w0, float(in.rh) / h0);
  glUniform4f(u.U("uHdrClamp"), 0.5f / w0, 0.5f / h0, (float(in.rw) - 0.5f) / w0,
              (float(in.rh) - 0.5f) / h0);
  glUniform4fv(u.U("uPostXf"), 1, in.postXf);
  glUniform1i(u.U("uBloomMode"), in.bloomMode);

  static const char* const kUnits[kPostLevels] = {"uB0", "uB1", "uB2", "uB3", "uB4", "uB5"};
  float bxf[kPostLevels * 4] = {}, bclamp[kPostLevels * 4] = {}, bsize[kPostLevels * 2] = {};
  for (int i = 0; i < kPostLevels; ++i) {
    glUniform1i(u.U(kUnits[i]), 1 + i);
    uint32_t tex = s.whiteTex;
    // Level 0 is bound whenever post effects exist, the smaller levels just for bloom mode 2; the
    // other units get the white texture so that no sampler is left with an old binding.
    if (post && lay.levelTex[i] && (i == 0 || in.bloomMode == 2)) tex = lay.levelTex[i];
    BindTex(1 + i, tex);
    if (post && lay.levelW[i] > 0 && lay.levelH[i] > 0) {
      TileXf(plan.lw[i], plan.lh[i], lay.levelW[i], lay.levelH[i], lay.levelX[i], lay.levelY[i],
             bxf + i * 4, bclamp + i * 4);
      bsize[i * 2] = float(lay.levelW[i]);
      bsize[i * 2 + 1] = float(lay.levelH[i]);
    }
  }
  glUniform4fv(u.U("uBXf"), kPostLevels, bxf);
  glUniform4fv(u.U("uBClamp"), kPostLevels, bclamp);
  glUniform2fv(u.U("uBSize"), kPostLevels, bsize);
  // The uniform arrays have kPostLevels entries, so the count may not exceed that.
  glUniform1i(u.U("uLevels"), plan.bloomLevels < kPostLevels ? plan.bloomLevels : kPostLevels);
  glUniform1f(u.U("uCap"), 6.0f);

  const bool glints = post && plan.glints && lay.halfTex != 0;
  // Buffer 1 is where the last blur pass leaves the rays.
  const bool rays = post && plan.rays && lay.raysTex[1] != 0;
  glUniform1i(u.U("uStreak"), 7);
  glUniform1i(u.U("uGlints"), glints ? 1 : 0);
  glUniform1i(u.U("uRays"), 8);
  BindTex(7, glints ? lay.halfTex : s.whiteTex);
  BindTex(8, rays ? lay.raysTex[1] : s.whiteTex);
  float hxf[4] = {0, 0, 0, 0}, hlim[4] = {0, 0, 0, 0};
  // Streaks and rays are both at half size, so they share one mapping, built from the tile's level
  // 1 size.
  if (post && lay.halfW > 0 && lay.halfH > 0)
    TileXf(plan.lw[1], plan.lh[1], lay.halfW, lay.halfH, lay.halfX, lay.halfY, hxf, hlim);
  glUniform4fv(u.U("uStreakXf"), 1, hxf);
  glUniform4fv(u.U("uRaysXf"), 1, hxf);
  glUniform4fv(u.U("uStreakClamp"), 1, hlim);
  glUniform4fv(u.U("uRaysClamp"), 1, hlim);

  // Without post effects the bloom, glow, shadow and ray amounts are zero, so the white textures
  // add nothing through them; glints are switched off by uGlints instead.
  glUniform1f(u.U("uBloomAmt"), post ? p.bloomAmt : 0.0f);
  glUniform1f(u.U("uGlintAmt"), p.glintAmt);
  glUniform1f(u.U("uExposure"), p.exposure);
  glUniform1f(u.U("uContrast"), p.contrast);
  glUniform1f(u.U("uSaturation"), p.saturation);
  glUniform3fv(u.U("uGlowColor"), 1, p.glowColor);
  glUniform2fv(u.U("uShadowOffset"), 1, p.shadowOffset);
  glUniform1f(u.U("uGlowAmt"), post ? p.glowAmt : 0.0f);
  glUniform1f(u.U("uShadowAmt"), post ? p.shadowAmt : 0.0f);
  glUniform1f(u.U("uRaysAmt"), rays ? p.raysAmt : 0.0f);

  BindTex(0, in.sceneTex);
  // A core profile context needs a bound vertex array even for a draw without vertex data.
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace dvk
