/*
 * Drives HandleHostCall the way a host would and checks its answers and what it does to the
 * plug-in objects. RecordingPlugin writes each call it receives into the Script that gScript
 * points to, and the tests compare that list with the expected order. The fixture initialises the
 * layer first, which makes one object for queries without an instance, and then clears the list.
 * Instances made through Instantiate are remembered and taken down at the end. The last tests do
 * without the fixture, because they need another plug-in or a layer that was not initialised.
 */
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ffgl/HostCalls.h"
#include "ffgl/sample/SamplePlugin.h"
#include "tests/support/FfglMixed.h"
#include "tests/support/TestSupport.h"

namespace {

// What the layer did to the objects it made, in order.
struct Script {
  std::vector<std::string> calls;
  // -1 matches no index, so by default no push fails. A failing push is still recorded.
  int failPushAt = -1;  // the push of this index fails
  bool failInitGL = false;
};
// The layer creates plug-ins through a plain function that takes no context, so the running test's
// script has to be reachable globally.
Script* gScript = nullptr;

// Does nothing without a script, so an object may still be destroyed after a test has cleared
// gScript. The overrides that look up a planned failure read gScript directly and need it set.
void Note(const std::string& s) {
  if (gScript) gScript->calls.push_back(s);
}

// Notes a call first and then passes it on to SamplePlugin, so the real behaviour stays in place.
// A planned failure returns before the base class is reached.
class RecordingPlugin : public dvk::SamplePlugin {
 public:
  RecordingPlugin() { Note("create"); }
  ~RecordingPlugin() override { Note("destroy"); }
  FFResult SetFloatParameter(unsigned int i, float v) override {
    char buf[64];
    // %g drops trailing zeros, so a value of 1 is noted as "float 0=1".
    std::snprintf(buf, sizeof buf, "float %u=%g", i, double(v));
    Note(buf);
    return int(i) == gScript->failPushAt ? FF_FAIL : SamplePlugin::SetFloatParameter(i, v);
  }
  FFResult SetTextParameter(unsigned int i, const char* t) override {
    // A null text is written out as a word, since building a std::string from a null pointer is
    // undefined.
    Note("text " + std::to_string(i) + "=" + (t ? t : "(null)"));
    return int(i) == gScript->failPushAt ? FF_FAIL : SamplePlugin::SetTextParameter(i, t);
  }
  FFResult InitGL(const FFGLViewportStruct* vp) override {
    Note("InitGL");
    // After a planned failure SamplePlugin's InitGL has not run, yet its DeInitGL will, as
    // FailedInitGLCallsDeInitGLThenDestroys shows.
    return gScript->failInitGL ? FF_FAIL : SamplePlugin::InitGL(vp);
  }
  FFResult DeInitGL() override {
    Note("DeInitGL");
    return SamplePlugin::DeInitGL();
  }
  FFResult Connect() override {
    Note("Connect");
    return SamplePlugin::Connect();
  }
  FFResult Disconnect() override {
    Note("Disconnect");
    return SamplePlugin::Disconnect();
  }
  FFResult ProcessOpenGL(ProcessOpenGLStruct* gl) override {
    Note("ProcessOpenGL");
    return SamplePlugin::ProcessOpenGL(gl);
  }
};

FFResult RecordingFactory(CFFGLPlugin** out) {
  *out = new RecordingPlugin();
  return FF_SUCCESS;
}

// Built on the first call and shared by the tests from then on. The name has more than 16
// characters, so that the info query has something to cut.
const CFFGLPluginInfo& Info() {
  static CFFGLPluginInfo info(RecordingFactory, "TEST", "A name longer than sixteen", 2, 1, 1, 0,
                              FF_EFFECT, "desc", "about");
  return info;
}

using dvk::test::P;
using dvk::test::U;

class HostCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first call, which already creates an object and would otherwise go
    // unrecorded.
    gScript = &script;
    ASSERT_EQ(Call(FF_INITIALISE_V2, U(0)).UIntValue, FF_SUCCESS);
    ASSERT_EQ(script.calls, std::vector<std::string>{"create"});  // the query object
    // From here on a test sees its own calls alone.
    script.calls.clear();
  }
  void TearDown() override {
    // Takes down what the test left alive while the script is still set. Clearing gScript
    // afterwards keeps later objects from writing into a script that is gone.
    for (void* id : live) Call(FF_DEINSTANTIATE_GL, U(0), id);
    gScript = nullptr;
  }
  FFMixed Call(uint32_t code, FFMixed in, void* id = nullptr) {
    return dvk::HandleHostCall(state, code, in, id);
  }
  void* Instantiate() {
    FFGLViewportStruct vp{0, 0, 64, 36};
    FFMixed r = Call(FF_INSTANTIATE_GL, P(&vp));
    // UIntValue is just the lower half of the answer. A valid pointer could happen to have FF_FAIL
    // there, so the full width is compared as well.
    if (r.UIntValue == FF_FAIL && r.PointerValue == reinterpret_cast<void*>(uintptr_t(FF_FAIL)))
      return nullptr;
    // A test that de-instantiates by itself must clear this list, or TearDown would hand in the
    // dead instance again.
    live.push_back(r.PointerValue);
    return r.PointerValue;
  }
  // The calls from the first one named `from` on.
  std::vector<std::string> CallsFrom(const std::string& from) const {
    auto it = std::find(script.calls.begin(), script.calls.end(), from);
    // If the name does not occur, both iterators are the end and the list is empty.
    return {it, script.calls.end()};
  }

  Script script;
  dvk::PluginHostState state{&Info()};
  std::vector<void*> live;
};

