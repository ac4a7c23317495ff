/*
 * Wraps the one entry point of a plug-in, plugMain, in typed calls. CallPlugin packs an argument
 * into the FFMixed union and small readers unpack the result; which member counts depends on the
 * function code, so the caller has to pick the matching overload and reader. DescribePlugin uses
 * them to collect the plug-in's data as copies, which stay valid after the library is unloaded.
 * FindParam then resolves what the user typed against that description.
 */
#include "tools/ffhost/PluginLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace dvk {

bool LoadPluginLibrary(const std::string& path, PluginLibrary& out, std::string& error) {
  out = PluginLibrary{};
  // A bare file name would make dlopen search the library path, not the folder.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved functions fail here and not in the middle of a run. RTLD_LOCAL keeps
  // the plug-in's symbols from being used to resolve those of libraries loaded later.
  void* h = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    // dlerror forgets its message once read, so it is called once and the result kept.
    const char* why = dlerror();
    error = why ? why : "cannot load " + path;
    return false;
  }
  out.handle = h;
  out.plugMain = reinterpret_cast<FFMixed (*)(uint32_t, FFMixed, void*)>(dlsym(h, "plugMain"));
  out.setLogCallback = reinterpret_cast<void (*)(PFNLog)>(dlsym(h, "SetLogCallback"));
  // Only plugMain is required; a missing SetLogCallback stays null and the caller tests for it.
  if (!out.plugMain) {
    error = path + " has no plugMain";
    UnloadPluginLibrary(out);
    return false;
  }
  return true;
}

// Clearing the struct makes a second call do nothing. Function pointers and texts obtained from
// the library must not be used afterwards.
void UnloadPluginLibrary(PluginLibrary& lib) {
  if (lib.handle) dlclose(lib.handle);
  lib = PluginLibrary{};
}

FFMixed CallPlugin(const PluginLibrary& lib, uint32_t code, uint32_t value, void* instance) {
  FFMixed in;
  // On 64-bit systems UIntValue covers only half of the union; clearing the pointer first leaves
  // no stray bits in the rest. Callers write 0u because a plain 0 would fit the pointer overload
  // equally well and not compile.
  in.PointerValue = nullptr;
  in.UIntValue = value;
  return lib.plugMain(code, in, instance);
}

FFMixed CallPlugin(const PluginLibrary& lib, uint32_t code, const void* pointer,
                   void* instance) {
  FFMixed in;
  in.PointerValue = const_cast<void*>(pointer);
  return lib.plugMain(code, in, instance);
}

// Looks at the 32-bit member alone, so pointer results belong to IsPointer, which compares the
// full width.
bool IsFail(FFMixed result) { return result.UIntValue == FF_FAIL; }

bool IsPointer(FFMixed result) {
  const auto bits = reinterpret_cast<uintptr_t>(result.PointerValue);
  return bits != 0 && bits != FF_FAIL;
}

// Copies the text at once, so a later call may reuse the plug-in's buffer.
std::string TextOf(FFMixed result) {
  return IsPointer(result) ? std::string(static_cast<const char*>(result.PointerValue))
                           : std::string();
}

// Copies the bits and does not convert the number: 0x3F800000 becomes 1.0, not 1065353216.
// FloatBits is the inverse.
float FloatOf(FFMixed result) {
  float v = 0;
  std::memcpy(&v, &result.UIntValue, sizeof v);
  return v;
}

FFMixed FloatBits(float value) {
  FFMixed m;
  m.PointerValue = nullptr;
  std::memcpy(&m.UIntValue, &value, sizeof value);
  return m;
}

// These types carry a pointer to text where the others carry float bits; setting, describing and
// listing parameters all branch on this.
bool IsTextType(unsigned int type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

std::string TypeName(unsigned int type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "boolean";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_RED: return "red";
    case FF_TYPE_GREEN: return "green";
    case FF_TYPE_BLUE: return "blue";
    case FF_TYPE_XPOS: return "xpos";
    case FF_TYPE_YPOS: return "ypos";
    case FF_TYPE_STANDARD: return "standard";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_BUFFER: return "buffer";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_FILE: return "file";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_HUE: return "hue";
    case FF_TYPE_SATURATION: return "saturation";
    case FF_TYPE_BRIGHTNESS: return "brightness";
    case FF_TYPE_ALPHA: return "alpha";
    default: return std::to_string(type);
  }
}

