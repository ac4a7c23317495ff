// The host's calls, decoded: what plugMain does with each function code. Kept
// apart from the exported entry so tests can drive it with their own records.
#pragma once
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"

namespace dvk {

// One loaded plug-in as the layer sees it: its registration, the object that
// answers parameter queries without an instance, and the live instances.
struct PluginHostState {
  const CFFGLPluginInfo* info = nullptr;
  std::mutex queryMutex;  // creation and destruction of the query object
  CFFGLPlugin* queryObject = nullptr;
  std::mutex instanceMutex;  // the set below; calls on an instance take no lock
  std::unordered_set<CFFGLPlugin*> instances;

  PluginHostState() = default;
  explicit PluginHostState(const CFFGLPluginInfo* registration) : info(registration) {}
  // Destroys the query object. Instances the host never de-instantiated are
  // left alone: their GL tear-down needs the host's context.
  ~PluginHostState();
  PluginHostState(const PluginHostState&) = delete;
  PluginHostState& operator=(const PluginHostState&) = delete;
};

// Answers one host call as the binary interface describes; never throws.
// Calls that need an instance fail for a null or unknown instance id; parameter
// queries use the instance when one is given, else the query object, which is
// created on demand.
FFMixed HandleHostCall(PluginHostState& state, uint32_t functionCode, FFMixed input,
                       void* instanceID);

}  // namespace dvk