// The plug-in has its default values before InitGL, in index order. The option travels as a float
// like the sliders, the file and the text as text. The single "create" is the instance, as the
// query object was made in SetUp.
TEST_F(HostCallsTest, DefaultsArePushedBeforeInitGL) {
  ASSERT_NE(Instantiate(), nullptr);
  const std::vector<std::string> want = {
      "create",       "float 0=1",         "float 1=1", "float 2=0", "text 3=",
      "text 4=Starting...", "InitGL"};
  EXPECT_EQ(script.calls, want);
}

// Parameters 2 to 4 are not pushed after the failure at 1. DeInitGL is left out because InitGL was
// never called.
TEST_F(HostCallsTest, FailedPushDestroysWithoutInitGL) {
  script.failPushAt = 1;
  EXPECT_EQ(Instantiate(), nullptr);
  const std::vector<std::string> want = {"create", "float 0=1", "float 1=1", "destroy"};
  EXPECT_EQ(script.calls, want);
}

// Unlike after a failed push, DeInitGL is called here, so a plug-in can release what a
// half-finished InitGL created. It must therefore cope with a partly set up state.
TEST_F(HostCallsTest, FailedInitGLCallsDeInitGLThenDestroys) {
  script.failInitGL = true;
  EXPECT_EQ(Instantiate(), nullptr);
  const std::vector<std::string> want = {"InitGL", "DeInitGL", "destroy"};
  EXPECT_EQ(CallsFrom("InitGL"), want);
}

