/*
 * Builds the plug-in's two description records from the constructor arguments and registers the
 * object in one atomic pointer, where RegisteredPluginInfo finds it. The first object to register
 * stays until it is destroyed; later ones leave the pointer alone.
 */
#include "ffgl/FFGLPluginInfo.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<const CFFGLPluginInfo*> gRegisteredInfo{nullptr};
}

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL* createInstance, const char* uniqueID,
                                 const char* pluginName, unsigned int apiMajorVersion,
                                 unsigned int apiMinorVersion, unsigned int pluginMajorVersion,
                                 unsigned int pluginMinorVersion, unsigned int pluginType,
                                 const char* description, const char* about,
                                 unsigned int extendedDataSize, const void* extendedDataBlock)
    : factory_(createInstance),
      description_(description ? description : ""),
      about_(about ? about : "") {
  // The zeroes written here are the padding behind a short ID or name.
  std::memset(&info_, 0, sizeof info_);
  info_.APIMajorVersion = apiMajorVersion;
  info_.APIMinorVersion = apiMinorVersion;
  // Both fields are fixed-size and not terminated: copy what fits, pad with NULs.
  if (uniqueID)
    std::memcpy(info_.PluginUniqueID, uniqueID, strnlen(uniqueID, sizeof info_.PluginUniqueID));
  if (pluginName)
    std::memcpy(info_.PluginName, pluginName, strnlen(pluginName, sizeof info_.PluginName));
  info_.PluginType = pluginType;

  extended_.PluginMajorVersion = pluginMajorVersion;
  extended_.PluginMinorVersion = pluginMinorVersion;
  // These point into this object's own strings, so they hold only while it lives and those strings
  // stay unchanged.
  extended_.Description = description_.c_str();
  extended_.About = about_.c_str();
  extended_.FreeFrameExtendedDataSize = extendedDataBlock ? extendedDataSize : 0;
  // The block is not copied: it must outlive the users of this record.
  extended_.FreeFrameExtendedDataBlock = const_cast<void*>(extendedDataBlock);

  const CFFGLPluginInfo* none = nullptr;
  // Takes the slot only when it is still null.
  gRegisteredInfo.compare_exchange_strong(none, this);
}

CFFGLPluginInfo::~CFFGLPluginInfo() {
  const CFFGLPluginInfo* self = this;
  // Clears the slot only if this object holds it, so destroying an unregistered one keeps the
  // registered one.
  gRegisteredInfo.compare_exchange_strong(self, nullptr);
}

namespace dvk {
const CFFGLPluginInfo* RegisteredPluginInfo() { return gRegisteredInfo.load(); }
}  // namespace dvk
