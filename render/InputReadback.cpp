// Bringing the host picture to the CPU without stalling: the mask read-back
// and the thumbnail ring that tracks whether the picture is still.
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/GlObjects.h"
#include "render/Renderer.h"

namespace dvk {

namespace {

// The zero timeout makes this a poll that returns at once. An unsignalled fence and a failed wait
// both give false, so callers simply try again later.
bool FenceSignalled(GLsync fence) {
  const GLenum r = glClientWaitSync(fence, 0, 0);
  return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

// Allocates the storage without filling it. The pack buffer is unbound again because, while one is
// bound, glReadPixels takes its pointer argument as an offset into that buffer.
GLuint MakePackBuffer(GLsizeiptr bytes) {
  GLuint pbo = 0;
  glGenBuffers(1, &pbo);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
  glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return pbo;
}

// Draws the picture through the mask program into the bound framebuffer.
void DrawMaskPass(SharedGL& s, const HostInput& input, int32_t keyMode, int32_t thumb,
                  const float rect[4]) {
  Program& p = s.maskProg;
  glUseProgram(p.id);
  glUniform1i(p.U("uInput"), 0);
  glUniform2f(p.U("uInputMaxUV"), input.maxU, input.maxV);
  glUniform1i(p.U("uKeyMode"), keyMode);
  glUniform1i(p.U("uThumb"), thumb);
  glUniform4f(p.U("uRect"), rect[0], rect[1], rect[2], rect[3]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.texture);
  // A core profile needs a vertex array bound even for a draw that sets up no attributes here.
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

}  // namespace

// Starts one mask read-back, which PollMask collects later. A second request is refused while one
// is pending, because the mask objects and their size exist once per renderer. Binding the
// framebuffer is left to MakeFbo, as no bind follows here.
bool Renderer::RequestMask(const HostInput& input, int32_t keyMode, int32_t largestSize,
                           const float* rect) {
  if (!shared || !shared->ok || !input.texture || maskPending || input.width < 2 ||
      input.height < 2)
    return false;
  float r[4] = {0, 0, 1, 1};
  // The rectangle is in fractions of the picture. A null, empty or inverted one means the whole
  // picture. The test comes before the clamp, so a rectangle fully outside can still shrink to
  // nothing, which the minimum size below catches.
  if (rect && rect[0] < rect[2] && rect[1] < rect[3])
    for (int i = 0; i < 4; ++i) r[i] = Clamp01(rect[i]);

  const float cw = (r[2] - r[0]) * float(input.width);
  const float ch = (r[3] - r[1]) * float(input.height);
  // Scales down but not up, keeping the proportions: a 1920 x 1080 crop with largestSize 512 gives
  // 512 x 288. The 1.0f keeps the divisor above zero for an empty crop.
  const float scale = std::min(float(largestSize) / std::max({cw, ch, 1.0f}), 1.0f);
  int32_t w = int32_t(std::lround(cw * scale));
  int32_t h = int32_t(std::lround(ch * scale));
  if (w < 3) w = 2;
  if (h < 3) h = 2;

  maskTex = MakeTex(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_LINEAR,
                    GL_CLAMP_TO_EDGE);
  maskFbo = MakeFbo(maskTex);
  maskPbo = MakePackBuffer(GLsizeiptr(w) * h);
  maskW = w;
  maskH = h;

  glViewport(0, 0, w, h);
  DrawMaskPass(*shared, input, keyMode, 0, r);

  glBindBuffer(GL_PIXEL_PACK_BUFFER, maskPbo);
  // Rows must be packed tightly, since the buffer holds exactly w * h bytes. With the default
  // alignment of 4, a width of 510 would take 512 bytes a row and overrun it.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Placed after the read, so a signalled fence means the bytes have reached the buffer.
  maskFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  maskPending = true;
  return true;
}

// Returns false while the GPU is still working, leaving the outputs alone. Once the fence has
// signalled the request ends either way: even if mapping fails, the objects are freed and
// RequestMask can start again.
bool Renderer::PollMask(std::vector<uint8_t>& bytes, int32_t& width, int32_t& height) {
  if (!maskPending || !maskFence) return false;
  if (!FenceSignalled(maskFence)) return false;
  glDeleteSync(maskFence);
  maskFence = nullptr;
  maskPending = false;

  const size_t n = size_t(maskW) * size_t(maskH);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, maskPbo);
  const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(n), GL_MAP_READ_BIT);
  const bool ok = mapped != nullptr;
  if (ok) {
    bytes.assign(static_cast<const uint8_t*>(mapped), static_cast<const uint8_t*>(mapped) + n);
    width = maskW;
    height = maskH;
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glDeleteBuffers(1, &maskPbo);
  glDeleteFramebuffers(1, &maskFbo);
  glDeleteTextures(1, &maskTex);
  maskPbo = maskFbo = maskTex = 0;
  maskW = maskH = 0;
  return ok;
}

// Returns how many thumbnails in a row matched the one before. Each call first collects finished
// read-backs, then may start a new one, so the count lags behind the picture.
int32_t Renderer::TrackInput(const HostInput& input) {
  if (!shared || !shared->ok || !input.texture) return stableCount;
  if (!thumbTex) {
    thumbTex = MakeTex(GL_RGBA8, kThumbW, kThumbH, GL_RGBA, GL_UNSIGNED_BYTE, nullptr,
                       GL_LINEAR, GL_CLAMP_TO_EDGE);
    thumbFbo = MakeFbo(thumbTex);
    for (GLuint& pbo : thumbPbo) pbo = MakePackBuffer(kThumbBytes);
  }

  // Oldest first, so thumbnails are compared in the order they were taken.
  for (int i = 0; i < 3; ++i) {
    // thumbNext is the next slot to be written and so the oldest: with thumbNext 1 the order is 1,
    // 2, 0.
    const int s = (thumbNext + i) % 3;
    if (!thumbFence[s] || !FenceSignalled(thumbFence[s])) continue;
    glDeleteSync(thumbFence[s]);
    thumbFence[s] = nullptr;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, thumbPbo[s]);
    const auto* px = static_cast<const uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, kThumbBytes, GL_MAP_READ_BIT));
    if (px) {
      bool same = haveThumb && lastThumb.size() == size_t(kThumbBytes);
      // A difference of up to 2 per byte still counts as the same: 100 against 102 matches, 100
      // against 103 sets the count back to 0.
      for (int b = 0; same && b < kThumbBytes; ++b)
        same = std::abs(int(px[b]) - int(lastThumb[b])) <= 2;
      // The count stops at 1000000, so it cannot overflow on a picture that stays still.
      stableCount = same ? std::min(stableCount, 999999) + 1 : 0;
      lastThumb.assign(px, px + kThumbBytes);
      haveThumb = true;
      glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }

  // Until a first thumbnail has been read back, each call tries to take one and thumbCalls stands
  // still. After that, one call in four does.
  if (haveThumb && ++thumbCalls % 4 != 0) return stableCount;
  const int slotIndex = thumbNext;
  // The slot's earlier read-back has not been collected yet, so this turn is skipped rather than
  // waiting or overwriting it.
  if (thumbFence[slotIndex]) return stableCount;

  glBindFramebuffer(GL_FRAMEBUFFER, thumbFbo);
  glViewport(0, 0, kThumbW, kThumbH);
  const float whole[4] = {0, 0, 1, 1};
  DrawMaskPass(*shared, input, 0, 1, whole);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, thumbPbo[slotIndex]);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, kThumbW, kThumbH, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  thumbFence[slotIndex] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  thumbNext = (slotIndex + 1) % 3;
  return stableCount;
}

// Zeroed handles make a second call harmless, and TrackInput builds its objects anew when thumbTex
// is 0. The last thumbnail and stableCount are left as they are.
void Renderer::FreeReadbackObjects() {
  if (maskFence) glDeleteSync(maskFence);
  maskFence = nullptr;
  if (maskPbo) glDeleteBuffers(1, &maskPbo);
  if (maskFbo) glDeleteFramebuffers(1, &maskFbo);
  if (maskTex) glDeleteTextures(1, &maskTex);
  maskPbo = maskFbo = maskTex = 0;
  maskW = maskH = 0;
  maskPending = false;
  for (int i = 0; i < 3; ++i) {
    if (thumbFence[i]) glDeleteSync(thumbFence[i]);
    thumbFence[i] = nullptr;
    if (thumbPbo[i]) glDeleteBuffers(1, &thumbPbo[i]);
    thumbPbo[i] = 0;
  }
  if (thumbFbo) glDeleteFramebuffers(1, &thumbFbo);
  if (thumbTex) glDeleteTextures(1, &thumbTex);
  thumbFbo = thumbTex = 0;
}

}  // namespace dvk