TEST_F(HostCallsTest, ProcessOpenGLConnectsFirstAndDrawsIntoTheHostFramebuffer) {
  dvk::EglContext* ctx = dvk::test::SharedGlContext();
  if (!ctx) GTEST_SKIP() << "no GL context";
  void* id = Instantiate();
  ASSERT_NE(id, nullptr);
  SetParameterStruct blue{dvk::kSampleColor, {}};
  const float two = 2.0f;
  // Float values travel as their bit pattern in the integer member, so the four bytes are copied.
  // Assigning 2.0f would convert it to the integer 2, which is a different pattern.
  std::memcpy(&blue.NewParameterValue.UIntValue, &two, 4);
  ASSERT_EQ(Call(FF_SET_PARAMETER, P(&blue), id).UIntValue, FF_SUCCESS);

  // Binds the default framebuffer on purpose. The plug-in has to draw into the one named in the
  // frame struct; drawing into whatever is bound would leave the pixels read below without the
  // blue.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ProcessOpenGLStruct frame{0, nullptr, ctx->fbo};
  script.calls.clear();
  ASSERT_EQ(Call(FF_PROCESS_OPENGL, P(&frame), id).UIntValue, FF_SUCCESS);
  // The second frame shows that Connect comes once, before the first frame, and not with each.
  ASSERT_EQ(Call(FF_PROCESS_OPENGL, P(&frame), id).UIntValue, FF_SUCCESS);
  const std::vector<std::string> want = {"Connect", "ProcessOpenGL", "ProcessOpenGL"};
  EXPECT_EQ(script.calls, want);

  std::vector<unsigned char> px(size_t(ctx->width) * ctx->height * 4);
  dvk::ReadPixelsTopDown(*ctx, ctx->fbo, px.data());
  // The middle pixel, four bytes per pixel. In a 64x36 target that is (18 * 64 + 32) * 4 = byte
  // 4736.
  const unsigned char* mid = &px[(size_t(ctx->height / 2) * ctx->width + ctx->width / 2) * 4];
  const bool ok = mid[0] == 0 && mid[1] == 0 && mid[2] == 255 && mid[3] == 255;
  // The operands after << are evaluated on failure alone, so the picture is saved just when the
  // colour is wrong.
  EXPECT_TRUE(ok) << dvk::test::SaveFailure("host_calls_blue", ctx->width, ctx->height,
                                            px.data());

  script.calls.clear();
  ASSERT_EQ(Call(FF_DEINSTANTIATE_GL, U(0), id).UIntValue, FF_SUCCESS);
  // The instance is gone, so TearDown must not take it down a second time.
  live.clear();
  // Disconnect appears because frames were drawn and Connect had run. The instance is shut down in
  // the reverse order of its start.
  const std::vector<std::string> down = {"Disconnect", "DeInitGL", "destroy"};
  EXPECT_EQ(script.calls, down);
}

TEST_F(HostCallsTest, TimeAndBeatArrive) {
  void* id = Instantiate();
  ASSERT_NE(id, nullptr);
  double t = 2.5;
  SetBeatinfoStruct beat{128.0f, 0.25f};
  EXPECT_EQ(Call(FF_SET_TIME, P(&t), id).UIntValue, FF_SUCCESS);
  EXPECT_EQ(Call(FF_SET_BEATINFO, P(&beat), id).UIntValue, FF_SUCCESS);
  // The instance id is the address of the plug-in object itself, which lets the test look at its
  // members.
  auto* p = static_cast<dvk::SamplePlugin*>(id);
  // The values have exact binary forms, so they can be compared without a tolerance.
  EXPECT_EQ(p->hostTime, 2.5);
  EXPECT_EQ(p->bpm, 128.0f);
  EXPECT_EQ(p->barPhase, 0.25f);
  EXPECT_EQ(Call(FF_SET_TIME, P(nullptr), id).UIntValue, FF_FAIL);
}

// An id that is not null but unknown, here the address of an int, has to be refused without being
// used as a plug-in.
TEST_F(HostCallsTest, InstanceCallsNeedALiveInstance) {
  double t = 1;
  int notAnInstance = 0;
  for (void* id : {static_cast<void*>(nullptr), static_cast<void*>(&notAnInstance)}) {
    EXPECT_EQ(Call(FF_SET_TIME, P(&t), id).UIntValue, FF_FAIL);
    EXPECT_EQ(Call(FF_PROCESS_OPENGL, P(nullptr), id).UIntValue, FF_FAIL);
    EXPECT_EQ(Call(FF_GET_PARAMETER, U(0), id).UIntValue, FF_FAIL);
    EXPECT_EQ(Call(FF_DEINSTANTIATE_GL, U(0), id).UIntValue, FF_FAIL);
  }
  // Visibility can be asked without an instance, and null then means the query object. A wrong id
  // is still an error and does not fall back to that object.
  EXPECT_EQ(Call(FF_GET_PARAMETER_VISIBILITY, U(0), &notAnInstance).UIntValue, FF_FAIL);
  EXPECT_EQ(Call(999, U(0)).UIntValue, FF_FAIL);
  EXPECT_EQ(Call(FF_GET_THUMBNAIL, U(0)).UIntValue, FF_FAIL);
}

