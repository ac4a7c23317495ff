// Both deliverables loaded and driven by the test host, as a video host would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/plugin/ParamFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

// Runs the ffhost program as a child process on one or the other of two plug-in builds, then
// judges it from outside by its printed text, exit status and written PNG. Calls to the host go
// through RunHost, which hands a command line to the shell. CheckList splits the tab-separated
// listing into header lines and parameter rows and holds them against expectations loaded by the
// test support code. The frame tests read fixed phrases in the log or compare pixels with the
// input picture. Each test is skipped when the host is not there to execute.
const std::string kHost = std::string(DVK_BINARY_DIR) + "/bin/ffhost";

std::string PluginPath(bool sourceEdition) {
  return std::string(DVK_BINARY_DIR) + "/plugins/" +
         (sourceEdition ? "TarvexOlvane.so" : "DravikOlvane.so");
}

// Runs the host with args and returns what it printed on standard output.
std::string RunHost(const std::string& args, int* status = nullptr) {
  // The shell splits args, so a value with blanks must arrive already quoted, as the settings in
  // FrameCase do. Error output is dropped to keep it out of the parsed text.
  const std::string command = kHost + " " + args + " 2>/dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // Here *status stays as it was, which is why callers start it at -1: a host that never ran
  // cannot pass for an exit code.
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) out.append(buf, n);
  const int raw = pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

bool HostBuilt() { return access(kHost.c_str(), X_OK) == 0; }

const char* TypeName(int type) {
  static const std::map<int, const char*> names = {
      {0, "boolean"}, {1, "event"}, {2, "red"},   {3, "green"}, {4, "blue"},
      {10, "standard"}, {11, "option"}, {14, "file"}, {100, "text"}};
  auto it = names.find(type);
  return it == names.end() ? "?" : it->second;
}

std::string Number(float v) {
  char buf[32];
  // Six significant digits hide float noise: 0.1f widens to 0.10000000149 but prints as "0.1".
  std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
  return buf;
}

// Parameters shown right after loading, of those that ever hide.
std::set<int> StartingVisible(bool sourceEdition) {
  // CheckList consults these only for indexes 0 to 19. One missing from the set, such as 2 in
  // either edition, must be listed as hidden.
  return sourceEdition ? std::set<int>{0, 7, 8, 12, 13, 17, 18, 19}
                       : std::set<int>{0, 1, 3, 4, 5, 6, 16, 17, 18, 19};
}

void CheckList(bool sourceEdition) {
  const std::string out = RunHost(PluginPath(sourceEdition) + " --list");
  std::map<std::string, std::vector<std::string>> head;
  std::map<int, std::vector<std::string>> rows;
  for (const std::string& line : test::SplitOn(out, '\n')) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = test::SplitOn(line, '\t');
    // A leading digit marks a parameter row, keyed by its index; other lines are headers keyed by
    // their first word. The cast matters because isdigit is undefined for negative char values.
    if (!f[0].empty() && isdigit(static_cast<unsigned char>(f[0][0]))) {
      // Pads a short row with empty fields, so f[1] to f[7] exist below.
      f.resize(8);
      rows[std::stoi(f[0])] = f;
    } else {
      head[f[0]] = f;
    }
  }
  const test::ExpectedInfo info = test::LoadExpectedInfo(sourceEdition);
  EXPECT_EQ(head["plugin"], (std::vector<std::string>{"plugin", info.id, info.name}));
  // A missing header line gives an empty vector here, and at(1) then throws, which fails the test
  // instead of reading past the end.
  EXPECT_EQ(head["type"].at(1), info.type == 0 ? "effect" : "source");
  EXPECT_EQ(head["api"].at(1), "2.1");
  EXPECT_EQ(head["version"].at(1), "1.0");
  EXPECT_EQ(head["description"].at(1), info.description);
  EXPECT_EQ(head["about"].at(1), info.about);
  EXPECT_EQ(head["inputs"],
            (std::vector<std::string>{"inputs", std::to_string(info.minInputs),
                                      std::to_string(info.maxInputs)}));
  EXPECT_EQ(head["time"].at(1), "yes");
  EXPECT_EQ(head["parameters"].at(1), "94");

  const std::vector<test::ExpectedParam> expected = test::LoadExpectedParams(sourceEdition);
  ASSERT_EQ(rows.size(), expected.size());
  for (const test::ExpectedParam& e : expected) {
    SCOPED_TRACE(e.name);
    // Must stop here: rows[e.index] would otherwise insert an empty row, and f[1] would read
    // outside it.
    ASSERT_TRUE(rows.count(e.index));
    const std::vector<std::string>& f = rows[e.index];
    EXPECT_EQ(f[1], e.name);
    EXPECT_EQ(f[2], TypeName(e.type));
    // "*" stands for a default that is not compared.
    if (e.defaultValue != "*") {
      const bool text = e.type == 100 || e.type == 14;
      // Numbers are parsed and printed again, so an expected "0.50" matches a listed "0.5"; text
      // and file defaults must match literally.
      EXPECT_EQ(f[3], text ? e.defaultValue : Number(std::strtof(e.defaultValue.c_str(), nullptr)));
    }
    EXPECT_EQ(f[4], e.group);
    const bool hides = e.index <= 19;
    EXPECT_EQ(f[5], !hides || StartingVisible(sourceEdition).count(e.index) ? "visible" : "hidden");
    // Elements "name=value", with "---" standing before an element after a separator.
    std::vector<std::string> names;
    std::vector<int> separators;
    for (const std::string& item : test::SplitOn(f[6], '|')) {
      if (item == "---") {
        // Stores the index of the element that follows: "A=0|---|B=1" gives names A and B and
        // separators {1}.
        separators.push_back(static_cast<int>(names.size()));
        continue;
      }
      // Searching from the right lets a name hold "=" itself: "a=b=2" is name "a=b" with value 2.
      const size_t eq = item.rfind('=');
      ASSERT_NE(eq, std::string::npos) << item;
      if (e.elements != std::vector<std::string>{"*"}) {
        // Values must count 0, 1, 2 in list order; separators do not advance the count.
        EXPECT_EQ(item.substr(eq + 1), std::to_string(names.size())) << item;
      }
      names.push_back(item.substr(0, eq));
    }
    if (e.elements != std::vector<std::string>{"*"}) {
      EXPECT_EQ(names, e.elements);
    } else {
      EXPECT_FALSE(names.empty());
    }
    EXPECT_EQ(separators, e.separators);
    EXPECT_EQ(test::SplitOn(f[7], ','), e.extensions);
  }
}

