// The built plug-in library as a host loads it: only the two entry points are
// visible, and two copies in one process keep apart.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "ffgl/FFGLLog.h"
#include "ffgl/FFGLTypes.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kSample = std::string(DVK_BINARY_DIR) + "/bin/SamplePlugin.so";

using PlugMain = FFMixed (*)(uint32_t, FFMixed, void*);
using SetLog = void (*)(PFNLog);

std::vector<std::string> gLinesA, gLinesB, gLinesHere;
void LogA(const char* line) { gLinesA.push_back(line); }
void LogB(const char* line) { gLinesB.push_back(line); }
void LogHere(const char* line) { gLinesHere.push_back(line); }

bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return bool(in) && bool(out);
}

FFMixed Ptr(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

TEST(PluginLibrary, ExportsOnlyTheEntryPoints) {
  void* h = dlopen(kSample.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_NE(dlsym(h, "plugMain"), nullptr);
  EXPECT_NE(dlsym(h, "SetLogCallback"), nullptr);
  // Our own functions stay inside: dvk::LogMsg and dvk::SetLogSink.
  EXPECT_EQ(dlsym(h, "_ZN3dvk6LogMsgEPKcz"), nullptr);
  EXPECT_EQ(dlsym(h, "_ZN3dvk10SetLogSinkEPFvPKcE"), nullptr);
  dlclose(h);
}

TEST(PluginLibrary, TwoCopiesInOneProcessKeepTheirOwnLog) {
  const std::string dir = dvk::test::MakeTempDir("twoplugins");
  const std::string a = dir + "/A.so", b = dir + "/B.so";
  ASSERT_TRUE(CopyFile(kSample, a));
  ASSERT_TRUE(CopyFile(kSample, b));
  void* ha = dlopen(a.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* hb = dlopen(b.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(ha && hb) << dlerror();
  auto mainA = reinterpret_cast<PlugMain>(dlsym(ha, "plugMain"));
  auto mainB = reinterpret_cast<PlugMain>(dlsym(hb, "plugMain"));
  reinterpret_cast<SetLog>(dlsym(ha, "SetLogCallback"))(LogA);
  reinterpret_cast<SetLog>(dlsym(hb, "SetLogCallback"))(LogB);

  // Setting up an instance logs one line through the core's log sink; each
  // copy's line must reach the callback given to that copy.
  FFGLViewportStruct vpA{0, 0, 11, 11}, vpB{0, 0, 22, 22};
  FFMixed ia = mainA(FF_INSTANTIATE_GL, Ptr(&vpA), nullptr);
  FFMixed ib = mainB(FF_INSTANTIATE_GL, Ptr(&vpB), nullptr);
  ASSERT_EQ(gLinesA.size(), 1u);
  ASSERT_EQ(gLinesB.size(), 1u);
  EXPECT_NE(gLinesA[0].find("InitGL 11x11"), std::string::npos) << gLinesA[0];
  EXPECT_NE(gLinesB[0].find("InitGL 22x22"), std::string::npos) << gLinesB[0];
  // Instances of one copy are unknown to the other.
  EXPECT_EQ(mainA(FF_DEINSTANTIATE_GL, Ptr(nullptr), ib.PointerValue).UIntValue, FF_FAIL);
  EXPECT_EQ(mainA(FF_DEINSTANTIATE_GL, Ptr(nullptr), ia.PointerValue).UIntValue, FF_SUCCESS);
  EXPECT_EQ(mainB(FF_DEINSTANTIATE_GL, Ptr(nullptr), ib.PointerValue).UIntValue, FF_SUCCESS);
  mainA(FF_DEINITIALISE, Ptr(nullptr), nullptr);
  mainB(FF_DEINITIALISE, Ptr(nullptr), nullptr);
  dlclose(ha);
  dlclose(hb);
}

TEST(HostLog, LinesReachTheHostCallbackUntilItIsCleared) {
  gLinesHere.clear();
  dvk::SetHostLogCallback(LogHere);
  FFGLLog::LogToHost("direct");
  dvk::LogMsg("value %d", 7);
  dvk::SetHostLogCallback(nullptr);
  FFGLLog::LogToHost("dropped");
  dvk::LogMsg("dropped");
  const std::vector<std::string> want = {"direct", "[Olvane Dravik] value 7"};
  EXPECT_EQ(gLinesHere, want);
}

}  // namespace