TEST_F(HostCallsTest, TextAndFileParametersTravelAsText) {
  void* id = Instantiate();
  ASSERT_NE(id, nullptr);
  SetParameterStruct file{dvk::kSamplePicture, {}};
  // PointerValue is not a pointer to const, so the literal's const has to be cast away. The call
  // must not write through it.
  file.NewParameterValue.PointerValue = const_cast<char*>("/tmp/logo.png");
  ASSERT_EQ(Call(FF_SET_PARAMETER, P(&file), id).UIntValue, FF_SUCCESS);
  FFMixed got = Call(FF_GET_PARAMETER, U(dvk::kSamplePicture), id);
  EXPECT_STREQ(static_cast<const char*>(got.PointerValue), "/tmp/logo.png");

  // Defaults come from the query object, so no instance is passed. Text arrives as a pointer, the
  // slider's value below as float bits in the integer member.
  FFMixed def = Call(FF_GET_PARAMETER_DEFAULT, U(dvk::kSampleInfo));
  EXPECT_STREQ(static_cast<const char*>(def.PointerValue), "Starting...");
  FFMixed level = Call(FF_GET_PARAMETER_DEFAULT, U(dvk::kSampleLevel));
  float v = 0;
  std::memcpy(&v, &level.UIntValue, 4);
  EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(Call(FF_GET_PARAMETER_DEFAULT, U(40)).UIntValue, FF_FAIL);
}

// An instance may change its visibility or its option entries while it runs. Queries with its id
// see the change, queries without one still get the original answer.
TEST_F(HostCallsTest, QueriesWithAnInstanceAreAnsweredByIt) {
  void* id = Instantiate();
  ASSERT_NE(id, nullptr);
  auto* p = static_cast<CFFGLPlugin*>(id);
  // The last argument asks for a change event, here and in the next call; both turn up in the list
  // below.
  p->SetParamVisibility(dvk::kSampleAlpha, false, true);
  p->SetParamElements(dvk::kSampleColor, {"Only"}, {7.0f}, true);

  EXPECT_EQ(Call(FF_GET_PARAMETER_VISIBILITY, U(dvk::kSampleAlpha), id).UIntValue, FF_FALSE);
  EXPECT_EQ(Call(FF_GET_PARAMETER_VISIBILITY, U(dvk::kSampleAlpha)).UIntValue, FF_TRUE);
  EXPECT_EQ(Call(FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSampleColor), id).UIntValue, 1u);
  EXPECT_EQ(Call(FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSampleColor)).UIntValue, 4u);
  GetParameterElementNameStruct q{dvk::kSampleColor, 0};
  EXPECT_STREQ(static_cast<const char*>(Call(FF_GET_PARAMETER_ELEMENT_NAME, P(&q), id).PointerValue),
               "Only");

  // Count first, consuming nothing, then fetch.
  ParamEventsStruct count{5, nullptr};
  ASSERT_EQ(Call(FF_GET_PARAMETER_EVENTS, P(&count), id).UIntValue, FF_SUCCESS);
  // The 5 passed in is replaced by the number of waiting events. As the buffer is null, they
  // remain queued for the second call.
  EXPECT_EQ(count.numEvents, 3u);
  ParamEventStruct buf[8];
  ParamEventsStruct ev{count.numEvents, buf};
  ASSERT_EQ(Call(FF_GET_PARAMETER_EVENTS, P(&ev), id).UIntValue, FF_SUCCESS);
  std::vector<std::pair<uint32_t, uint64_t>> got;
  for (uint32_t k = 0; k < ev.numEvents; ++k) got.push_back({buf[k].ParameterNumber, buf[k].eventFlags});
  // The events come in parameter order, not in the order they were raised: Info was announced
  // during instantiation, before the other two, and is still last.
  const std::vector<std::pair<uint32_t, uint64_t>> want = {
      {dvk::kSampleAlpha, FF_EVENT_FLAG_VISIBILITY},
      {dvk::kSampleColor, FF_EVENT_FLAG_ELEMENTS},
      {dvk::kSampleInfo, FF_EVENT_FLAG_VALUE}};  // the default push re-announces Info
  EXPECT_EQ(got, want);
}

