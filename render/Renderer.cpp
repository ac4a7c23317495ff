/*
 * Attaches a renderer to the SharedGL record of the current context and detaches it again. InitGL
 * finds or creates the record in gShared and takes a reference; DeInitGL leaves the record's
 * lists, frees the renderer's own GL objects and gives the reference back. The last reference
 * frees the record. gSharedMx is held while gShared and refs change.
 */
#include "render/Renderer.h"

#include <algorithm>

#include "core/Log.h"
#include "render/Batch.h"
#include "render/GpuMesh.h"

namespace dvk {

Renderer::Renderer() = default;

// GL objects are released by DeInitGL with the context current; here only heap
// memory. A renderer destroyed while attached still leaves the record's lists,
// so no other renderer of the context ever follows a dangling pointer.
Renderer::~Renderer() {
  if (shared) Unregister();
  delete slot;
}

void Renderer::Unregister() {
  SharedGL* s = shared;
  // erase returns the next entry, so the iterator is advanced separately only when an entry is
  // kept.
  for (auto it = s->byKey.begin(); it != s->byKey.end();)
    it = it->second == this ? s->byKey.erase(it) : std::next(it);
  s->renderers.erase(std::remove(s->renderers.begin(), s->renderers.end(), this),
                     s->renderers.end());
  s->batchQueue.erase(std::remove(s->batchQueue.begin(), s->batchQueue.end(), this),
                      s->batchQueue.end());
}

bool Renderer::InitGL() {
  // A repeated call takes no second reference.
  if (shared) return shared->ok;
  void* ctx = nullptr;
  void* display = nullptr;
  if (!CurrentContextKey(ctx, display)) {
    LogMsg("no current OpenGL context");
    return false;
  }
  SharedGL* record = nullptr;
  {
    // The lock spans lookup and creation, so two threads cannot both create a record for one
    // context.
    std::lock_guard<std::mutex> lock(gSharedMx);
    for (SharedGL* s : gShared)
      if (s->ctx == ctx && s->display == display) record = s;
    if (record) {
      ++record->refs;
    } else {
      record = new SharedGL;
      record->ctx = ctx;
      record->display = display;
      record->refs = 1;
      SetUpSharedGL(*record);
      gShared.push_back(record);
    }
  }
  shared = record;
  // shared stays set on failure, so DeInitGL still gives back the reference counted above; the
  // renderer is just not listed.
  if (!record->ok) return false;
  record->renderers.push_back(this);
  return true;
}

void Renderer::DeInitGL() {
  if (!shared) return;
  GLint drawFbo = 0, readFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);

  SharedGL* s = shared;
  Unregister();
  FreeBatch();
  ReleaseMeshes();

  if (cacheFbo) glDeleteFramebuffers(1, &cacheFbo);
  if (cacheTex) glDeleteTextures(1, &cacheTex);
  cacheFbo = cacheTex = 0;
  cacheAllocW = cacheAllocH = 0;
  cacheKey = 0;
  FreeOutputCache(output);

  FreeReadbackObjects();

  {
    std::lock_guard<std::mutex> lock(gSharedMx);
    if (--s->refs <= 0) {
      ReleaseSharedGL(*s);
      gShared.erase(std::remove(gShared.begin(), gShared.end(), s), gShared.end());
      delete s;
    }
  }
  shared = nullptr;
  // A binding to one of the framebuffers deleted above falls back to 0.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, glIsFramebuffer(GLuint(drawFbo)) ? GLuint(drawFbo) : 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, glIsFramebuffer(GLuint(readFbo)) ? GLuint(readFbo) : 0);
}

void Renderer::FreeBatch() {
  if (!slot) return;
  if (shared) {
    auto& q = shared->batchQueue;
    // The queue holds plain pointers, so the renderer leaves it before its slot is deleted.
    q.erase(std::remove(q.begin(), q.end(), this), q.end());
  }
  FreeBatchSlotTex(*slot);
  delete slot;
  slot = nullptr;
}

}  // namespace dvk
