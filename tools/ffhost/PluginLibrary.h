// The host side of the plug-in binary interface: loading a plug-in library,
// calling plugMain, and reading its info and parameter list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

namespace dvk {

struct PluginLibrary {
  void* handle = nullptr;
  FFMixed (*plugMain)(uint32_t, FFMixed, void*) = nullptr;
  void (*setLogCallback)(PFNLog) = nullptr;  // null when the library has none
};

// dlopen with local symbols; false with a reason when the library or its
// plugMain is missing.
bool LoadPluginLibrary(const std::string& path, PluginLibrary& out, std::string& error);
void UnloadPluginLibrary(PluginLibrary& lib);

FFMixed CallPlugin(const PluginLibrary& lib, uint32_t code, uint32_t value,
                   void* instance = nullptr);
FFMixed CallPlugin(const PluginLibrary& lib, uint32_t code, const void* pointer,
                   void* instance = nullptr);

// A plain result that is FF_FAIL.
bool IsFail(FFMixed result);
// A pointer result that is usable: neither null nor FF_FAIL.
bool IsPointer(FFMixed result);
// The text a pointer result points at, or "" for a failed one.
std::string TextOf(FFMixed result);
float FloatOf(FFMixed result);
FFMixed FloatBits(float value);

struct ParamDesc {
  unsigned int index = 0;
  std::string name;
  unsigned int type = 0;
  float defaultValue = 0;
  std::string defaultText;  // text and file parameters
  std::string group;
  bool visible = true;
  std::vector<std::string> elementNames;
  std::vector<float> elementValues;
  std::vector<unsigned int> separators;  // element indices a separator stands before
  std::vector<std::string> extensions;
};

struct PluginDesc {
  std::string id;
  std::string name;
  unsigned int type = 0;
  unsigned int apiMajor = 0, apiMinor = 0;
  unsigned int versionMajor = 0, versionMinor = 0;
  std::string description;
  std::string about;
  unsigned int minInputs = 0, maxInputs = 0;
  bool timeSupported = false;
  std::vector<ParamDesc> params;
};

bool IsTextType(unsigned int type);
// "standard", "option", "text", ...; the number for an unknown type.
std::string TypeName(unsigned int type);

// Asks the plug-in (after INITIALISE_V2) for everything --list shows. instance
// null: the query object answers the parameter questions.
bool DescribePlugin(const PluginLibrary& lib, void* instance, PluginDesc& out,
                    std::string& error);

// Index of the parameter with this name, or given as a decimal index; -1 when none.
int FindParam(const PluginDesc& desc, const std::string& nameOrIndex);

}  // namespace dvk
