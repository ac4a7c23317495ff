#include "render/PostTargets.h"

#include <GL/glcorearb.h>

namespace dvk {

namespace {
void DeleteTexFbo(uint32_t* tex, uint32_t* fbo, int n) {
  for (int i = 0; i < n; ++i) {
    if (fbo[i]) glDeleteFramebuffers(1, &fbo[i]);
    if (tex[i]) glDeleteTextures(1, &tex[i]);
  }
}
}  // namespace

void FreePostTargets(PostTargets& p) {
  DeleteTexFbo(p.levelTex, p.levelFbo, kPostLevels);
  DeleteTexFbo(p.glintTex, p.glintFbo, 2);
  DeleteTexFbo(&p.halfTex, &p.halfFbo, 1);
  DeleteTexFbo(p.raysTex, p.raysFbo, 2);
  p = PostTargets{};
}

}  // namespace dvk