TEST_F(HostCallsTest, InfoCapsAndStringQueries) {
  const auto* info = static_cast<const PluginInfoStruct*>(Call(FF_GET_INFO, U(0)).PointerValue);
  ASSERT_NE(info, nullptr);
  // The id and the name are fixed fields of 4 and 16 bytes that need not end in a NUL, hence the
  // explicit lengths.
  EXPECT_EQ(std::string(info->PluginUniqueID, 4), "TEST");
  EXPECT_EQ(std::string(info->PluginName, 16), "A name longer th");
  EXPECT_EQ(info->APIMajorVersion, 2u);
  EXPECT_EQ(info->APIMinorVersion, 1u);
  const auto* ext =
      static_cast<const PluginExtendedInfoStruct*>(Call(FF_GET_EXTENDED_INFO, U(0)).PointerValue);
  ASSERT_NE(ext, nullptr);
  EXPECT_STREQ(ext->About, "about");
  EXPECT_EQ(ext->FreeFrameExtendedDataSize, 0u);

  EXPECT_EQ(Call(FF_GET_NUM_PARAMETERS, U(0)).UIntValue, unsigned(dvk::kSampleParamCount));
  EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, U(FF_CAP_SET_TIME)).UIntValue, FF_TRUE);
  EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, U(FF_CAP_MINIMUM_INPUT_FRAMES)).UIntValue, 1u);
  EXPECT_EQ(Call(FF_GET_PLUGIN_CAPS, U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION)).UIntValue, FF_FALSE);

  char small[4];
  // Filled with a visible character, so a missing NUL would show up in the comparison.
  std::memset(small, 'x', sizeof small);
  // The size given is one less than the buffer, because the layer writes a NUL after that many
  // characters. With 3 allowed, "Colour" becomes "Col" and the NUL lands in byte 3.
  GetStringStruct group{dvk::kSampleLevel, {small, sizeof small - 1}};
  ASSERT_EQ(Call(FF_GET_PARAM_GROUP, P(&group)).UIntValue, FF_SUCCESS);
  EXPECT_STREQ(small, "Col");  // maxToWrite characters, then the NUL in the spare byte
  GetStringStruct none{dvk::kSampleLevel, {nullptr, 8}};
  EXPECT_EQ(Call(FF_GET_PARAM_DISPLAY_NAME, P(&none)).UIntValue, FF_FAIL);

  script.calls.clear();
  // De-initialising destroys the query object that SetUp had the layer create.
  EXPECT_EQ(Call(FF_DEINITIALISE, U(0)).UIntValue, FF_SUCCESS);
  EXPECT_EQ(script.calls, std::vector<std::string>{"destroy"});
}

// Reads the answer through the pointer member, which spans all 64 bits. UIntValue alone would hide
// stray bits in the upper half.
uint64_t Bits(FFMixed m) { return reinterpret_cast<uintptr_t>(m.PointerValue); }

