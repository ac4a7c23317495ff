/*
 * Defines the parameter table and answers questions about its rows. Small constexpr builders, one
 * per sort of parameter, fill the rows, and the table is constant data with no state to set up.
 * The query functions check the index, pick the right text field of the row by its kind and pass
 * it to ExpandList, which splits it and fetches named lists from AppendNamedList. Lookups go by
 * position, so a row's place, its first argument and its ParamId value must stay equal when rows
 * are added or moved.
 */
#include "plugin/ParamTable.h"

#include <cstring>

#include "plugin/OptionLists.h"

namespace dvk {

namespace {

using K = ParamKind;

// The builders set the fields a kind does not use to null or 0, so readers must check the kind
// before they touch the text fields. Slider defaults are raw values from 0 to 1, not the units
// shown to the user.
constexpr ParamDef Slider(int32_t i, const char* name, float value, const char* group) {
  return {i, name, K::kSlider, value, nullptr, nullptr, nullptr, group};
}
// The last two list arguments come in the opposite order to the struct's fields: separators is
// passed first because many rows need it, while sourceElements is left out by all but the rows
// whose choices differ between editions.
constexpr ParamDef Option(int32_t i, const char* name, float value, const char* elements,
                          const char* separators, const char* group,
                          const char* sourceElements = nullptr) {
  return {i, name, K::kOption, value, elements, sourceElements, separators, group};
}
// Serves both switches and events, hence the kind argument; the value is 0 for off or 1 for on.
constexpr ParamDef Flag(int32_t i, const char* name, K kind, float value, const char* group) {
  return {i, name, kind, value, nullptr, nullptr, nullptr, group};
}
// The default must not be null, because ParamDefaultText hands it out as it is; a text that starts
// empty passes "".
constexpr ParamDef Text(int32_t i, const char* name, const char* value, const char* group) {
  return {i, name, K::kText, 0, value, nullptr, nullptr, group};
}
// Stores the extensions in the field that holds the default of a text parameter, which is why
// ParamDefaultText leaves file parameters out.
constexpr ParamDef File(int32_t i, const char* name, const char* extensions, const char* group) {
  return {i, name, K::kFile, 0, extensions, nullptr, nullptr, group};
}
// Describes one channel, so a colour takes three calls in a row, red first. The face, bevel and
// side colours default to 1 in each channel, which ResolveLayer treats as no choice by the user.
constexpr ParamDef Colour(int32_t i, const char* name, K channel, float value, const char* group) {
  return {i, name, channel, value, nullptr, nullptr, nullptr, group};
}

constexpr const char* kShape = "Shape";
constexpr const char* kMaterial = "Material";
constexpr const char* kLight = "Light";
constexpr const char* kMotion = "Motion";
constexpr const char* kLook = "Look";
constexpr const char* kGlints = "Glints";

}  // namespace

// Material lists group their entries: the fixed choices, the materials, and
// from "Chromatic" on the input-colour materials.
const ParamDef kParams[kNumParams] = {
    Option(0, "Shape Source", 0, "Input Logo|Text|3D File|Logo File", nullptr, kShape,
           "Text|3D File|Logo File"),
    Flag(1, "Update Shape", K::kEvent, 0, kShape),
    File(2, "Logo File", "@logoexts", kShape),
    Flag(3, "Auto Update", K::kBoolean, 1, kShape),
    Option(4, "Logo Key", 0, "Alpha|Luma (dark background)|Luma (white background)", nullptr, kShape),
    Slider(5, "Threshold", 0.5f, kShape),
    Slider(6, "Smooth Edges", 0.25f, kShape),
    Text(7, "Text", "Olvane VJ", kShape),
    Option(8, "Font", 0, "@fonts|Font File|Computer Font", "Font File", kShape),
    File(9, "Font File", "ttf|otf|ttc", kShape),
    Option(10, "Computer Font", 0, kSystemFontsList, nullptr, kShape),
    Text(11, "Font Name", "", kShape),
    Slider(12, "Letter Spacing", 0.5f, kShape),
    Slider(13, "Line Spacing", 0.5f, kShape),
    File(14, "3D File", "@modelexts", kShape),
    Option(15, "File Materials", 0, "Keep File Colors|Use Style Material", nullptr, kShape),
    Option(16, "Placement", 0, "Fit|Composition", nullptr, kShape),
    Slider(17, "Thickness", 0.3f, kShape),
    Slider(18, "Bevel", 0.45f, kShape),
    Option(19, "Bevel Shape", 0, "Round|Chamfer|Soft|Double|Groove", nullptr, kShape),

    Option(20, "Style", 1, "@styles", "Chrome Studio|Chrome HDRI", kMaterial),
    Option(21, "Face Material", 0, "Auto (Style)|@materials", "Original|Chromatic", kMaterial),
    Colour(22, "Face Color", K::kRed, 1, kMaterial),
    Colour(23, "Face Color_green", K::kGreen, 1, kMaterial),
    Colour(24, "Face Color_blue", K::kBlue, 1, kMaterial),
    Option(25, "Bevel Material", 0, "Auto (Style)|Same as Face|@materials", "Original|Chromatic",
           kMaterial),
    Colour(26, "Bevel Color", K::kRed, 1, kMaterial),
    Colour(27, "Bevel Color_green", K::kGreen, 1, kMaterial),
    Colour(28, "Bevel Color_blue", K::kBlue, 1, kMaterial),
    Option(29, "Side Material", 0, "Auto (Style)|Same as Face|Same as Bevel|@materials",
           "Original|Chromatic", kMaterial),
    Colour(30, "Side Color", K::kRed, 1, kMaterial),
    Colour(31, "Side Color_green", K::kGreen, 1, kMaterial),
    Colour(32, "Side Color_blue", K::kBlue, 1, kMaterial),
    Slider(33, "Roughness", 0.5f, kMaterial),
    Slider(34, "Texture Scale", 0.5f, kMaterial),
    Slider(35, "Detail", 0.5f, kMaterial),

    Option(36, "Environment", 0, "Auto (Style)|@envs|@hdris", "Studio Strips|HDRI Studio", kLight),
    Slider(37, "Reflections", 0.5f, kLight),
    Slider(38, "Env Rotation", 0, kLight),
    Slider(39, "Env Spin", 0, kLight),
    Colour(40, "Env Color", K::kRed, 1, kLight),
    Colour(41, "Env Color_green", K::kGreen, 1, kLight),
    Colour(42, "Env Color_blue", K::kBlue, 1, kLight),
    Slider(43, "Key Light", 0.5f, kLight),
    Colour(44, "Key Color", K::kRed, 1, kLight),
    Colour(45, "Key Color_green", K::kGreen, 1, kLight),
    Colour(46, "Key Color_blue", K::kBlue, 1, kLight),
    Slider(47, "Key Angle", 0.375f, kLight),
    Slider(48, "Rim Light", 0.4f, kLight),
    Colour(49, "Rim Color", K::kRed, 1, kLight),
    Colour(50, "Rim Color_green", K::kGreen, 1, kLight),
    Colour(51, "Rim Color_blue", K::kBlue, 1, kLight),
    Slider(52, "Light Sweep", 0, kLight),
    Slider(53, "Sweep Speed", 0.4f, kLight),
    Colour(54, "Sweep Color", K::kRed, 1, kLight),
    Colour(55, "Sweep Color_green", K::kGreen, 1, kLight),
    Colour(56, "Sweep Color_blue", K::kBlue, 1, kLight),

    Option(57, "Motion", 1, "@motions", nullptr, kMotion),
    Slider(58, "Speed", 0.45f, kMotion),
    Slider(59, "Intensity", 0.6f, kMotion),
    Flag(60, "Sync BPM", K::kBoolean, 0, kMotion),
    Flag(61, "Restart", K::kEvent, 0, kMotion),
    Slider(62, "Scale", 0.5f, kMotion),
    Slider(63, "Position X", 0.5f, kMotion),
    Slider(64, "Position Y", 0.5f, kMotion),
    Slider(65, "Rotation X", 0.5f, kMotion),
    Slider(66, "Rotation Y", 0.5f, kMotion),
    Slider(67, "Rotation Z", 0.5f, kMotion),
    Slider(68, "Perspective", 0.3f, kMotion),

    Slider(69, "Bloom", 0.35f, kLook),
    Slider(70, "Bloom Size", 0.5f, kLook),
    Slider(71, "Light Rays", 0, kLook),
    Slider(72, "Rays Length", 0.5f, kLook),
    Slider(73, "Edge Glow", 0, kLook),
    Colour(74, "Glow Color", K::kRed, 0.25f, kLook),
    Colour(75, "Glow Color_green", K::kGreen, 0.75f, kLook),
    Colour(76, "Glow Color_blue", K::kBlue, 1, kLook),
    Slider(77, "Shadow", 0, kLook),
    Slider(78, "Exposure", 0.5f, kLook),
    Slider(79, "Contrast", 0.5f, kLook),
    Slider(80, "Saturation", 0.5f, kLook),
    Option(81, "Background", 0, "Transparent|Clip|Environment|Black", nullptr, kLook,
           "Transparent|Environment|Black"),
    Option(82, "Quality", 1, "Fast|Balanced|High|Ultra", nullptr, kLook),
    Text(83, "Info", "Starting...", kLook),

    Slider(84, "Glints", 0.15f, kGlints),
    Option(85, "Glint Style", 0, "@glints", nullptr, kGlints),
    Slider(86, "Glint Size", 0.5f, kGlints),
    Slider(87, "Glint Softness", 0.3f, kGlints),
    Slider(88, "Glint Rotation", 0.25f, kGlints),
    Slider(89, "Glint Twinkle", 0, kGlints),
    Slider(90, "Glint Threshold", 0.5f, kGlints),
    Colour(91, "Glint Color", K::kRed, 1, kGlints),
    Colour(92, "Glint Color_green", K::kGreen, 1, kGlints),
    Colour(93, "Glint Color_blue", K::kBlue, 1, kGlints),
};

// Splits at each '|' and keeps the order, so positions in out are option values. "Auto
// (Style)|Same as Face|@materials" gives two fixed entries and then the 50 materials, which puts
// material row 0 at element 2. A null list adds nothing and succeeds, while an empty string adds
// one empty entry.
bool ExpandList(const char* list, std::vector<std::string>& out) {
  if (list == nullptr) return true;
  bool ok = true;
  const char* p = list;
  while (true) {
    const char* end = std::strchr(p, '|');
    std::string entry = end ? std::string(p, end) : std::string(p);
    if (!entry.empty() && entry[0] == '@') {
      // The call stands left of && so that later lists are still appended after one has failed.
      ok = AppendNamedList(entry.substr(1), out) && ok;
    } else {
      out.push_back(entry);
    }
    // Checked after the entry is stored, so the last entry, which has no '|' behind it, is kept.
    if (!end) break;
    p = end + 1;
  }
  return ok;
}

namespace {

// Gives the raw element string, or null where there is nothing to expand. The kind is tested first
// because other kinds may have a null text, which strcmp cannot take. The system font name is
// caught here because it starts with '@' and AppendNamedList does not know it.
const char* ElementList(const ParamDef& def, bool sourceEdition) {
  if (def.kind != K::kOption) return nullptr;
  if (std::strcmp(def.text, kSystemFontsList) == 0) return nullptr;
  // The editions can number the same choice differently: "Text" of Shape Source is element 1 in
  // the full list but 0 in the source edition. An option value therefore has a meaning only
  // together with its edition.
  return (sourceEdition && def.sourceText) ? def.sourceText : def.text;
}

}  // namespace

std::vector<std::string> ParamElements(int32_t index, bool sourceEdition) {
  std::vector<std::string> out;
  if (index < 0 || index >= kNumParams) return out;
  // The result can be ignored for a null list, which leaves out empty.
  ExpandList(ElementList(kParams[index], sourceEdition), out);
  return out;
}

// Finds separators by comparing names with the expanded elements, so their indices follow when a
// named list grows or an edition drops entries. For Font the separator lands on "Font File", whose
// index equals the number of bundled fonts. A separator name that matches no element is passed
// over without a sign, so renaming an element means renaming it here too.
std::vector<int32_t> ParamSeparators(int32_t index, bool sourceEdition) {
  std::vector<int32_t> out;
  if (index < 0 || index >= kNumParams || kParams[index].separators == nullptr) return out;
  const std::vector<std::string> elements = ParamElements(index, sourceEdition);
  std::vector<std::string> names;
  ExpandList(kParams[index].separators, names);
  for (size_t k = 0; k < elements.size(); ++k) {
    for (const std::string& name : names) {
      if (elements[k] == name) {
        out.push_back(static_cast<int32_t>(k));
        // One match is enough; going on could list the same element twice if a name were repeated.
        break;
      }
    }
  }
  return out;
}

// Uses the same expansion as the options, so a row may spell its extensions out, as Font File does
// with three, or name a list, as 3D File does with "@modelexts" for 48.
std::vector<std::string> ParamExtensions(int32_t index) {
  std::vector<std::string> out;
  if (index < 0 || index >= kNumParams || kParams[index].kind != K::kFile) return out;
  ExpandList(kParams[index].text, out);
  return out;
}

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed. An index outside the table gets "" too, never null.
const char* ParamDefaultText(int32_t index) {
  if (index < 0 || index >= kNumParams || kParams[index].kind != K::kText) return "";
  return kParams[index].text;
}

// Parameters of these kinds have 0 in their numeric default, which carries no meaning.
bool IsTextKind(ParamKind kind) { return kind == K::kText || kind == K::kFile; }

}  // namespace dvk
