#include "render/Batch.h"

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

void FreeBatchAtlas(BatchAtlas& a) {
  DeleteTexFbo(a.levelTex, a.levelFbo, kPostLevels);
  DeleteTexFbo(a.glintTex, a.glintFbo, 2);
  DeleteTexFbo(&a.halfTex, &a.halfFbo, 1);
  DeleteTexFbo(a.raysTex, a.raysFbo, 2);
  a = BatchAtlas{};
}

void FreeBatchSlotTex(BatchSlot& slot) {
  DeleteTexFbo(&slot.tex, &slot.fbo, 1);
  slot.w = slot.h = 0;
  slot.resultValid = false;
}

}  // namespace dvk