// Every answer in full 64 bits: a failed pointer query is null, a failed
// plain one FF_FAIL with a clear upper half.
TEST_F(HostCallsTest, AnswersInFullAsTheInterfaceSays) {
  void* id = Instantiate();
  ASSERT_NE(id, nullptr);
  const uint64_t kFail = FF_FAIL, kNull = 0;
  // Index 40 is past the five parameters. Element 9 is past the four colours, and extension 2 is
  // past png and jpg, which have the indices 0 and 1.
  GetParameterElementNameStruct pastElement{dvk::kSampleColor, 9}, unknownElement{40, 0};
  GetFileParameterExtensionStruct pastExtension{dvk::kSamplePicture, 2}, unknownFile{40, 0};
  char buf[16] = {};
  GetStringStruct unknownGroup{40, {buf, sizeof buf - 1}}, noRoom{dvk::kSampleLevel, {buf, 0}};
  GetStringStruct displayName{dvk::kSampleLevel, {buf, sizeof buf - 1}};
  ParamEventsStruct countQuery{0, nullptr};
  // Starts from values other than the expected 0 and 1, so that it shows whether the call wrote
  // them. The thumbnail's 7 by 7 serves the same end.
  GetRangeStruct unknownRange{40, {5, 5}};
  GetThumbnailStruct thumb{7, 7, nullptr};
  struct Row {
    const char* what;
    uint32_t code;
    FFMixed in;
    // Whether the call is made with the live instance or with null, that is, through the query
    // object.
    bool instance;
    uint64_t want;
  } rows[] = {
      {"name of an unknown index", FF_GET_PARAMETER_NAME, U(40), false, kNull},
      {"element past the count", FF_GET_PARAMETER_ELEMENT_NAME, P(&pastElement), false, kNull},
      {"element of an unknown index", FF_GET_PARAMETER_ELEMENT_NAME, P(&unknownElement), true,
       kNull},
      {"element without a query", FF_GET_PARAMETER_ELEMENT_NAME, P(nullptr), false, kNull},
      {"extension past the count", FF_GET_FILE_PARAMETER_EXTENSION, P(&pastExtension), false,
       kNull},
      {"extension of an unknown index", FF_GET_FILE_PARAMETER_EXTENSION, P(&unknownFile), false,
       kNull},
      {"short name", FF_GET_PLUGIN_SHORT_NAME, U(0), false, kNull},
      {"display without an instance", FF_GET_PARAMETER_DISPLAY, U(0), false, kFail},
      {"elements of a standard slider", FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSampleLevel),
       false, 1},
      {"elements of a text", FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSampleInfo), false, 1},
      {"elements of a file", FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSamplePicture), false, 0},
      {"elements of an option", FF_GET_NUM_PARAMETER_ELEMENTS, U(dvk::kSampleColor), true, 4},
      {"elements of an unknown index", FF_GET_NUM_PARAMETER_ELEMENTS, U(40), false, kFail},
      {"visibility", FF_GET_PARAMETER_VISIBILITY, U(dvk::kSampleLevel), false, FF_TRUE},
      {"visibility of an unknown index", FF_GET_PARAMETER_VISIBILITY, U(40), false, kFail},
      {"visibility of an unknown index, instance", FF_GET_PARAMETER_VISIBILITY, U(40), true,
       kFail},
      {"enable without an instance", FF_ENABLE_PLUGIN_CAP,
       U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), false, kFail},
      {"enable an unsupported capability", FF_ENABLE_PLUGIN_CAP,
       U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), true, kFail},
      {"enable a fixed capability", FF_ENABLE_PLUGIN_CAP, U(FF_CAP_SET_TIME), true, kFail},
      {"thumbnail", FF_GET_THUMBNAIL, P(&thumb), false, kFail},
      {"range of an unknown index", FF_GET_RANGE, P(&unknownRange), false, FF_SUCCESS},
      {"range without a query", FF_GET_RANGE, P(nullptr), false, kFail},
      {"group of an unknown index", FF_GET_PARAM_GROUP, P(&unknownGroup), false, kFail},
      {"group with no room", FF_GET_PARAM_GROUP, P(&noRoom), false, kFail},
      {"display name without an instance", FF_GET_PARAM_DISPLAY_NAME, P(&displayName), false,
       kFail},
      {"display name", FF_GET_PARAM_DISPLAY_NAME, P(&displayName), true, FF_SUCCESS},
      {"events without an instance", FF_GET_PARAMETER_EVENTS, P(&countQuery), false, kFail},
      {"events without a query", FF_GET_PARAMETER_EVENTS, P(nullptr), true, kFail},
      {"usage of an unknown index", FF_GET_PARAMETER_USAGE, U(40), false, kFail},
  };
  // Makes the empty display name visible: the successful query has to overwrite this character
  // with a NUL.
  buf[0] = 'x';
  for (const Row& r : rows) {
    EXPECT_EQ(Bits(Call(r.code, r.in, r.instance ? id : nullptr)), r.want) << r.what;
  }
  // The thumbnail query fails and sets both sizes to 0, so a host that ignores the result sees an
  // empty picture.
  EXPECT_EQ(thumb.width, 0u);
  EXPECT_EQ(thumb.height, 0u);
  // A range is answered even for an unknown index, with the default of 0 to 1, unlike most queries
  // in the table.
  EXPECT_EQ(unknownRange.range.min, 0.0f);
  EXPECT_EQ(unknownRange.range.max, 1.0f);
  EXPECT_STREQ(buf, "");  // the display name override is empty
}

