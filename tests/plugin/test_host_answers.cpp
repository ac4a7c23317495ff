// Both deliverables loaded into this process and asked every host question
// whose answer hosts built with the SDK rely on, through plugMain alone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/FFGLTypes.h"
#include "plugin/ParamTable.h"
#include "tests/plugin/HostRun.h"
#include "tests/support/FfglMixed.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

using PlugMain = FFMixed (*)(uint32_t, FFMixed, void*);
using Events = std::vector<std::pair<uint32_t, uint64_t>>;

constexpr uint32_t kUnknown = kNumParams;  // one past the last parameter
// Both are 64 bits wide so that they compare directly with what Bits returns. kNull is how a null
// pointer answer reads there, so it also matches a plain 0.
constexpr uint64_t kFail = FF_FAIL, kNull = 0;

using test::P;
using test::U;

// Reads the answer through the pointer member of the union, at full pointer width. A numeric
// answer therefore has to be clean in its upper half too: leftover bits beside a 32-bit FF_FAIL
// would make the comparison fail.
uint64_t Bits(FFMixed m) { return reinterpret_cast<uintptr_t>(m.PointerValue); }

// One edition, loaded once and kept: its workers may outlive any instance.
PlugMain Load(bool sourceEdition) {
  // The bool picks the slot: 0 for false, 1 for true. A failed dlopen leaves the slot null, so the
  // next call tries again, and nothing here closes a handle. Both libraries export plugMain;
  // RTLD_LOCAL and the lookup through one handle keep the two apart.
  static void* handles[2] = {};
  void*& h = handles[sourceEdition];
  if (!h) h = dlopen(test::PluginPath(sourceEdition).c_str(), RTLD_NOW | RTLD_LOCAL);
  return h ? reinterpret_cast<PlugMain>(dlsym(h, "plugMain")) : nullptr;
}

class HostAnswers : public ::testing::TestWithParam<bool> {
 protected:
  // The order matters: a GL context first, then the library, then the global initialise, and only
  // then an instance. A skip or a failed ASSERT returns early and the test body does not run, but
  // TearDown still does, so the members must show how far this got.
  void SetUp() override {
    ctx = test::SharedGlContext(64, 36);
    if (!ctx) GTEST_SKIP() << "no GL context";
    plugMain = Load(GetParam());
    ASSERT_NE(plugMain, nullptr) << dlerror();
    ASSERT_EQ(Call(FF_INITIALISE_V2, U(0)).UIntValue, FF_SUCCESS);
    FFGLViewportStruct vp{0, 0, 64, 36};
    const FFMixed made = Call(FF_INSTANTIATE_GL, P(&vp));
    // Checked before id is set: FF_FAIL is not zero, so stored as a pointer it would pass for a
    // live instance in TearDown.
    ASSERT_NE(Bits(made), kFail);
    id = made.PointerValue;
  }
  // Undoes only the steps that were reached, the instance before the global state. After a skip
  // for want of a GL context both members are null and nothing is called.
  void TearDown() override {
    if (id) Call(FF_DEINSTANTIATE_GL, U(0), id);
    if (plugMain) Call(FF_DEINITIALISE, U(0));
  }
  // Leaving out the instance sends null, which is how a host asks about the plug-in before it has
  // created one.
  FFMixed Call(uint32_t code, FFMixed in, void* instance = nullptr) {
    return plugMain(code, in, instance);
  }

