// The two symbols a plug-in library exports. Compiled into every plug-in
// (dvk_ffgl_plugin adds it), so each library has its own layer state.
#include "ffgl/FFGLLog.h"
#include "ffgl/HostCalls.h"

#define DVK_FFGL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

dvk::PluginHostState& HostState() {
  // Built on first use, after the plug-in's static registration record.
  static dvk::PluginHostState state(dvk::RegisteredPluginInfo());
  return state;
}

}  // namespace

DVK_FFGL_EXPORT FFMixed plugMain(uint32_t functionCode, FFMixed input, void* instanceID) {
  return dvk::HandleHostCall(HostState(), functionCode, input, instanceID);
}

DVK_FFGL_EXPORT void SetLogCallback(PFNLog callback) { dvk::SetHostLogCallback(callback); }