TEST(FfhostEditions, EffectEditionList) {
  if (!HostBuilt()) GTEST_SKIP() << "ffhost not built";
  CheckList(false);
}

TEST(FfhostEditions, SourceEditionList) {
  if (!HostBuilt()) GTEST_SKIP() << "ffhost not built";
  CheckList(true);
}

TEST(FfhostEditions, WithoutOpenGL41EveryFrameFails) {
  if (!HostBuilt()) GTEST_SKIP() << "ffhost not built";
  for (bool source : {false, true}) {
    int status = -1;
    const std::string out = RunHost(
        PluginPath(source) + " --gl 3.3 --size 64x36 --frames 3 --info --set Bloom=0.9", &status);
    EXPECT_EQ(status, 1) << out;  // failed frames fail the run
    EXPECT_NE(out.find("frame 1: ProcessOpenGL failed"), std::string::npos) << out;
    EXPECT_NE(out.find("3 frames failed"), std::string::npos) << out;
    EXPECT_NE(out.find("Info: OpenGL setup failed (needs OpenGL 4.1)"), std::string::npos) << out;
  }
}

// A picture with varied colours and alpha, written where the host can read it.
std::string WriteInput(int w, int h, std::vector<unsigned char>& rgba) {
  rgba.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      // At 64x36 no channel wraps: red ends at 252, green at 245, blue falls to 66 and the right
      // half's alpha rises to 163. Colours and alpha change with position, so a flipped picture or
      // swapped channels would not match.
      p[0] = static_cast<unsigned char>(x * 4);
      p[1] = static_cast<unsigned char>(y * 7);
      p[2] = static_cast<unsigned char>(255 - x * 3);
      p[3] = static_cast<unsigned char>(x < w / 2 ? 255 : 128 + y);
    }
  }
  const std::string path = test::MakeTempDir("ffhost_input") + "/in.png";
  // ASSERT_TRUE needs a void function, so a failed write is only recorded here and the path is
  // still returned.
  EXPECT_TRUE(WritePng(path, w, h, rgba.data()));
  return path;
}

struct FrameCase {
  const char* what;
  bool sourceEdition;
  const char* settings;
  bool showsInput;  // else fully transparent
};

TEST(FfhostEditions, FramesBeforeTheFirstMesh) {
  if (!HostBuilt()) GTEST_SKIP() << "ffhost not built";
  constexpr int kW = 64, kH = 36;
  std::vector<unsigned char> input;
  const std::string in = WriteInput(kW, kH, input);
  const FrameCase cases[] = {
      {"effect, layer picture", false, "", true},
      {"effect, text", false, "--set \"Shape Source=Text\" --set Background=Clip", false},
      {"source, defaults", true, "", false},
      {"source, logo file", true, "--set \"Shape Source=Logo File\"", false},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string outPath = test::MakeTempDir("ffhost_out") + "/out.png";
    int status = -1;
    // One frame: the job it starts cannot be drawn before a later one, however
    // fast the job or slow the frames (three frames raced a quick text job).
    const std::string log = RunHost(PluginPath(c.sourceEdition) + " --size 64x36 --input " + in +
                                        " --frames 1 --out " + outPath + " " + c.settings,
                                    &status);
    EXPECT_EQ(status, 0) << log;
    // The leading blank keeps "10 failed" from matching.
    EXPECT_NE(log.find(" 0 failed"), std::string::npos) << log;
    int w = 0, h = 0;
    std::vector<unsigned char> out;
    ASSERT_TRUE(ReadPng(outPath, w, h, out));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    if (c.showsInput) {
      // Compared byte for byte with no tolerance, so even a rounding step in colour or alpha
      // fails.
      EXPECT_TRUE(out == input) << test::SaveFailure("ffhost_clip", w, h, out.data());
    } else {
      // Colour bytes must be zero too, not just alpha.
      EXPECT_TRUE(out == std::vector<unsigned char>(out.size(), 0))
          << test::SaveFailure("ffhost_transparent", w, h, out.data());
    }
  }
}

}  // namespace
}  // namespace dvk
