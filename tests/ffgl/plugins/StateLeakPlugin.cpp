// A plug-in that draws like the sample but leaves the host's GL state dirty
// (blending on with its own function, its own viewport, depth function, front
// face, a cube map on the last fragment unit and that unit active, a uniform
// buffer bound, a GL error), so the host's checks must fail. Its Info group
// name is too long for the host's buffer.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <string>

#include "ffgl/sample/SamplePlugin.h"

namespace {

class StateLeakPlugin : public dvk::SamplePlugin {
 public:
  // A group name longer than a host's text buffer.
  StateLeakPlugin() { SetParamGroup(dvk::kSampleInfo, std::string(300, 'g')); }
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) override {
    const FFResult r = SamplePlugin::ProcessOpenGL(pGL);
    if (!cube_) {
      glGenTextures(1, &cube_);
      glGenBuffers(1, &uniforms_);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, 1, 1);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    glActiveTexture(GL_TEXTURE0 + units - 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniforms_);
    glEnable(0x1234);  // GL_INVALID_ENUM
    return r;
  }
  FFResult DeInitGL() override {
    glDeleteTextures(1, &cube_);
    glDeleteBuffers(1, &uniforms_);
    return SamplePlugin::DeInitGL();
  }

 private:
  GLuint cube_ = 0, uniforms_ = 0;
};

FFResult Factory(CFFGLPlugin** out) {
  *out = new StateLeakPlugin();
  return FF_SUCCESS;
}

}  // namespace

static CFFGLPluginInfo PluginInfo(Factory, "DLEK", "State Leak", 2, 1, 1, 0, FF_EFFECT,
                                  "leaves the GL state dirty", "test plug-in");
