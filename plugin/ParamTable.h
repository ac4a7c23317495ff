// The plug-in's 94 host parameters: one table holds every name, kind, default,
// group, option list, separator and file extension. Everything else (the
// registration, the host's queries, the tests) reads it from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// Kinds of parameter; the values are the host's parameter type codes.
enum class ParamKind : uint32_t {
  kBoolean = 0,
  kEvent = 1,
  kRed = 2,
  kGreen = 3,
  kBlue = 4,
  kSlider = 10,
  kOption = 11,
  kFile = 14,
  kText = 100,
};

// Parameter indices, the key by which host, SDK and plug-in address a parameter.
enum ParamId : int32_t {
  kParamShapeSource = 0,
  kParamUpdateShape = 1,
  kParamLogoFile = 2,
  kParamAutoUpdate = 3,
  kParamLogoKey = 4,
  kParamThreshold = 5,
  kParamSmoothEdges = 6,
  kParamText = 7,
  kParamFont = 8,
  kParamFontFile = 9,
  kParamComputerFont = 10,
  kParamFontName = 11,
  kParamLetterSpacing = 12,
  kParamLineSpacing = 13,
  kParam3DFile = 14,
  kParamFileMaterials = 15,
  kParamPlacement = 16,
  kParamThickness = 17,
  kParamBevel = 18,
  kParamBevelShape = 19,
  kParamStyle = 20,
  kParamFaceMaterial = 21,
  kParamFaceColor = 22,  // 22..24
  kParamBevelMaterial = 25,
  kParamBevelColor = 26,  // 26..28
  kParamSideMaterial = 29,
  kParamSideColor = 30,  // 30..32
  kParamRoughness = 33,
  kParamTextureScale = 34,
  kParamDetail = 35,
  kParamEnvironment = 36,
  kParamReflections = 37,
  kParamEnvRotation = 38,
  kParamEnvSpin = 39,
  kParamEnvColor = 40,  // 40..42
  kParamKeyLight = 43,
  kParamKeyColor = 44,  // 44..46
  kParamKeyAngle = 47,
  kParamRimLight = 48,
  kParamRimColor = 49,  // 49..51
  kParamLightSweep = 52,
  kParamSweepSpeed = 53,
  kParamSweepColor = 54,  // 54..56
  kParamMotion = 57,
  kParamSpeed = 58,
  kParamIntensity = 59,
  kParamSyncBpm = 60,
  kParamRestart = 61,
  kParamScale = 62,
  kParamPositionX = 63,
  kParamPositionY = 64,
  kParamRotationX = 65,
  kParamRotationY = 66,
  kParamRotationZ = 67,
  kParamPerspective = 68,
  kParamBloom = 69,
  kParamBloomSize = 70,
  kParamLightRays = 71,
  kParamRaysLength = 72,
  kParamEdgeGlow = 73,
  kParamGlowColor = 74,  // 74..76
  kParamShadow = 77,
  kParamExposure = 78,
  kParamContrast = 79,
  kParamSaturation = 80,
  kParamBackground = 81,
  kParamQuality = 82,
  kParamInfo = 83,
  kParamGlints = 84,
  kParamGlintStyle = 85,
  kParamGlintSize = 86,
  kParamGlintSoftness = 87,
  kParamGlintRotation = 88,
  kParamGlintTwinkle = 89,
  kParamGlintThreshold = 90,
  kParamGlintColor = 91,  // 91..93
  kNumParams = 94,
};

// One parameter. Lists are written as entries joined by '|'; an entry "@name"
// stands for a whole named list (see ExpandList). Colours are three rows: red
// named N, then N + "_green" and N + "_blue".
struct ParamDef {
  int32_t index;
  const char* name;
  ParamKind kind;
  float value;             // default of the numeric kinds; an option's default element
  const char* text;        // text default, an option's elements, or a file's extensions
  const char* sourceText;  // the source edition's elements where they differ, else null
  const char* separators;  // elements that have a separator before them, by name
  const char* group;
};

// Row i describes parameter i.
extern const ParamDef kParams[kNumParams];

// The elements of the system font picker are not in the table: they follow the
// installed fonts. Its elements entry is this name.
constexpr const char* kSystemFontsList = "@systemfonts";

// Appends the entries of a '|'-joined list to out, expanding "@name" entries.
// Returns false (out partly filled) for an unknown "@name".
bool ExpandList(const char* list, std::vector<std::string>& out);

// The option elements of parameter index in the given edition; empty for
// parameters that are not options and for the system font picker.
std::vector<std::string> ParamElements(int32_t index, bool sourceEdition);

// Element indices that have a separator before them, ascending.
std::vector<int32_t> ParamSeparators(int32_t index, bool sourceEdition);

// File extensions of a file parameter (lower case, no dot); empty otherwise.
std::vector<std::string> ParamExtensions(int32_t index);

// Default text of a text parameter; "" for every other parameter (file
// parameters start empty).
const char* ParamDefaultText(int32_t index);

// True for the kinds whose value travels as text (text and file parameters).
bool IsTextKind(ParamKind kind);

}  // namespace dvk
