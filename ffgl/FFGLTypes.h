// The values and records of the FFGL 2.x host interface, in the natural C
// layout a host expects at plugMain. GL names are plain unsigned ints so that
// this header never pulls in a GL header ahead of the renderer's own.
#pragma once
#include <cstdint>

using FFResult = uint32_t;

// One argument or result of plugMain: 32 bits of value or a pointer.
union FFMixed {
  uint32_t UIntValue;
  void* PointerValue;
};

constexpr FFResult FF_SUCCESS = 0;
constexpr FFResult FF_FAIL = 0xFFFFFFFFu;
constexpr uint32_t FF_TRUE = 1;
constexpr uint32_t FF_FALSE = 0;
constexpr uint32_t FF_INPUT_INUSE = 1;
constexpr uint32_t FF_INPUT_NOTINUSE = 0;

// Plug-in types.
constexpr uint32_t FF_EFFECT = 0;
constexpr uint32_t FF_SOURCE = 1;
constexpr uint32_t FF_MIXER = 2;

// Parameter types.
constexpr uint32_t FF_TYPE_BOOLEAN = 0;
constexpr uint32_t FF_TYPE_EVENT = 1;
constexpr uint32_t FF_TYPE_RED = 2;
constexpr uint32_t FF_TYPE_GREEN = 3;
constexpr uint32_t FF_TYPE_BLUE = 4;
constexpr uint32_t FF_TYPE_XPOS = 5;
constexpr uint32_t FF_TYPE_YPOS = 6;
constexpr uint32_t FF_TYPE_STANDARD = 10;
constexpr uint32_t FF_TYPE_OPTION = 11;
constexpr uint32_t FF_TYPE_BUFFER = 12;
constexpr uint32_t FF_TYPE_INTEGER = 13;
constexpr uint32_t FF_TYPE_FILE = 14;
constexpr uint32_t FF_TYPE_TEXT = 100;
constexpr uint32_t FF_TYPE_HUE = 200;
constexpr uint32_t FF_TYPE_SATURATION = 201;
constexpr uint32_t FF_TYPE_BRIGHTNESS = 202;
constexpr uint32_t FF_TYPE_ALPHA = 203;

// Parameter event flags, raised by the plug-in and read by the host.
constexpr uint64_t FF_EVENT_FLAG_VISIBILITY = 0x01;
constexpr uint64_t FF_EVENT_FLAG_DISPLAY_NAME = 0x02;
constexpr uint64_t FF_EVENT_FLAG_VALUE = 0x04;
constexpr uint64_t FF_EVENT_FLAG_ELEMENTS = 0x08;

// Capabilities asked with GET_PLUGIN_CAPS and ENABLE_PLUGIN_CAP.
constexpr uint32_t FF_CAP_SET_TIME = 5;
constexpr uint32_t FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr uint32_t FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr uint32_t FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

