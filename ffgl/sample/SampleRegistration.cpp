// The sample's registration record; only the plug-in library holds it.
#include "ffgl/sample/SamplePlugin.h"

static CFFGLPluginInfo PluginInfo(dvk::SamplePluginFactory, "DSMP", "Sample Plugin", 2, 1, 1, 0,
                                  FF_EFFECT, "Sample Plugin - clears the frame to a colour.",
                                  "Kestrune - Sample Plugin 1.0");
