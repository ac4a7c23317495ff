// ffhost run as a program on the sample plug-in, the way later checks use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace {

const std::string kBin = std::string(DVK_BINARY_DIR) + "/bin/";
const std::string kSample = kBin + "SamplePlugin.so";

struct HostRun {
  // Stays -1 if the program could not be started.
  int status = -1;
  std::string output;  // standard output and error
};

// The arguments pass through a shell, which splits them at spaces, so paths with spaces would need
// quoting. Error output is merged into standard output, which lets the tests search both in one
// string.
HostRun Ffhost(const std::string& args) {
  HostRun r;
  const std::string cmd = kBin + "ffhost " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // Called after the output has been read to its end; waiting earlier could block both sides once
  // the pipe is full. It returns a wait status, not the exit code.
  const int w = pclose(p);
  // Death by a signal becomes 128 plus its number, as shells report it: a segmentation fault,
  // signal 11, gives 139.
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  return r;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every pixel of the picture is rgba, within 1.
void ExpectUniform(const std::string& path, const unsigned char (&rgba)[4], int w, int h) {
  int pw = 0, ph = 0;
  std::vector<unsigned char> px;
  // A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_TRUE(dvk::ReadPng(path, pw, ph, px)) << path;
  ASSERT_EQ(pw, w);
  ASSERT_EQ(ph, h);
  // Four components per pixel, so i % 4 picks the channel to compare with.
  for (size_t i = 0; i < px.size(); ++i) {
    if (std::abs(int(px[i]) - int(rgba[i % 4])) > 1) {
      ADD_FAILURE() << path << ": component " << i << " is " << int(px[i]) << ", want "
                    << int(rgba[i % 4]);
      // Stops at the first wrong component, otherwise a wrong picture would log a failure for each
      // of its pixels.
      return;
    }
  }
}

// Compares the whole output, so a new parameter or a changed default in the sample plug-in has to
// be entered here too. Columns are separated by tabs, and an empty column still keeps its tab.
TEST(Ffhost, ListShowsInfoAndEveryParameter) {
  const HostRun r = Ffhost(kSample + " --list");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string want =
      "plugin\tDSMP\tSample Plugin\n"
      "type\teffect\n"
      "api\t2.1\n"
      "version\t1.0\n"
      "description\tSample Plugin - clears the frame to a colour.\n"
      "about\tKestrune - Sample Plugin 1.0\n"
      "inputs\t1\t1\n"
      "time\tyes\n"
      "parameters\t5\n"
      "# index\tname\ttype\tdefault\tgroup\tvisibility\telements\textensions\n"
      "0\tLevel\tstandard\t1\tColour\tvisible\t\t\n"
      "1\tAlpha\tstandard\t1\tColour\tvisible\t\t\n"
      "2\tColor\toption\t0\tColour\tvisible\tRed=0|Green=1|Blue=2|---|White=3\t\n"
      "3\tPicture\tfile\t\tPicture\tvisible\t\tpng,jpg\n"
      "4\tInfo\ttext\tStarting...\tStatus\tvisible\t\t\n";
  EXPECT_EQ(r.output, want);
}

// The picture written is the last of the three frames. In the last case Color turns green at frame
// 2 and Level drops to 0 at frame 3, which leaves black. Level 0.5 gives 127.5, which the
// tolerance of 1 covers.
TEST(Ffhost, ClearsToTheColourOfItsParameters) {
  const std::string dir = dvk::test::MakeTempDir("ffhost-colour");
  struct Case {
    std::string args;
    unsigned char rgba[4];
  } cases[] = {
      {"", {255, 0, 0, 255}},
      {"--set Color=Blue --set Level=0.5", {0, 0, 128, 255}},
      {"--set 2=3 --set Alpha=0", {255, 255, 255, 0}},  // by index; white
      {"--set Color=Green --at 2 Color=1 --at 3 Level=0", {0, 0, 0, 255}},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string out = dir + "/c" + std::to_string(k++) + ".png";
    // Five check points, namely instantiation, three frames and de-instantiation, with four
    // results at each make the 20 passes expected below.
    const HostRun r = Ffhost(kSample + " --size 32x18 --frames 3 " + c.args + " --out " + out);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.output;
    // Checks after instantiation, each frame and de-instantiation.
    EXPECT_TRUE(Contains(r.output, "20 passed, 0 failed\n")) << r.output;
    ExpectUniform(out, c.rgba, 32, 18);
  }
}

// Frames count from 1 and a change takes effect before its frame is drawn. Frame 2 is therefore
// still red and frame 4 green, and the plain file name receives the last frame.
TEST(Ffhost, WritesEveryKthFrameAndAppliesChangesAtTheirFrame) {
  const std::string dir = dvk::test::MakeTempDir("ffhost-every");
  const HostRun r = Ffhost(kSample + " --size 16x16 --frames 4 --every 2 --at 3 Color=Green --out " +
                       dir + "/f.png");
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectUniform(dir + "/f_0002.png", {255, 0, 0, 255}, 16, 16);
  ExpectUniform(dir + "/f_0004.png", {0, 255, 0, 255}, 16, 16);
  ExpectUniform(dir + "/f.png", {0, 255, 0, 255}, 16, 16);
}

TEST(Ffhost, PassesTimeBeatInputAndTextToThePlugin) {
  const std::string dir = dvk::test::MakeTempDir("ffhost-info");
  const std::string picture = dir + "/in.png";
  // Neither 100 nor 50 is a power of two, so the picture and the larger texture holding it,
  // 128x64, have different sizes and mixing them up would show.
  std::vector<unsigned char> px(100 * 50 * 4, 200);
  ASSERT_TRUE(dvk::WritePng(picture, 100, 50, px.data()));
  const HostRun r = Ffhost(kSample + " --size 16x16 --frames 31 --fps 30 --bpm 90 --input " +
                       picture + " --set Picture=/some/file.png --info");
  ASSERT_EQ(r.status, 0) << r.output;
  // Frame 31 starts at 1 s; 90 bpm is 1.5 beats, 0.375 of a bar. The
  // allocated texture is larger than the picture.
  EXPECT_TRUE(Contains(r.output,
                       "Info: frame 31 time 1.000 bpm 90 phase 0.375 input 100x50 in 128x64 "
                       "picture /some/file.png\n"))
      << r.output;
  // The plug-in's log lines, through the core's sink and directly.
  EXPECT_TRUE(Contains(r.output, "[Olvane Dravik] sample InitGL 16x16 GL 4.")) << r.output;
  EXPECT_TRUE(Contains(r.output, "SamplePlugin: DeInitGL")) << r.output;
}

// Without --input the picture has the size of the output. 16 and 8 are powers of two already, and
// still the texture is larger, 32x16, so an effect must not take the texture size for the picture
// size.
TEST(Ffhost, GivesAnEffectADefaultInputPicture) {
  const HostRun r = Ffhost(kSample + " --size 16x8 --info");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, " input 16x8 in 32x16\n")) << r.output;
}

