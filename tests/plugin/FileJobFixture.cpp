/*
 * Carries the plug-in tests from a file on disk to pixels that can be counted. Inputs are copied
 * into folders of their own, and the cache folder is searched by name for what a job left there.
 * PluginDriver then runs the plug-in on the shared GL context: Open has to succeed first, because
 * Frame and CoveredPixels use the context it stores, and Init comes before the first frame.
 * FramesUntil repeats Frame until a condition holds, and CoveredPixels reads back what the last
 * frame left in the framebuffer.
 */
#include "tests/plugin/FileJobFixture.h"

#include <GL/glcorearb.h>
#include <dirent.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "tests/support/TestSupport.h"

namespace dvk::test {

// All three fields are copied under one lock, so they belong to the same moment even while a job
// is still writing. The shared pointer keeps the mesh alive after the slot moves on.
JobResult SlotResult(JobSlot& slot) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  return {slot.mesh, slot.error, slot.done};
}

std::string CopyToTemp(const std::string& src, const std::string& dirName,
                       const std::string& name) {
  std::vector<uint8_t> bytes;
  const std::string path = MakeTempDir(dirName) + "/" + name;
  // The write is tried only if the read succeeded. Either failure gives an empty path, which
  // callers have to check for.
  if (!ReadFile(src, bytes, 1ull << 30) || !WriteFileAtomic(path, bytes.data(), bytes.size()))
    return "";
  return path;
}

std::vector<std::string> CacheFiles(const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> names;
  DIR* dir = opendir(CacheDir().c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test comes first so that the subtraction below cannot wrap around. It also keeps
    // prefix and suffix from sharing characters: "abc" does not match "ab" with "bc", as 3 is less
    // than 4.
    if (name.size() >= prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

uint32_t MakeInputTexture(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  // GL rows run bottom first.
  std::vector<uint8_t> flipped(rgba.size());
  const size_t row = size_t(width) * 4;
  // Row y lands in row height - 1 - y, so in a picture 90 rows high row 0 goes to row 89.
  for (int32_t y = 0; y < height; ++y)
    std::copy(rgba.begin() + y * row, rgba.begin() + (y + 1) * row,
              flipped.begin() + (height - 1 - y) * row);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               flipped.data());
  // 4 is GL's default; it is put back because other code uses the same context.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The default minifying filter expects mipmaps. With level 0 alone the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

bool PluginDriver::Open() {
  ctx = SharedGlContext();
  return ctx != nullptr;
}

void PluginDriver::Init(Dravik& plugin) {
  const FFGLViewportStruct vp{0, 0, kW, kH};
  plugin.InitGL(&vp);
  // A procedural environment: an HDR one would be filtered on this software GL for seconds.
  plugin.SetFloatParameter(kParamEnvironment, 1.0f);
}

void PluginDriver::Frame(Dravik& plugin, uint32_t texture, int32_t width, int32_t height) {
  glBindFramebuffer(GL_FRAMEBUFFER, ctx->fbo);
  glViewport(0, 0, kW, kH);
  // Clearing to zero alpha means that CoveredPixels counts only what the plug-in drew in this
  // frame.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  FFGLTextureStruct input{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          static_cast<uint32_t>(width), static_cast<uint32_t>(height), texture};
  FFGLTextureStruct* inputs[1] = {&input};
  // Texture 0 stands for a host without a layer picture: the input count is 0 and the list is
  // null.
  ProcessOpenGLStruct frame{texture ? 1u : 0u, texture ? inputs : nullptr, ctx->fbo};
  plugin.ProcessOpenGL(&frame);
}

bool PluginDriver::FramesUntil(Dravik& plugin, const std::function<bool()>& done,
                               uint32_t texture, int32_t width, int32_t height) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The time is checked only between frames, so one slow frame can run past the ten seconds. The
  // condition is tested after each frame, and the short sleep leaves background work some
  // processor time.
  while (std::chrono::steady_clock::now() < end) {
    Frame(plugin, texture, width, height);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int PluginDriver::CoveredPixels(const char* failureName) {
  std::vector<uint8_t> px(size_t(kW) * kH * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ctx->fbo);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int covered = 0;
  // Starting at byte 3 in steps of 4 visits the alpha values alone, so the result lies between 0
  // and 160 * 90 = 14400.
  for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 0;
  if (covered == 0) SaveFailure(failureName, kW, kH, px.data());
  return covered;
}

bool Ready(const Dravik& plugin) { return plugin.texts[kParamInfo].rfind("Ready - ", 0) == 0; }

}  // namespace dvk::test
