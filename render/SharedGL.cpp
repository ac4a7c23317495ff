#include "render/SharedGL.h"

#include <EGL/egl.h>
#include <GL/glcorearb.h>
#include <dlfcn.h>

#include <cstring>

#include "core/Log.h"
#include "render/GlObjects.h"
#include "render/GpuMesh.h"

namespace dvk {

std::vector<SharedGL*> gShared;
std::mutex gSharedMx;

const ProgramEntry kPrograms[kProgramCount] = {
    {&SharedGL::meshProg, "mesh", "mesh.vert.glsl", "mesh.frag.glsl"},
    {&SharedGL::envgenProg, "envgen", "fullscreen.vert.glsl", "envgen.frag.glsl"},
    {&SharedGL::envfilterProg, "envfilter", "fullscreen.vert.glsl", "envfilter.frag.glsl"},
    {&SharedGL::downProg, "down", "fullscreen.vert.glsl", "down.frag.glsl"},
    {&SharedGL::bloomsumProg, "bloomsum", "fullscreen.vert.glsl", "bloomsum.frag.glsl"},
    {&SharedGL::glintsrcProg, "glintsrc", "fullscreen.vert.glsl", "glintsrc.frag.glsl"},
    {&SharedGL::boxProg, "box", "fullscreen.vert.glsl", "box.frag.glsl"},
    {&SharedGL::streakProg, "streak", "fullscreen.vert.glsl", "streak.frag.glsl"},
    {&SharedGL::raysrcProg, "raysrc", "fullscreen.vert.glsl", "raysrc.frag.glsl"},
    {&SharedGL::raysProg, "rays", "fullscreen.vert.glsl", "rays.frag.glsl"},
    {&SharedGL::compositeProg, "composite", "quad.vert.glsl", "composite.frag.glsl"},
    {&SharedGL::outputProg, "output", "quad.vert.glsl", "output.frag.glsl"},
    {&SharedGL::maskProg, "mask", "fullscreen.vert.glsl", "mask.frag.glsl"},
};

namespace {

// Passes whose shaders are not written yet link a placeholder that draws
// nothing, so the rest of the renderer can run meanwhile.
const char* ShaderOrPlaceholder(const char* file, const char* placeholder) {
  const char* text = LookupShader(file);
  return text ? text : LookupShader(placeholder);
}

uint32_t MakeDefaultTex(int32_t internalFormat, uint32_t format, uint32_t type,
                        const void* texel, int32_t wrap) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint32_t tex = MakeTex(internalFormat, 1, 1, format, type, texel, GL_NEAREST, wrap);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return tex;
}

bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

// Asks for as many compiler threads as the driver likes. False when the
// driver offers no parallel shader compile (no completion status either).
bool OfferParallelCompile() {
  using MaxThreadsFn = void (*)(GLuint);
  const char* fn = HasExtension("GL_KHR_parallel_shader_compile") ? "glMaxShaderCompilerThreadsKHR"
                   : HasExtension("GL_ARB_parallel_shader_compile")
                       ? "glMaxShaderCompilerThreadsARB"
                       : nullptr;
  if (!fn) return false;
  const auto maxThreads = reinterpret_cast<MaxThreadsFn>(eglGetProcAddress(fn));
  if (maxThreads) maxThreads(0xFFFFFFFFu);
  return true;
}

void DeleteTextures(uint32_t* names, int n) {
  for (int i = 0; i < n; ++i)
    if (names[i]) glDeleteTextures(1, &names[i]);
}

}  // namespace

bool CurrentContextKey(void*& ctx, void*& display) {
  ctx = nullptr;
  display = nullptr;
  const EGLContext egl = eglGetCurrentContext();
  if (egl != EGL_NO_CONTEXT) {
    ctx = egl;
    display = eglGetCurrentDisplay();
    return true;
  }
  // GLX is looked up at run time so that we never link it; a host on GLX has it loaded.
  using GetContextFn = void* (*)();
  auto glxGetCurrentContext =
      reinterpret_cast<GetContextFn>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
  if (glxGetCurrentContext) ctx = glxGetCurrentContext();
  return ctx != nullptr;
}

void SetUpSharedGL(SharedGL& s) {
  s.builds.completionStatus = OfferParallelCompile();
  bool ok = true;
  for (const ProgramEntry& e : kPrograms) {
    const char* vs = ShaderOrPlaceholder(e.vertexFile, "placeholder.vert.glsl");
    const char* fs = ShaderOrPlaceholder(e.fragmentFile, "placeholder.frag.glsl");
    if (e.member == &SharedGL::meshProg && s.builds.completionStatus) {
      // The largest program tells whether the driver really builds in the
      // background: a driver that links before glLinkProgram returns (and
      // generates code at the first draw, as llvmpipe does) cannot take a
      // specialised program off the frame.
      LinkJob job = StartLink(vs, fs);
      s.builds.background = !LinkDone(job, true);
      ok = FinishLink(job, s.*e.member, e.name) && ok;
      continue;
    }
    ok = Link(s.*e.member, vs, fs, e.name) && ok;
  }
  glGenVertexArrays(1, &s.emptyVao);
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t flat[4] = {128, 128, 255, 255};
  const uint16_t zero = 0;
  s.whiteTex = MakeDefaultTex(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white, GL_REPEAT);
  s.flatNormalTex = MakeDefaultTex(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, flat, GL_REPEAT);
  s.zeroTex = MakeDefaultTex(GL_R16F, GL_RED, GL_HALF_FLOAT, &zero, GL_CLAMP_TO_EDGE);
  s.ok = ok;
  if (!ok) LogMsg("shader setup failed");
}

void ReleaseSharedGL(SharedGL& s) {
  for (const ProgramEntry& e : kPrograms) {
    Program& p = s.*e.member;
    if (p.id) glDeleteProgram(p.id);
    p.id = 0;
    p.uniforms.clear();
  }
  FreeVariants(s.meshVariants);
  FreeVariants(s.outputVariants);
  if (s.emptyVao) glDeleteVertexArrays(1, &s.emptyVao);
  s.emptyVao = 0;
  DestroyTargets(s.targets);
  FreePostTargets(s.post);
  FreeBatchAtlas(s.atlas);

  ReleaseEnvironments(s.env, [](uint32_t tex) { glDeleteTextures(1, &tex); });

  for (auto& entry : s.meshes) DestroyGpuMesh(entry.second);
  s.meshes.clear();
  uint32_t defaults[3] = {s.whiteTex, s.flatNormalTex, s.zeroTex};
  DeleteTextures(defaults, 3);
  s.whiteTex = s.flatNormalTex = s.zeroTex = 0;
}

}  // namespace dvk
