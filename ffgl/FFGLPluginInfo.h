// The registration record of a plug-in: one static CFFGLPluginInfo in the
// plug-in's sources, built when the library is loaded, tells the layer how to
// create objects and what to answer to GET_INFO and GET_EXTENDED_INFO.
//
//   static CFFGLPluginInfo PluginInfo(PluginFactory, "DVK4", "Olvane Dravik", 2, 1, 1, 0,
//                                     FF_EFFECT, "description", "about");
#pragma once
#include <string>

#include "ffgl/FFGLTypes.h"

class CFFGLPlugin;

// Creates one plug-in object with new and stores it in *outInstance;
// FF_SUCCESS, or FF_FAIL with nothing created.
using FPCREATEINSTANCEGL = FFResult(CFFGLPlugin** outInstance);

class CFFGLPluginInfo {
 public:
  // uniqueID: 4 characters; pluginName: up to 16 characters (longer is cut).
  // The first record built in a library becomes the one plugMain serves.
  CFFGLPluginInfo(FPCREATEINSTANCEGL* createInstance, const char* uniqueID,
                  const char* pluginName, unsigned int apiMajorVersion,
                  unsigned int apiMinorVersion, unsigned int pluginMajorVersion,
                  unsigned int pluginMinorVersion, unsigned int pluginType,
                  const char* description, const char* about,
                  unsigned int extendedDataSize = 0, const void* extendedDataBlock = nullptr);
  ~CFFGLPluginInfo();
  CFFGLPluginInfo(const CFFGLPluginInfo&) = delete;
  CFFGLPluginInfo& operator=(const CFFGLPluginInfo&) = delete;

  const PluginInfoStruct* GetPluginInfo() const { return &info_; }
  const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended_; }
  FPCREATEINSTANCEGL* GetFactoryMethod() const { return factory_; }

 private:
  FPCREATEINSTANCEGL* factory_;
  PluginInfoStruct info_;
  PluginExtendedInfoStruct extended_;
  std::string description_;
  std::string about_;
};

namespace dvk {
// The record plugMain serves: the first one built in this library, or null.
const CFFGLPluginInfo* RegisteredPluginInfo();
}  // namespace dvk
