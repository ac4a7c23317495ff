/*
 * Checks how CFFGLPluginManager registers parameters, answers queries about them and collects
 * events to be read out. The fixture tests start from four parameters at indices 0 to 3, and the
 * others fill a manager of their own. Changes go in through the Set, Add and Raise calls and come
 * back through getters. Event flags stay pending per parameter until TakeParamEvents reads them,
 * so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ffgl/FFGLPluginManager.h"

namespace {

// Option 0 with three elements and a separator, standard 1, text 2, file 3.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The option has to be registered first, because element and separator calls for an unknown
    // index are ignored.
    m.SetOptionParamInfo(0, "Mode", 3, 0.0f);
    for (unsigned int k = 0; k < 3; ++k) m.SetParamElementInfo(0, k, "E", float(k));
    m.AddElementSeparator(0, 2);
    m.SetParamInfo(1, "Level", FF_TYPE_STANDARD, 0.5f);
    m.SetParamInfo(2, "Text", FF_TYPE_TEXT, "hello");
    m.SetFileParamInfo(3, "File", {"png", "jpg"}, "");
  }
  CFFGLPluginManager m;
};

TEST_F(ManagerTest, CallsForAnUnknownIndexChangeNothing) {
  // The fixture fills indices 0 to 3, so 7 is in range but unregistered.
  const unsigned int unknown = 7;
  m.SetParamElementInfo(unknown, 0, "x", 1);
  m.AddElementSeparator(unknown, 0);
  m.SetParamGroup(unknown, "G");
  m.SetParamVisibility(unknown, false, true);
  m.SetParamElements(unknown, {"a"}, {1.0f}, true);
  m.RaiseParamEvent(unknown, FF_EVENT_FLAG_VALUE);
  // kMaxParams itself is already refused as an index, so the count below stays at four.
  m.SetParamInfo(CFFGLPluginManager::kMaxParams, "Huge", FF_TYPE_STANDARD, 0.5f);

  EXPECT_EQ(m.GetNumParams(), 4u);
  EXPECT_FALSE(m.IsParamRegistered(unknown));
  // Failure looks different per getter: FF_FAIL for the type, null for the name, 0 for pending
  // events.
  EXPECT_EQ(m.GetParamType(unknown), FF_FAIL);
  EXPECT_EQ(m.GetParamName(unknown), nullptr);
  EXPECT_EQ(m.GetPendingEvents(unknown), 0u);
  // An element past the count is ignored too.
  m.SetParamElementInfo(0, 3, "past", 9);
  EXPECT_EQ(m.GetNumParamElements(0), 3u);
}

// A standard default is held to 0..1, so 1.5 is stored as 1 and -0.5 as 0, while NaN becomes 0.
// Colour and position types keep what they are given, even outside that range.
TEST(PluginManager, OnlyStandardDefaultsAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    unsigned int type;
    float given, stored;
  } cases[] = {
      {FF_TYPE_STANDARD, 1.5f, 1.0f}, {FF_TYPE_STANDARD, -0.5f, 0.0f},
      {FF_TYPE_STANDARD, 0.3f, 0.3f}, {FF_TYPE_STANDARD, nan, 0.0f},
      {FF_TYPE_RED, 1.5f, 1.5f},      {FF_TYPE_GREEN, -0.5f, -0.5f},
      {FF_TYPE_BLUE, 2.0f, 2.0f},     {FF_TYPE_XPOS, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    CFFGLPluginManager m;
    m.SetParamInfo(0, "P", c.type, c.given);
    // Exact comparison works because a default is either kept unchanged or replaced by exactly 0
    // or 1. A stored NaN would fail here, since NaN equals nothing.
    EXPECT_EQ(m.GetParamDefault(0), c.stored) << "type " << c.type << " given " << c.given;
    EXPECT_EQ(m.GetParamType(0), c.type);
  }
  CFFGLPluginManager m;
  // An option default is a value, not an element position, so 4000 survives with only two
  // elements.
  m.SetOptionParamInfo(0, "Font", 2, 4000.0f);
  m.SetParamInfo(1, "On", FF_TYPE_BOOLEAN, true);
  m.SetParamInfo(2, "Go", FF_TYPE_EVENT, false);
  EXPECT_EQ(m.GetParamDefault(0), 4000.0f);
  // Boolean and event defaults are given as bool but read back as float, 1 or 0.
  EXPECT_EQ(m.GetParamDefault(1), 1.0f);
  EXPECT_EQ(m.GetParamDefault(2), 0.0f);
}

// The second argument is the new visibility, the third asks for an event. The flag is raised only
// when the state really changes and an event was asked for.
TEST_F(ManagerTest, VisibilityEventOnlyOnAChange) {
  m.SetParamVisibility(1, true, true);  // already visible
  EXPECT_EQ(m.GetPendingEvents(1), 0u);
  m.SetParamVisibility(1, false, false);  // changes, but quietly
  EXPECT_FALSE(m.GetParamVisibility(1));
  EXPECT_EQ(m.GetPendingEvents(1), 0u);
  m.SetParamVisibility(1, true, true);
  EXPECT_TRUE(m.GetParamVisibility(1));
  EXPECT_EQ(m.GetPendingEvents(1), FF_EVENT_FLAG_VISIBILITY);

  ParamEventStruct buf[4];
  ParamEventsStruct ev{4, buf};
  // Reading clears the flag, so a nonzero result below could only come from the next call.
  ASSERT_TRUE(m.TakeParamEvents(&ev));
  m.SetParamVisibility(1, true, true);  // no change after the event was read
  EXPECT_EQ(m.GetPendingEvents(1), 0u);
}

TEST_F(ManagerTest, ElementsReplacedOnlyWithEqualLengthLists) {
  // Two names against one value: the call is refused whole, leaving three elements and no event.
  m.SetParamElements(0, {"a", "b"}, {1.0f}, true);
  EXPECT_EQ(m.GetNumParamElements(0), 3u);
  EXPECT_EQ(m.GetPendingEvents(0), 0u);

  m.SetParamElements(0, {"a", "b"}, {10.0f, 20.0f}, true);
  ASSERT_EQ(m.GetNumParamElements(0), 2u);
  EXPECT_STREQ(m.GetParamElementName(0, 1), "b");
  float v = 0;
  ASSERT_TRUE(m.GetParamElementValue(0, 1, v));
  EXPECT_EQ(v, 20.0f);
  EXPECT_EQ(m.GetPendingEvents(0), FF_EVENT_FLAG_ELEMENTS);
  // The separator before element 2 has nothing to stand before any more.
  EXPECT_EQ(m.GetNumElementSeparators(0), 0u);

  // Only option parameters have elements to replace.
  m.SetParamElements(1, {"a"}, {1.0f}, true);
  EXPECT_EQ(m.GetNumParamElements(1), 1u);
  EXPECT_STREQ(m.GetParamElementName(1, 0), "");
  EXPECT_EQ(m.GetPendingEvents(1), 0u);
}

TEST(PluginManager, ElementCountsByKindOfParameter) {
  CFFGLPluginManager m;
  m.SetParamInfo(0, "Level", FF_TYPE_STANDARD, 0.5f);
  m.SetParamInfo(1, "Red", FF_TYPE_RED, 1.0f);
  m.SetParamInfo(2, "Text", FF_TYPE_TEXT, "t");
  m.SetParamInfo(3, "On", FF_TYPE_BOOLEAN, true);
  m.SetParamInfo(4, "Go", FF_TYPE_EVENT, false);
  m.SetFileParamInfo(5, "File", {"png"}, "");
  m.SetOptionParamInfo(6, "Mode", 3, 0.0f);
  // One entry per index 0 to 7. The file parameter at 5 has no elements although it counts as text
  // elsewhere, and 7 was never registered, hence FF_FAIL.
  const unsigned int want[] = {1, 1, 1, 0, 0, 0, 3, FF_FAIL};
  for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(m.GetNumParamElements(i), want[i]) << i;
  // The one element of a numeric or text parameter is unnamed, of value 0.
  float v = -1;
  // v starts at -1 so that reading 0 proves the call wrote it.
  ASSERT_TRUE(m.GetParamElementValue(0, 0, v));
  EXPECT_EQ(v, 0.0f);
  EXPECT_STREQ(m.GetParamElementName(2, 0), "");
  EXPECT_EQ(m.GetParamElementName(3, 0), nullptr);
}

// Flags raised on one parameter merge into one event, and events come out by index, not in the
// order raised. Raising 3, 1, 1, 2 leaves three pending; a buffer of two receives 1 and 2, and 3
// waits.
TEST_F(ManagerTest, EventsAreReadInIndexOrderAndCleared) {
  EXPECT_EQ(m.GetNumPendingParamEvents(), 0u);
  m.RaiseParamEvent(3, FF_EVENT_FLAG_VALUE);
  m.RaiseParamEvent(1, FF_EVENT_FLAG_VALUE);
  m.RaiseParamEvent(1, FF_EVENT_FLAG_DISPLAY_NAME);
  m.RaiseParamEvent(2, FF_EVENT_FLAG_VALUE);
  EXPECT_EQ(m.GetNumPendingParamEvents(), 3u);  // one per parameter

  ParamEventStruct buf[2];
  ParamEventsStruct ev{2, buf};
  ASSERT_TRUE(m.TakeParamEvents(&ev));
  ASSERT_EQ(ev.numEvents, 2u);
  EXPECT_EQ(buf[0].ParameterNumber, 1u);
  EXPECT_EQ(buf[0].eventFlags, FF_EVENT_FLAG_VALUE | FF_EVENT_FLAG_DISPLAY_NAME);
  EXPECT_EQ(buf[1].ParameterNumber, 2u);
  // What did not fit stays pending for the next read.
  EXPECT_EQ(m.GetPendingEvents(3), FF_EVENT_FLAG_VALUE);
  EXPECT_EQ(m.GetNumPendingParamEvents(), 1u);

  // numEvents is the buffer's capacity going in and the number written coming out, so it must be
  // set again before each read.
  ev = {2, buf};
  ASSERT_TRUE(m.TakeParamEvents(&ev));
  ASSERT_EQ(ev.numEvents, 1u);
  EXPECT_EQ(buf[0].ParameterNumber, 3u);
  ev = {2, buf};
  ASSERT_TRUE(m.TakeParamEvents(&ev));
  // Nothing pending is still a successful read with a count of 0; false is kept for a missing
  // struct or buffer.
  EXPECT_EQ(ev.numEvents, 0u);

  ParamEventsStruct noBuffer{2, nullptr};
  EXPECT_FALSE(m.TakeParamEvents(&noBuffer));
  EXPECT_FALSE(m.TakeParamEvents(nullptr));
}

TEST_F(ManagerTest, AnswersRegistrationQueries) {
  EXPECT_TRUE(m.IsTextParam(2));
  EXPECT_TRUE(m.IsTextParam(3));
  EXPECT_FALSE(m.IsTextParam(1));
  EXPECT_STREQ(m.GetParamDefaultText(2), "hello");
  ASSERT_EQ(m.GetNumFileParamExtensions(3), 2u);
  EXPECT_STREQ(m.GetFileParamExtension(3, 1), "jpg");
  EXPECT_EQ(m.GetFileParamExtension(3, 2), nullptr);
  // The fixture already put a separator before element 2. Adding 1 and then 2 again gives 1, 2:
  // sorted by element, with the repeat dropped.
  m.AddElementSeparator(0, 1);
  m.AddElementSeparator(0, 2);  // once per element
  ASSERT_EQ(m.GetNumElementSeparators(0), 2u);
  EXPECT_EQ(m.GetSeparatorElementIndex(0, 0), 1u);
  EXPECT_EQ(m.GetSeparatorElementIndex(0, 1), 2u);
  EXPECT_EQ(m.GetSeparatorElementIndex(0, 2), FF_FAIL);
  m.SetParamGroup(1, "Look");
  EXPECT_STREQ(m.GetParamGroup(1), "Look");
}

}  // namespace
