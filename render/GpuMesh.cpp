/*
 * Frees a mesh record and its GL objects with their context current; refs is not consulted, so
 * callers settle that first.
 */
#include "render/GpuMesh.h"

#include <GL/glcorearb.h>

namespace dvk {

void DestroyGpuMesh(GpuMesh* m) {
  if (!m) return;
  if (m->vao) glDeleteVertexArrays(1, &m->vao);
  if (m->vbo) glDeleteBuffers(1, &m->vbo);
  if (m->ebo) glDeleteBuffers(1, &m->ebo);
  if (m->sdfTex) glDeleteTextures(1, &m->sdfTex);
  for (uint32_t tex : m->textures)
    if (tex) glDeleteTextures(1, &tex);
  delete m;
}

}  // namespace dvk