// Event 4 is the index of the Info parameter, as in the --list output.
TEST(Ffhost, ReadsEventsEveryFrame) {
  const HostRun r = Ffhost(kSample + " --size 8x8 --frames 2 --events");
  ASSERT_EQ(r.status, 0) << r.output;
  // The Info text changes every frame; the default push announced it too.
  EXPECT_TRUE(Contains(r.output, "frame 1: event 4 flags 0x4\nframe 2: event 4 flags 0x4\n"))
      << r.output;
}

TEST(Ffhost, LeavesRoomForTheNulInTextQueries) {
  const std::string leak = std::string(DVK_BINARY_DIR) + "/tests/ffgl/StateLeakPlugin.so";
  const HostRun r = Ffhost(leak + " --list");
  ASSERT_EQ(r.status, 0) << r.output;
  // The name has 300 characters and 255 arrive: a buffer of 256 bytes less the one for the NUL.
  EXPECT_TRUE(Contains(r.output, "\tStarting...\t" + std::string(255, 'g') + "\tvisible"))
      << r.output;
}

TEST(Ffhost, AsksForTheGivenGlVersion) {
  const HostRun r = Ffhost(kSample + " --size 8x8 --gl 3.3");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "sample InitGL 8x8 GL 3.3")) << r.output;
}

// The plug-in dirties the state in each ProcessOpenGL call. Exit code 1 stands for a failed check,
// apart from 2 for a run that could not start.
TEST(Ffhost, FailsWhenThePluginLeavesTheStateDirty) {
  const std::string leak = std::string(DVK_BINARY_DIR) + "/tests/ffgl/StateLeakPlugin.so";
  const HostRun r = Ffhost(leak + " --size 8x8 --frames 2");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(Contains(r.output, "frame 2: viewport check failed")) << r.output;
  // The numbers are OpenGL constants in decimal: 770 is GL_SRC_ALPHA, 771 GL_ONE_MINUS_SRC_ALPHA,
  // 515 GL_LEQUAL and 2304 GL_CW. The last entries stop before their number, since buffer names
  // and unit counts depend on the driver.
  for (const char* item :
       {"blending 1 (want 0)", "blend source rgb 770 (want 1)",
        "blend destination alpha 771 (want 0)", "depth function 515 (want 513)",
        "front face 2304 (want 2305)", "uniform buffer ", "cube map texture on unit ",
        "active texture unit "})
    EXPECT_TRUE(Contains(r.output, item)) << item << "\n" << r.output;
  // Each call starts from a clean state again: de-instantiation passes.
  EXPECT_FALSE(Contains(r.output, "deinstantiate:")) << r.output;
  // 0x0500 is GL_INVALID_ENUM, raised by the plug-in's glEnable with an unknown value.
  EXPECT_TRUE(Contains(r.output, "frame 1: glerror check failed: 0x0500")) << r.output;
  // Four check points with four results make 16. Three of the four fail in each of the two frames.
  EXPECT_TRUE(Contains(r.output, "10 passed, 6 failed\n")) << r.output;
}

// Exit code 2 covers unusable arguments as well as a plug-in that cannot be loaded. The empty
// string runs ffhost without any argument.
TEST(Ffhost, RejectsBadCommandLines) {
  const char* bad[] = {"", "--list", "--size 10 x.so", "x.so --frames", "x.so --gl 2.1",
                       "x.so --every 2", "x.so --bogus", "/no/such/plugin.so"};
  for (const char* args : bad) {
    const HostRun r = Ffhost(args);
    EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
  }
  // Parameter names are known once the plug-in is loaded, so this mistake is found later than the
  // ones above but ends with the same code.
  const HostRun unknown = Ffhost(kSample + " --set Nope=1");
  EXPECT_EQ(unknown.status, 2) << unknown.output;
  EXPECT_TRUE(Contains(unknown.output, "no parameter Nope")) << unknown.output;
}

}  // namespace