// Function codes of plugMain.
constexpr uint32_t FF_GET_INFO = 0;
constexpr uint32_t FF_DEINITIALISE = 2;
constexpr uint32_t FF_GET_NUM_PARAMETERS = 4;
constexpr uint32_t FF_GET_PARAMETER_NAME = 5;
constexpr uint32_t FF_GET_PARAMETER_DEFAULT = 6;
constexpr uint32_t FF_GET_PARAMETER_DISPLAY = 7;
constexpr uint32_t FF_SET_PARAMETER = 8;
constexpr uint32_t FF_GET_PARAMETER = 9;
constexpr uint32_t FF_GET_PLUGIN_CAPS = 10;
constexpr uint32_t FF_GET_EXTENDED_INFO = 13;
constexpr uint32_t FF_GET_PARAMETER_TYPE = 15;
constexpr uint32_t FF_GET_INPUT_STATUS = 16;
constexpr uint32_t FF_PROCESS_OPENGL = 17;
constexpr uint32_t FF_INSTANTIATE_GL = 18;
constexpr uint32_t FF_DEINSTANTIATE_GL = 19;
constexpr uint32_t FF_SET_TIME = 20;
constexpr uint32_t FF_CONNECT = 21;
constexpr uint32_t FF_DISCONNECT = 22;
constexpr uint32_t FF_RESIZE = 23;
constexpr uint32_t FF_GET_NUM_PARAMETER_ELEMENTS = 31;
constexpr uint32_t FF_GET_PARAMETER_USAGE = 32;
constexpr uint32_t FF_GET_PLUGIN_SHORT_NAME = 33;
constexpr uint32_t FF_INITIALISE_V2 = 34;
constexpr uint32_t FF_GET_PARAMETER_ELEMENT_NAME = 35;
constexpr uint32_t FF_GET_PARAMETER_ELEMENT_VALUE = 36;
constexpr uint32_t FF_SET_PARAMETER_ELEMENT_VALUE = 37;
constexpr uint32_t FF_SET_BEATINFO = 38;
constexpr uint32_t FF_SET_HOSTINFO = 39;
constexpr uint32_t FF_SET_SAMPLERATE = 40;
constexpr uint32_t FF_GET_RANGE = 41;
constexpr uint32_t FF_GET_THUMBNAIL = 42;
constexpr uint32_t FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43;
constexpr uint32_t FF_GET_FILE_PARAMETER_EXTENSION = 44;
constexpr uint32_t FF_GET_PARAMETER_VISIBILITY = 45;
constexpr uint32_t FF_GET_PARAMETER_EVENTS = 46;
constexpr uint32_t FF_GET_NUM_ELEMENT_SEPARATORS = 47;
constexpr uint32_t FF_GET_SEPARATOR_ELEMENT_INDEX = 48;
constexpr uint32_t FF_ENABLE_PLUGIN_CAP = 49;
constexpr uint32_t FF_GET_PARAM_GROUP = 50;
constexpr uint32_t FF_GET_PARAM_DISPLAY_NAME = 51;

struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];  // not NUL-terminated
  char PluginName[16];     // not NUL-terminated, padded with NULs
  uint32_t PluginType;
};

struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct FFGLViewportStruct {
  unsigned int x, y, width, height;  // GLuint
};

struct FFGLTextureStruct {
  uint32_t Width, Height;                  // the picture
  uint32_t HardwareWidth, HardwareHeight;  // the allocated texture, at least the picture
  unsigned int Handle;                     // GLuint, GL_TEXTURE_2D
};

struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;
  unsigned int HostFBO;  // GLuint; the framebuffer the plug-in draws into
};

struct GetParameterElementNameStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;

struct SetParameterElementValueStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

struct GetSeparatorElementIndexStruct {
  uint32_t ParameterNumber;
  uint32_t SeparatorIndex;
};

struct GetFileParameterExtensionStruct {
  uint32_t ParameterNumber;
  uint32_t ExtensionNumber;
};

struct RangeStruct {
  float min, max;
};

struct GetRangeStruct {
  uint32_t parameterNumber;
  RangeStruct range;
};

struct GetStringStructTag {
  char* address;
  uint32_t maxToWrite;  // characters, not counting the NUL: the buffer holds one more byte
};

struct GetStringStruct {
  uint32_t parameterNumber;
  GetStringStructTag stringBuffer;
};

struct ParamEventStruct {
  uint32_t ParameterNumber;
  uint64_t eventFlags;
};

struct ParamEventsStruct {
  uint32_t numEvents;  // in: room in events; out: how many were written (or are pending)
  ParamEventStruct* events;  // null: the host only asks how many events are pending
};

struct GetThumbnailStruct {
  uint32_t width, height;  // set by the plug-in, 0 when it has no thumbnail
  void* rgbaPixelBuffer;   // null: the host only asks for the size
};

// The host's log function, given through SetLogCallback.
using PFNLog = void (*)(const char* line);
