// The plug-in object without GL: registration, visibility, values, events and
// display texts as the host sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "plugin/Dravik.h"
#include "plugin/Edition.h"
#include "plugin/Visibility.h"
#include "tests/plugin/ParamFixture.h"

namespace dvk {
namespace {

// Compares one edition of the plug-in with the tables in tests/plugin/data, asking through the
// same getters a host would use. The ASSERT macros return from the function they stand in, so this
// one has to return void, and a failed one skips the rest of that edition's checks.
void CheckRegistry(bool sourceEdition) {
  Dravik plugin(sourceEdition);
  ASSERT_EQ(plugin.GetNumParams(), static_cast<unsigned>(kNumParams));
  const test::ExpectedInfo info = test::LoadExpectedInfo(sourceEdition);
  EXPECT_EQ(plugin.GetMinInputs(), info.minInputs);
  EXPECT_EQ(plugin.GetMaxInputs(), info.maxInputs);
  EXPECT_TRUE(plugin.GetTimeSupported());
  const EditionInfo& edition = GetEditionInfo(sourceEdition);
  EXPECT_EQ(edition.id, info.id);
  EXPECT_EQ(edition.name, info.name);
  EXPECT_EQ(static_cast<int>(edition.type), info.type);
  EXPECT_EQ(edition.description, info.description);
  EXPECT_EQ(edition.about, info.about);

  for (const test::ExpectedParam& e : test::LoadExpectedParams(sourceEdition)) {
    SCOPED_TRACE(e.name);
    const unsigned i = static_cast<unsigned>(e.index);
    EXPECT_STREQ(plugin.GetParamName(i), e.name.c_str());
    EXPECT_EQ(static_cast<int>(plugin.GetParamType(i)), e.type);
    EXPECT_STREQ(plugin.GetParamGroup(i), e.group.c_str());
    // Defaults of these two types are compared as strings, the others as numbers. A new plug-in
    // must report the default both as the registered default and as the current value.
    if (e.type == 100 || e.type == 14) {
      EXPECT_STREQ(plugin.GetParamDefaultText(i), e.defaultValue.c_str());
      EXPECT_STREQ(plugin.GetTextParameter(i), e.defaultValue.c_str());
    } else if (e.defaultValue != "*") {
      // A default of "*" never gets here, so strtof sees numbers only and such a parameter goes
      // without a default check.
      const float d = std::strtof(e.defaultValue.c_str(), nullptr);
      EXPECT_FLOAT_EQ(plugin.GetParamDefault(i), d);
      EXPECT_FLOAT_EQ(plugin.GetFloatParameter(i), d);
    }
    if (e.type != 11) {
      // Hosts see one unnamed element for numeric and text parameters.
      const bool none = e.type == 0 || e.type == 1 || e.type == 14;
      EXPECT_EQ(plugin.GetNumParamElements(i), none ? 0u : 1u);
    } else if (e.elements != std::vector<std::string>{"*"}) {
      // The counts have to match before the loop, as it indexes the plug-in's elements by the
      // table's length. The same holds for the separators and extensions below.
      ASSERT_EQ(plugin.GetNumParamElements(i), e.elements.size());
      for (unsigned k = 0; k < e.elements.size(); ++k) {
        EXPECT_STREQ(plugin.GetParamElementName(i, k), e.elements[k].c_str());
        float value = -1;
        EXPECT_TRUE(plugin.GetParamElementValue(i, k, value));
        // In a list the table spells out, an element's value is its position: the third element
        // has the value 2.
        EXPECT_EQ(value, static_cast<float>(k));
      }
    }
    ASSERT_EQ(plugin.GetNumElementSeparators(i), e.separators.size());
    for (unsigned s = 0; s < e.separators.size(); ++s) {
      EXPECT_EQ(plugin.GetSeparatorElementIndex(i, s), static_cast<unsigned>(e.separators[s]));
    }
    ASSERT_EQ(plugin.GetNumFileParamExtensions(i), e.extensions.size());
    for (unsigned x = 0; x < e.extensions.size(); ++x) {
      EXPECT_STREQ(plugin.GetFileParamExtension(i, x), e.extensions[x].c_str());
    }
  }
  // Computer Font starts at its first element's value.
  float first = -1;
  ASSERT_TRUE(plugin.GetParamElementValue(kParamComputerFont, 0, first));
  EXPECT_EQ(plugin.GetFloatParameter(kParamComputerFont), first);
  EXPECT_EQ(plugin.GetParamDefault(kParamComputerFont), first);
}

TEST(DravikParams, EffectEditionRegistration) { CheckRegistry(false); }
TEST(DravikParams, SourceEditionRegistration) { CheckRegistry(true); }

// Looks at indices 0 to 19 only; a change of visibility from 20 upwards goes unnoticed here.
std::vector<unsigned> Visible(const Dravik& plugin) {
  std::vector<unsigned> shown;
  for (unsigned i = 0; i < 20; ++i) {
    if (plugin.GetParamVisibility(i)) shown.push_back(i);
  }
  return shown;
}

// Takes and clears every pending event; returns (index, flags) pairs.
std::vector<std::pair<unsigned, uint64_t>> TakeEvents(Dravik& plugin) {
  // One slot for each parameter. numEvents goes in as the capacity of the buffer and is read back
  // as the number of events delivered.
  std::vector<ParamEventStruct> buffer(kNumParams);
  ParamEventsStruct events{static_cast<uint32_t>(buffer.size()), buffer.data()};
  EXPECT_TRUE(plugin.TakeParamEvents(&events));
  std::vector<std::pair<unsigned, uint64_t>> out;
  for (uint32_t k = 0; k < events.numEvents; ++k) {
    out.emplace_back(buffer[k].ParameterNumber, buffer[k].eventFlags);
  }
  return out;
}

// The source edition starts with the same visible set that the effect edition shows once its shape
// source is 1, as the next test checks.
TEST(DravikParams, StartingVisibilityPerEdition) {
  Dravik effect(false);
  EXPECT_EQ(Visible(effect), (std::vector<unsigned>{0, 1, 3, 4, 5, 6, 16, 17, 18, 19}));
  Dravik source(true);
  EXPECT_EQ(Visible(source), (std::vector<unsigned>{0, 7, 8, 12, 13, 17, 18, 19}));
  // Registration applies the visibility without events.
  EXPECT_TRUE(TakeEvents(effect).empty());
  EXPECT_TRUE(TakeEvents(source).empty());
}

TEST(DravikParams, VisibilityFollowsSourceAndFontWithEvents) {
  Dravik plugin(false);
  ASSERT_EQ(plugin.SetFloatParameter(kParamShapeSource, 1), FF_SUCCESS);
  EXPECT_EQ(Visible(plugin), (std::vector<unsigned>{0, 7, 8, 12, 13, 17, 18, 19}));
  std::vector<std::pair<unsigned, uint64_t>> events = TakeEvents(plugin);
  EXPECT_FALSE(events.empty());
  // Changing the source may only show or hide parameters: an event that also carried the value
  // flag would fail the comparison.
  for (const auto& e : events) EXPECT_EQ(e.second, FF_EVENT_FLAG_VISIBILITY) << e.first;

  // Font value 20 brings parameters 10 and 11 into view; the rest of the set stays as it was.
  ASSERT_EQ(plugin.SetFloatParameter(kParamFont, 20), FF_SUCCESS);
  EXPECT_EQ(Visible(plugin), (std::vector<unsigned>{0, 7, 8, 10, 11, 12, 13, 17, 18, 19}));
  // Empties the queue, so the check below sees only what the next calls raise.
  TakeEvents(plugin);
  // Same mode and font: nothing is sent again.
  ASSERT_EQ(plugin.SetFloatParameter(kParamShapeSource, 1.2f), FF_SUCCESS);
  // An explicit second pass must also stay silent when nothing has changed.
  plugin.UpdateVisibility(true);
  EXPECT_TRUE(TakeEvents(plugin).empty());
}

TEST(DravikParams, EqualValueChangesNothing) {
  Dravik plugin(false);
  // The flags are cleared first so that one found set later must come from the setters below, not
  // from construction.
  plugin.textDirty = plugin.logoDirty = plugin.fileDirty = false;
  plugin.wantMask = plugin.maskDirty = false;
  // The three values written are the ones a new effect edition already holds, so the setters must
  // succeed without marking work or queuing events.
  EXPECT_EQ(plugin.SetFloatParameter(kParamShapeSource, 0), FF_SUCCESS);
  EXPECT_EQ(plugin.SetFloatParameter(kParamLetterSpacing, 0.5f), FF_SUCCESS);
  EXPECT_EQ(plugin.SetTextParameter(kParamText, "Olvane VJ"), FF_SUCCESS);
  EXPECT_FALSE(plugin.textDirty || plugin.logoDirty || plugin.fileDirty || plugin.wantMask ||
               plugin.maskDirty);
  EXPECT_TRUE(TakeEvents(plugin).empty());
}

// Writes one changed value per case and checks which work it marks. A missing flag would leave an
// old shape on screen, and an extra one would repeat work for nothing. Bloom, for example, marks
// none of the five.
TEST(DravikParams, ChangeFlagsPerParameter) {
  // The table rows fill these fields by position. The Threshold row reads as logo and mask dirty
  // but no new mask wanted, while Logo Key wants a mask without marking it dirty. Reordering the
  // fields would silently change what the rows mean.
  struct Case {
    int index;
    float value;
    bool text, file, logo, want, mask;
  };
  const Case cases[] = {
      {kParamShapeSource, 2, true, true, true, true, true},
      {kParamLogoKey, 1, false, false, true, true, false},
      {kParamThreshold, 0.2f, false, false, true, false, true},
      {kParamSmoothEdges, 0.2f, false, false, true, false, true},
      {kParamFont, 3, true, false, false, false, false},
      {kParamLetterSpacing, 0.7f, true, false, false, false, false},
      {kParamLineSpacing, 0.7f, true, false, false, false, false},
      {kParamBloom, 0.9f, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kParams[c.index].name);
    // A new object for each case, since flags and values from one case would otherwise carry over
    // to the next.
    Dravik plugin(false);
    plugin.textDirty = plugin.logoDirty = plugin.fileDirty = false;
    plugin.wantMask = plugin.maskDirty = false;
    ASSERT_EQ(plugin.SetFloatParameter(c.index, c.value), FF_SUCCESS);
    EXPECT_EQ(plugin.GetFloatParameter(c.index), c.value);
    EXPECT_EQ(plugin.textDirty, c.text);
    EXPECT_EQ(plugin.fileDirty, c.file);
    EXPECT_EQ(plugin.logoDirty, c.logo);
    EXPECT_EQ(plugin.wantMask, c.want);
    EXPECT_EQ(plugin.maskDirty, c.mask);
  }
}

TEST(DravikParams, NonFiniteValuesAndBadIndices) {
  Dravik plugin(false);
  // Infinity and NaN are stored as 0 and the call still reports success, so a host that sends one
  // gets no error and later reads find a finite number.
  EXPECT_EQ(plugin.SetFloatParameter(kParamBloom, std::numeric_limits<float>::infinity()),
            FF_SUCCESS);
  EXPECT_EQ(plugin.GetFloatParameter(kParamBloom), 0.0f);
  EXPECT_EQ(plugin.SetFloatParameter(kParamScale, std::nanf("")), FF_SUCCESS);
  EXPECT_EQ(plugin.GetFloatParameter(kParamScale), 0.0f);
  // With 94 parameters the indices run from 0 to 93, so 94 is the first one out of range. Setters
  // fail there, while getters return a neutral 0 or empty text.
  EXPECT_EQ(plugin.SetFloatParameter(94, 1), FF_FAIL);
  EXPECT_EQ(plugin.SetTextParameter(94, "x"), FF_FAIL);
  EXPECT_EQ(plugin.GetFloatParameter(94), 0.0f);
  EXPECT_STREQ(plugin.GetTextParameter(94), "");
  // Asking for the wrong kind is harmless: a number read as text is empty, and a text read as a
  // number is 0.
  EXPECT_STREQ(plugin.GetTextParameter(kParamBloom), "");
  EXPECT_EQ(plugin.GetFloatParameter(kParamText), 0.0f);
  // A null text is the empty text.
  EXPECT_EQ(plugin.SetTextParameter(kParamText, nullptr), FF_SUCCESS);
  EXPECT_STREQ(plugin.GetTextParameter(kParamText), "");
}

TEST(DravikParams, InfoIsReadOnlyButReannounced) {
  Dravik plugin(false);
  plugin.SetInfo("Ready - 12 triangles");
  // Drops the event raised by SetInfo, so the count of one below belongs to the host's write
  // alone.
  TakeEvents(plugin);
  // The write reports success but is not stored. The value event that follows makes the host read
  // the real status again instead of keeping what was typed.
  EXPECT_EQ(plugin.SetTextParameter(kParamInfo, "typed by the host"), FF_SUCCESS);
  EXPECT_STREQ(plugin.GetTextParameter(kParamInfo), "Ready - 12 triangles");
  const auto events = TakeEvents(plugin);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, static_cast<unsigned>(kParamInfo));
  EXPECT_EQ(events[0].second, FF_EVENT_FLAG_VALUE);
  // The same status again raises nothing.
  plugin.SetInfo("Ready - 12 triangles");
  EXPECT_TRUE(TakeEvents(plugin).empty());
}

TEST(DravikParams, LongTextsAreCutOnCharacters) {
  Dravik plugin(true);
  // Texts are limited to 4096 bytes, and a longer one is shortened rather than refused.
  EXPECT_EQ(plugin.SetTextParameter(kParamText, std::string(5000, 'a').c_str()), FF_SUCCESS);
  EXPECT_EQ(std::string(plugin.GetTextParameter(kParamText)), std::string(4096, 'a'));
  // 4094 letters and one three-byte UTF-8 character make 4097 bytes, one too many. A cut at
  // exactly 4096 would keep two of the three bytes, which is invalid UTF-8, so the whole character
  // goes and 4094 bytes remain.
  const std::string split = std::string(4094, 'b') + "\xE2\x82\xAC";
  plugin.SetTextParameter(kParamText, split.c_str());
  EXPECT_EQ(std::string(plugin.GetTextParameter(kParamText)), std::string(4094, 'b'));
}

TEST(DravikParams, ShapeSourceModeChangeDropsTheJob) {
  Dravik plugin(false);
  // The test shares ownership of the slot, so it can still read the cancel flag after the plug-in
  // has let go of it.
  auto slot = std::make_shared<JobSlot>();
  plugin.job = slot;
  // Same mode (Text stays Text): the job stays.
  plugin.SetFloatParameter(kParamShapeSource, 1);
  // Going from 0 to 1 was itself a change of mode, so the flag and the job are put back before the
  // actual check. 1 and 1.3 then select the same mode, and the job has to survive.
  slot->cancel = false;
  plugin.job = slot;
  plugin.SetFloatParameter(kParamShapeSource, 1.3f);
  EXPECT_EQ(plugin.job, slot);
  EXPECT_FALSE(slot->cancel);
  // Another mode: cancelled and dropped.
  plugin.SetFloatParameter(kParamShapeSource, 2);
  EXPECT_EQ(plugin.job, nullptr);
  // Dropping the pointer alone would not be enough: the flag is what another holder of the slot
  // can see.
  EXPECT_TRUE(slot->cancel);

  // Source edition: values 0 and 3 are both text.
  Dravik source(true);
  auto textJob = std::make_shared<JobSlot>();
  source.job = textJob;
  source.SetFloatParameter(kParamShapeSource, 3);
  EXPECT_EQ(source.job, textJob);
  source.SetFloatParameter(kParamShapeSource, 1);
  EXPECT_EQ(source.job, nullptr);
}

// A new logo path makes a running logo job outdated but says nothing about other jobs. Unlike a
// change of mode, it sets only the cancel flag and leaves the slot in place.
TEST(DravikParams, NewLogoFileCancelsOnlyALogoJob) {
  Dravik plugin(true);
  auto other = std::make_shared<JobSlot>();
  // This slot keeps its default kind, which must not count as a logo job.
  plugin.job = other;
  plugin.SetTextParameter(kParamLogoFile, "/tmp/a.png");
  EXPECT_FALSE(other->cancel);
  EXPECT_TRUE(plugin.logoDirty);
  auto logo = std::make_shared<JobSlot>();
  logo->kind = kLogoJobKind;
  plugin.job = logo;
  plugin.SetTextParameter(kParamLogoFile, "/tmp/b.png");
  EXPECT_TRUE(logo->cancel);
  EXPECT_EQ(plugin.job, logo);  // collected by the frame loop, not here
}

// The text counterpart of ChangeFlagsPerParameter: each of these five parameters marks exactly one
// kind of work.
TEST(DravikParams, TextChangeFlags) {
  struct Case {
    int index;
    bool text, file, logo;
  };
  const Case cases[] = {
      {kParamText, true, false, false},   {kParamFontFile, true, false, false},
      {kParamFontName, true, false, false}, {kParam3DFile, false, true, false},
      {kParamLogoFile, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kParams[c.index].name);
    Dravik plugin(false);
    plugin.textDirty = plugin.fileDirty = plugin.logoDirty = false;
    ASSERT_EQ(plugin.SetTextParameter(c.index, "something new"), FF_SUCCESS);
    EXPECT_STREQ(plugin.GetTextParameter(c.index), "something new");
    EXPECT_EQ(plugin.textDirty, c.text);
    EXPECT_EQ(plugin.fileDirty, c.file);
    EXPECT_EQ(plugin.logoDirty, c.logo);
  }
}

TEST(DravikParams, ComputerFontSetsFontName) {
  Dravik plugin(false);
  // The two lists run in parallel, so the value 777777 at position 2 stands for "Gamma". The
  // values are large and unordered to tell them apart from positions.
  plugin.fontNames = {"Alpha Bold", "Beta Regular", "Gamma"};
  plugin.fontValues = {1234567, 2000, 777777};
  TakeEvents(plugin);
  plugin.textDirty = false;

  plugin.SetFloatParameter(kParamComputerFont, 777777);
  EXPECT_STREQ(plugin.GetTextParameter(kParamFontName), "Gamma");
  EXPECT_TRUE(plugin.textDirty);
  const auto events = TakeEvents(plugin);
  // Just one event is expected, for the font name that the plug-in changed itself. The host set
  // Computer Font and needs no notice of it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, static_cast<unsigned>(kParamFontName));

  // No entry of fontValues equals 1, so the number is taken as a position and gives fontNames[1].
  plugin.SetFloatParameter(kParamComputerFont, 1);  // by position
  EXPECT_STREQ(plugin.GetTextParameter(kParamFontName), "Beta Regular");
  plugin.textDirty = false;
  // 5000 is neither a listed value nor a position from 0 to 2. The name stays, and no new text
  // layout is asked for.
  plugin.SetFloatParameter(kParamComputerFont, 5000);  // matches nothing
  EXPECT_STREQ(plugin.GetTextParameter(kParamFontName), "Beta Regular");
  EXPECT_FALSE(plugin.textDirty);
}

TEST(DravikParams, DefaultDisplays) {
  Dravik plugin(false);
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamThickness), "24%");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamSpeed), "3.4 s");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamScale), "1.00x");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamPositionX), "+0.00");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamPerspective), "30 deg");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamText), "Olvane VJ");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamInfo), "Starting...");
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamStyle), "1");
  // The same Speed value now reads in beats instead of seconds, so its display depends on a second
  // parameter.
  plugin.SetFloatParameter(kParamSyncBpm, 1);
  EXPECT_STREQ(plugin.GetParameterDisplay(kParamSpeed), "4 beats");
  // Past the last parameter the buffer comes back unchanged.
  EXPECT_STREQ(plugin.GetParameterDisplay(200), "4 beats");
}

}  // namespace
}  // namespace dvk