// A plug-in that can take top-left textures switches to them when asked.
class TopLeftPlugin : public CFFGLPlugin {
 public:
  // The argument declares that the plug-in supports top-left textures. It does not switch them on,
  // as the test below shows.
  TopLeftPlugin() : CFFGLPlugin(true) {}
};

FFResult TopLeftFactory(CFFGLPlugin** out) {
  *out = new TopLeftPlugin();
  return FF_SUCCESS;
}

// The counterpart to the table row where SamplePlugin refuses the same capability. It uses its own
// plug-in info and layer state, so the fixture does not fit.
TEST(HostCallsCaps, EnablingASupportedCapability) {
  static CFFGLPluginInfo info(TopLeftFactory, "TOPL", "Top left", 2, 1, 1, 0, FF_SOURCE, "", "");
  dvk::PluginHostState state{&info};
  FFGLViewportStruct vp{0, 0, 8, 8};
  void* id = dvk::HandleHostCall(state, FF_INSTANTIATE_GL, P(&vp), nullptr).PointerValue;
  auto* p = static_cast<CFFGLPlugin*>(id);
  // Support alone must leave the orientation as it was until the host enables it.
  ASSERT_FALSE(p->UsesTopLeftTextureOrientation());
  EXPECT_EQ(dvk::HandleHostCall(state, FF_ENABLE_PLUGIN_CAP,
                                U(FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), id)
                .UIntValue,
            FF_SUCCESS);
  EXPECT_TRUE(p->UsesTopLeftTextureOrientation());
  dvk::HandleHostCall(state, FF_DEINSTANTIATE_GL, U(0), id);
}

// Leaves out FF_INITIALISE_V2. The layer then has to make the query object during instantiation,
// ahead of the instance.
TEST(HostCallsFirstUse, InstantiationAlsoMakesTheQueryObject) {
  Script script;
  gScript = &script;
  {
    // The state lives in an inner block, so it is gone before the calls are compared. An object
    // destroyed twice or left to the state's end would show up in the list.
    dvk::PluginHostState state{&Info()};
    FFGLViewportStruct vp{0, 0, 8, 8};
    FFMixed id = dvk::HandleHostCall(state, FF_INSTANTIATE_GL, P(&vp), nullptr);
    // Two objects created, five defaults pushed and InitGL make eight calls.
    ASSERT_EQ(script.calls.size(), 8u);
    EXPECT_EQ(script.calls[0], "create");  // the query object
    EXPECT_EQ(script.calls[1], "create");  // the instance
    script.calls.clear();
    dvk::HandleHostCall(state, FF_DEINSTANTIATE_GL, U(0), id.PointerValue);
    dvk::HandleHostCall(state, FF_DEINITIALISE, U(0), nullptr);
  }
  // No Disconnect, since no frame was drawn and so nothing was connected. The instance goes first,
  // the query object at de-initialisation.
  const std::vector<std::string> want = {"DeInitGL", "destroy", "destroy"};
  EXPECT_EQ(script.calls, want);
  // The script is a local variable, so the pointer must not outlive this test.
  gScript = nullptr;
}

}  // namespace
