/*
 * Deletes whichever GL objects of a scene target exist, then resets the record, so a second call
 * finds nothing to delete.
 */
#include "render/Targets.h"

#include <GL/glcorearb.h>

namespace dvk {

void DestroyTargets(Targets& t) {
  if (t.msFbo) glDeleteFramebuffers(1, &t.msFbo);
  if (t.resolveFbo) glDeleteFramebuffers(1, &t.resolveFbo);
  if (t.msColor) glDeleteRenderbuffers(1, &t.msColor);
  if (t.msDepth) glDeleteRenderbuffers(1, &t.msDepth);
  if (t.resolveTex) glDeleteTextures(1, &t.resolveTex);
  t = Targets{};
}

}  // namespace dvk
