// A plug-in that draws like the sample but leaves the host's GL state dirty
// (blending on, its own viewport, a GL error), so the host's checks must fail.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include "ffgl/sample/SamplePlugin.h"

namespace {

class StateLeakPlugin : public dvk::SamplePlugin {
 public:
  FFResult ProcessOpenGL(ProcessOpenGLStruct* pGL) override {
    const FFResult r = SamplePlugin::ProcessOpenGL(pGL);
    glEnable(GL_BLEND);
    glViewport(0, 0, 1, 1);
    glEnable(0x1234);  // GL_INVALID_ENUM
    return r;
  }
};

FFResult Factory(CFFGLPlugin** out) {
  *out = new StateLeakPlugin();
  return FF_SUCCESS;
}

}  // namespace

static CFFGLPluginInfo PluginInfo(Factory, "DLEK", "State Leak", 2, 1, 1, 0, FF_EFFECT,
                                  "leaves the GL state dirty", "test plug-in");