  // The count query, which must leave every event pending.
  uint32_t PendingCount() {
    // The null buffer makes this a count query. The field goes in as 5 and is read back
    // afterwards, so a plug-in that never wrote it would seem to have five events pending.
    ParamEventsStruct count{5, nullptr};
    EXPECT_EQ(Bits(Call(FF_GET_PARAMETER_EVENTS, P(&count), id)), FF_SUCCESS);
    return count.numEvents;
  }
  // Count, then fetch that many, as SDK hosts do; afterwards none are pending.
  Events CountThenFetch() {
    const uint32_t n = PendingCount();
    EXPECT_EQ(PendingCount(), n) << "the count query consumed events";
    // One entry more than needed keeps data() non-null when n is 0. An empty vector may give a
    // null pointer, and the fetch would then turn into another count query.
    std::vector<ParamEventStruct> buf(n + 1);
    ParamEventsStruct fetch{n, buf.data()};
    EXPECT_EQ(Bits(Call(FF_GET_PARAMETER_EVENTS, P(&fetch), id)), FF_SUCCESS);
    EXPECT_EQ(fetch.numEvents, n);
    EXPECT_EQ(PendingCount(), 0u);
    Events out;
    for (uint32_t k = 0; k < fetch.numEvents; ++k)
      out.emplace_back(buf[k].ParameterNumber, buf[k].eventFlags);
    return out;
  }
  // Asks for each parameter in turn and takes exactly FF_TRUE or FF_FALSE as a valid answer. The
  // indices come back as a set, so two snapshots can be compared directly.
  std::set<uint32_t> Visible() {
    std::set<uint32_t> shown;
    for (uint32_t i = 0; i < kNumParams; ++i) {
      const uint64_t v = Bits(Call(FF_GET_PARAMETER_VISIBILITY, U(i), id));
      EXPECT_TRUE(v == FF_TRUE || v == FF_FALSE) << i;
      if (v == FF_TRUE) shown.insert(i);
    }
    return shown;
  }
  // Copies the text at once, so a string kept from before a frame does not change when the plug-in
  // rewrites its own. A failed call and a null pointer both read as empty.
  std::string Info() {
    const FFMixed t = Call(FF_GET_PARAMETER, U(kParamInfo), id);
    return Bits(t) == kFail || !t.PointerValue ? "" : static_cast<const char*>(t.PointerValue);
  }
  void SetFloat(uint32_t index, float value) {
    SetParameterStruct s{index, {}};
    // The float travels as its bit pattern inside the integer field: 1.0f arrives as 0x3F800000,
    // not as 1. A plain assignment would convert the value instead.
    std::memcpy(&s.NewParameterValue.UIntValue, &value, sizeof value);
    ASSERT_EQ(Bits(Call(FF_SET_PARAMETER, P(&s), id)), FF_SUCCESS);
  }

  EglContext* ctx = nullptr;
  PlugMain plugMain = nullptr;
  // Null until instantiation has succeeded; TearDown relies on that.
  void* id = nullptr;
};