namespace {

// A field filled to its last byte has no NUL, so the length is capped at the field's size.
std::string FixedText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

std::string StringQuery(const PluginLibrary& lib, uint32_t code, unsigned int index,
                        void* instance) {
  // Zeroed, and at most 255 bytes are offered to the plug-in, so the last byte always ends the
  // text.
  char buf[256] = {};
  // maxToWrite leaves room for the NUL, which the plug-in need not write.
  GetStringStruct q{index, {buf, sizeof buf - 1}};
  if (IsFail(CallPlugin(lib, code, &q, instance))) return std::string();
  return buf;
}

// Only an unreadable type makes this false. A failed name or group just stays empty.
bool DescribeParam(const PluginLibrary& lib, void* instance, unsigned int i, ParamDesc& p) {
  p.index = i;
  p.name = TextOf(CallPlugin(lib, FF_GET_PARAMETER_NAME, i, instance));
  const FFMixed type = CallPlugin(lib, FF_GET_PARAMETER_TYPE, i, instance);
  if (IsFail(type)) return false;
  p.type = type.UIntValue;
  // Asked after the type, which decides whether the result is a text pointer or float bits.
  const FFMixed def = CallPlugin(lib, FF_GET_PARAMETER_DEFAULT, i, instance);
  if (IsTextType(p.type))
    p.defaultText = TextOf(def);
  else
    p.defaultValue = FloatOf(def);
  p.group = StringQuery(lib, FF_GET_PARAM_GROUP, i, instance);
  p.visible = CallPlugin(lib, FF_GET_PARAMETER_VISIBILITY, i, instance).UIntValue == FF_TRUE;
  if (p.type == FF_TYPE_OPTION) {
    const uint32_t n = CallPlugin(lib, FF_GET_NUM_PARAMETER_ELEMENTS, i, instance).UIntValue;
    // A failed count is FF_FAIL and must not be taken for a number of elements, so it gives no
    // passes at all.
    for (uint32_t k = 0; k < n && n != FF_FAIL; ++k) {
      GetParameterElementNameStruct q{i, k};
      // Name and value are added in pairs, even when the name query fails, so both lists keep the
      // same length. ApplySetting and the listing use one index for both.
      p.elementNames.push_back(TextOf(CallPlugin(lib, FF_GET_PARAMETER_ELEMENT_NAME, &q, instance)));
      p.elementValues.push_back(FloatOf(CallPlugin(lib, FF_GET_PARAMETER_ELEMENT_VALUE, &q, instance)));
    }
    const uint32_t s = CallPlugin(lib, FF_GET_NUM_ELEMENT_SEPARATORS, i, instance).UIntValue;
    for (uint32_t k = 0; k < s && s != FF_FAIL; ++k) {
      GetSeparatorElementIndexStruct q{i, k};
      const FFMixed at = CallPlugin(lib, FF_GET_SEPARATOR_ELEMENT_INDEX, &q, instance);
      // A separator whose position cannot be read is dropped.
      if (!IsFail(at)) p.separators.push_back(at.UIntValue);
    }
  }
  if (p.type == FF_TYPE_FILE) {
    const uint32_t n = CallPlugin(lib, FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, i, instance).UIntValue;
    for (uint32_t k = 0; k < n && n != FF_FAIL; ++k) {
      GetFileParameterExtensionStruct q{i, k};
      p.extensions.push_back(TextOf(CallPlugin(lib, FF_GET_FILE_PARAMETER_EXTENSION, &q, instance)));
    }
  }
  return true;
}

}  // namespace

bool DescribePlugin(const PluginLibrary& lib, void* instance, PluginDesc& out,
                    std::string& error) {
  out = PluginDesc{};
  // The basic info is required, while the extended info below may be missing and then leaves
  // versions at 0 and texts empty.
  const FFMixed info = CallPlugin(lib, FF_GET_INFO, 0u);
  if (!IsPointer(info)) {
    error = "GET_INFO failed";
    return false;
  }
  const auto* pi = static_cast<const PluginInfoStruct*>(info.PointerValue);
  out.id = FixedText(pi->PluginUniqueID, sizeof pi->PluginUniqueID);
  out.name = FixedText(pi->PluginName, sizeof pi->PluginName);
  out.type = pi->PluginType;
  out.apiMajor = pi->APIMajorVersion;
  out.apiMinor = pi->APIMinorVersion;
  const FFMixed ext = CallPlugin(lib, FF_GET_EXTENDED_INFO, 0u);
  if (IsPointer(ext)) {
    const auto* pe = static_cast<const PluginExtendedInfoStruct*>(ext.PointerValue);
    out.versionMajor = pe->PluginMajorVersion;
    out.versionMinor = pe->PluginMinorVersion;
    // The pointer may be null even when the struct is there, and a std::string must not be built
    // from null.
    out.description = pe->Description ? pe->Description : "";
    out.about = pe->About ? pe->About : "";
  }
  out.minInputs = CallPlugin(lib, FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES, instance).UIntValue;
  out.maxInputs = CallPlugin(lib, FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES, instance).UIntValue;
  out.timeSupported =
      CallPlugin(lib, FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME, instance).UIntValue == FF_TRUE;
  const FFMixed count = CallPlugin(lib, FF_GET_NUM_PARAMETERS, 0u, instance);
  if (IsFail(count)) {
    error = "GET_NUM_PARAMETERS failed";
    return false;
  }
  for (unsigned int i = 0; i < count.UIntValue; ++i) {
    ParamDesc p;
    // A parameter that cannot be described is left out, so params can be shorter than the count;
    // index keeps the plug-in's own number.
    if (DescribeParam(lib, instance, i, p)) out.params.push_back(std::move(p));
  }
  return true;
}

// Names go first: "2" finds a parameter called "2" before the one with index 2. Among equal names
// the lowest index wins.
int FindParam(const PluginDesc& desc, const std::string& nameOrIndex) {
  for (const ParamDesc& p : desc.params)
    if (p.name == nameOrIndex) return static_cast<int>(p.index);
  // Digits only and at most six of them, so stoul below can neither throw nor overflow; "007"
  // reads as 7.
  if (nameOrIndex.empty() || nameOrIndex.size() > 6 ||
      nameOrIndex.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const unsigned int index = static_cast<unsigned int>(std::stoul(nameOrIndex));
  // The index must be among the described parameters, otherwise the result is -1.
  for (const ParamDesc& p : desc.params)
    if (p.index == index) return static_cast<int>(index);
  return -1;
}

}  // namespace dvk