TEST_P(HostAnswers, EveryRowAsSdkBuiltPluginsAnswer) {
  char buf[16];
  // The filler makes a write visible: the buffer can compare equal to "" at the end only if a call
  // put a NUL in its first byte.
  std::memset(buf, 'x', sizeof buf);
  GetParameterElementNameStruct pastElement{kParamLogoKey, 99}, unknownElement{kUnknown, 0};
  GetFileParameterExtensionStruct pastExtension{kParamLogoFile, 99}, unknownFile{kUnknown, 0};
  // The size handed over does not count the terminating NUL, so one byte is held back for it.
  GetStringStruct unknownGroup{kUnknown, {buf, sizeof buf - 1}};
  GetStringStruct noRoom{kParamStyle, {buf, 0}};
  GetStringStruct displayName{kParamStyle, {buf, sizeof buf - 1}};
  // Both ranges start at 5..5, so finding 0..1 after the loop proves that the plug-in filled them
  // in, for the unknown index as well.
  GetRangeStruct unknownRange{kUnknown, {5, 5}}, range{kParamThreshold, {5, 5}};
  // The call must answer FF_FAIL and still set both sizes to 0; the 7s show whether it did.
  GetThumbnailStruct thumb{7, 7, nullptr};
  ParamEventsStruct countQuery{5, nullptr};
  struct Row {
    const char* what;
    uint32_t code;
    FFMixed in;
    // False sends a null instance. Some questions must be answered without one, others must then
    // fail.
    bool instance;
    uint64_t want;
  } rows[] = {
      {"name of an unknown index", FF_GET_PARAMETER_NAME, U(kUnknown), false, kNull},
      {"element past the count", FF_GET_PARAMETER_ELEMENT_NAME, P(&pastElement), false, kNull},
      {"element of an unknown index", FF_GET_PARAMETER_ELEMENT_NAME, P(&unknownElement), true,
       kNull},
      {"extension past the count", FF_GET_FILE_PARAMETER_EXTENSION, P(&pastExtension), false,
       kNull},
      {"extension of an unknown index", FF_GET_FILE_PARAMETER_EXTENSION, P(&unknownFile), false,
       kNull},
      {"display without an instance", FF_GET_PARAMETER_DISPLAY, U(kParamThreshold), false, kFail},
      {"elements of a standard slider", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamThreshold), false,
       1},
      {"elements of a colour", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamFaceColor), true, 1},
      {"elements of a text", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamText), false, 1},
      {"elements of a boolean", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamAutoUpdate), false, 0},
      {"elements of an event", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamUpdateShape), false, 0},
      {"elements of a file", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamLogoFile), false, 0},
      {"elements of an option", FF_GET_NUM_PARAMETER_ELEMENTS, U(kParamLogoKey), true, 3},
      {"elements of an unknown index", FF_GET_NUM_PARAMETER_ELEMENTS, U(kUnknown), false, kFail},
      {"visibility of an unknown index", FF_GET_PARAMETER_VISIBILITY, U(kUnknown), false, kFail},
      {"visibility of an unknown index, instance", FF_GET_PARAMETER_VISIBILITY, U(kUnknown), true,
       kFail},
      {"usage of an unknown index", FF_GET_PARAMETER_USAGE, U(kUnknown), false, kFail},
      {"range of an unknown index", FF_GET_RANGE, P(&unknownRange), false, FF_SUCCESS},
      {"range", FF_GET_RANGE, P(&range), true, FF_SUCCESS},
      {"thumbnail", FF_GET_THUMBNAIL, P(&thumb), false, kFail},
      {"enable without an instance", FF_ENABLE_PLUGIN_CAP,
       U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), false, kFail},
      {"enable top-left textures", FF_ENABLE_PLUGIN_CAP, U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION),
       true, kFail},
      {"enable a fixed capability", FF_ENABLE_PLUGIN_CAP, U(FF_CAP_SET_TIME), true, kFail},
      {"group of an unknown index", FF_GET_PARAM_GROUP, P(&unknownGroup), false, kFail},
      {"group with no room", FF_GET_PARAM_GROUP, P(&noRoom), false, kFail},
      {"display name without an instance", FF_GET_PARAM_DISPLAY_NAME, P(&displayName), false,
       kFail},
      {"display name", FF_GET_PARAM_DISPLAY_NAME, P(&displayName), true, FF_SUCCESS},
      {"events without an instance", FF_GET_PARAMETER_EVENTS, P(&countQuery), false, kFail},
      {"events count", FF_GET_PARAMETER_EVENTS, P(&countQuery), true, FF_SUCCESS},
  };
  // The inputs point at the locals above, so what the plug-in writes stays there for the checks
  // after the loop. The display name and event count structs serve two rows each, first without an
  // instance and then with one.
  for (const Row& r : rows)
    EXPECT_EQ(Bits(Call(r.code, r.in, r.instance ? id : nullptr)), r.want) << r.what;
  EXPECT_STREQ(buf, "");  // no display-name override
  EXPECT_EQ(thumb.width, 0u);
  EXPECT_EQ(thumb.height, 0u);
  for (const GetRangeStruct& r : {unknownRange, range}) {
    EXPECT_EQ(r.range.min, 0.0f);
    EXPECT_EQ(r.range.max, 1.0f);
  }
  // Instantiation re-announced Info; the count query said so without taking it.
  EXPECT_GE(countQuery.numEvents, 1u);
  EXPECT_EQ(PendingCount(), countQuery.numEvents);
}

TEST_P(HostAnswers, GroupCopiesMaxToWriteCharacters) {
  // "Material" has 8 characters: room for 8 takes it whole, room for 3 cuts it.
  struct Case {
    // Characters allowed, not counting the NUL. The largest, 40, is why the buffer below has 41
    // bytes.
    uint32_t room;
    const char* want;
  } cases[] = {{8, "Material"}, {3, "Mat"}, {40, "Material"}};
  for (const Case& c : cases) {
    char buf[41];
    std::memset(buf, 'x', sizeof buf);
    GetStringStruct q{kParamStyle, {buf, c.room}};
    ASSERT_EQ(Bits(Call(FF_GET_PARAM_GROUP, P(&q))), FF_SUCCESS) << c.room;
    EXPECT_STREQ(buf, c.want) << c.room;
    // The byte just after the NUL must still hold the filler. For "Mat" the NUL is at index 3 and
    // index 4 is checked; with room for 40 this also catches a plug-in that pads the rest with
    // zeros.
    EXPECT_EQ(buf[std::strlen(c.want) + 1], 'x') << "written past the NUL";
  }
}

// Each stage starts with no events pending, because CountThenFetch drains the queue. Without that,
// events from an earlier stage would mix into the exact comparisons.
TEST_P(HostAnswers, CountThenFetchShowsVisibilityAndValueChanges) {
  CountThenFetch();  // what instantiation announced

  // A new shape source shows and hides parameters: one visibility event each.
  const std::set<uint32_t> before = Visible();
  SetFloat(kParamShapeSource, 1.0f);  // text (effect edition), 3D file (source edition)
  const std::set<uint32_t> after = Visible();
  ASSERT_NE(before, after);
  // Built in ascending index order and compared as a whole, so the plug-in must report in that
  // order, once per parameter, with the visibility flag alone and nothing else pending.
  Events want;
  for (uint32_t i = 0; i < kNumParams; ++i)
    if (before.count(i) != after.count(i)) want.emplace_back(i, FF_EVENT_FLAG_VISIBILITY);
  EXPECT_EQ(CountThenFetch(), want);

  // A smaller buffer takes the first ones; the rest stay pending.
  SetFloat(kParamShapeSource, 0.0f);
  const uint32_t pending = PendingCount();
  // With fewer than two events, taking one could not show that the rest stay pending.
  ASSERT_GE(pending, 2u);
  ParamEventStruct one[1];
  ParamEventsStruct fetchOne{1, one};
  ASSERT_EQ(Bits(Call(FF_GET_PARAMETER_EVENTS, P(&fetchOne), id)), FF_SUCCESS);
  EXPECT_EQ(fetchOne.numEvents, 1u);
  EXPECT_EQ(PendingCount(), pending - 1);
  CountThenFetch();

  // A frame in the new mode changes the Info text: a value event for it.
  SetFloat(kParamShapeSource, 1.0f);
  CountThenFetch();
  const std::string oldInfo = Info();
  ProcessOpenGLStruct frame{0, nullptr, ctx->fbo};
  ASSERT_EQ(Bits(Call(FF_PROCESS_OPENGL, P(&frame), id)), FF_SUCCESS);
  ASSERT_NE(Info(), oldInfo);
  // Other events may come with the frame, so the check searches for Info instead of comparing the
  // whole list, and tests the value flag as one bit among possible others.
  const Events events = CountThenFetch();
  const bool infoEvent = std::any_of(events.begin(), events.end(), [](const auto& e) {
    return e.first == kParamInfo && (e.second & FF_EVENT_FLAG_VALUE);
  });
  EXPECT_TRUE(infoEvent) << Info();

  // A host write to the read-only Info only re-announces it.
  SetParameterStruct write{kParamInfo, {}};
  write.NewParameterValue.PointerValue = const_cast<char*>("typed");
  ASSERT_EQ(Bits(Call(FF_SET_PARAMETER, P(&write), id)), FF_SUCCESS);
  EXPECT_EQ(CountThenFetch(), (Events{{kParamInfo, FF_EVENT_FLAG_VALUE}}));
}

// Every test above runs once per value. GetParam hands the bool to Load, and the lambda turns it
// into a readable ending for the test name.
INSTANTIATE_TEST_SUITE_P(Editions, HostAnswers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tarvex" : "Dravik";
                         });

}  // namespace
}  // namespace dvk
