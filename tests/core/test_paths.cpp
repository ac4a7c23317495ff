/*
 * Checks path helpers on two levels. The text helpers are run over tables of input and expected
 * result, while the folder helpers work on real folders inside fresh temporary directories. Tests
 * that change HOME share a fixture that puts the temporary home back, because the environment
 * belongs to the whole process. Several failure cases use paths below /dev/null, where no folder
 * can be created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/Files.h"
#include "core/Paths.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

struct Case {
  const char* in;
  const char* out;
};

// The extension is lowercased and taken after the last dot of the last component, with both
// slashes as separators. So "/a.b/c" has none, "a.tar.GZ" gives "gz", and a dot file such as
// ".profile" gives "profile".
TEST(Paths, FileExt) {
  const Case cases[] = {
      {"Logo.SVG", "svg"},     {"/a.b/c", ""},          {"x.", ""},
      {"dir/.profile", "profile"}, {"a\\b.PNG", "png"}, {"noext", ""},
      {"", ""},                {"a.tar.GZ", "gz"},      {"a.b\\c", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExt(c.in), c.out) << c.in;
}

TEST(Paths, JoinPath) {
  const struct {
    const char* a;
    const char* b;
    const char* out;
  } cases[] = {
      {"", "x", "x"}, {"a/", "x", "a/x"}, {"a", "x", "a/x"}, {"a\\", "x", "a\\x"}, {"/", "x", "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), c.out) << c.a << " + " << c.b;
}

// Trailing slashes are dropped before the last name is cut, so "/a/b/" gives "/a". Only one
// separator goes with the name: "/a/b//c" keeps the other and gives "/a/b/".
TEST(Paths, ParentDir) {
  const Case cases[] = {
      {"/a/b/", "/a"}, {"/a", "/"},    {"/", "/"},      {"a", ""},     {"a//", ""},
      {"a/b", "a"},    {"a\\b", "a"},  {"//", "/"},     {"", ""},      {"/a/b//c", "/a/b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentDir(c.in), c.out) << c.in;
}

// A bare file name gives ".", where ParentDir gives an empty string.
TEST(Paths, ModuleDirOf) {
  const Case cases[] = {
      {"", "."}, {"plugin.so", "."}, {"/plugin.so", "/"}, {"/opt/x/plugin.so", "/opt/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModuleDirOf(c.in), c.out) << c.in;
}

TEST(Paths, ModulePathIsThisProgram) {
  const std::string path = ModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_TRUE(FileExists(path)) << path;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  // readlink adds no terminator, so the string is built from the returned length.
  EXPECT_EQ(path, std::string(self, size_t(n)));
  EXPECT_EQ(ModuleDir(), ParentDir(path));
}

// Restores HOME when a test changes it.
class HomeEnv : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a changed HOME can't leak into later tests.
  void TearDown() override { setenv("HOME", test::TempHome().c_str(), 1); }
};

TEST_F(HomeEnv, FolderValuesFollowHome) {
  const std::string home = test::MakeTempDir("home");
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(HomeDir(), home);
  EXPECT_EQ(CacheDir(), home + "/.cache/OlvaneVJ/Dravik");
  EXPECT_EQ(SupportDir(), home + "/.local/share/OlvaneVJ");
  int64_t mtime = 0;
  // Nothing here creates these folders, and the home is fresh, so finding them shows that CacheDir
  // and SupportDir made them.
  EXPECT_TRUE(DirMTime(home + "/.cache/OlvaneVJ/Dravik", mtime));
  EXPECT_TRUE(DirMTime(home + "/.local/share/OlvaneVJ", mtime));
  const std::vector<std::string> expect = {
      "/usr/share/fonts",       "/usr/share/fonts/truetype",  "/usr/share/fonts/opentype",
      "/usr/local/share/fonts", home + "/.local/share/fonts", home + "/.fonts"};
  EXPECT_EQ(FontDirs(), expect);
}

TEST_F(HomeEnv, EmptyHomeFallsBackToUserDatabase) {
  setenv("HOME", "", 1);
  const std::string home = HomeDir();
  EXPECT_FALSE(home.empty());
  EXPECT_NE(home, test::TempHome());
  // An unset HOME must give the same folder as an empty one.
  unsetenv("HOME");
  EXPECT_EQ(HomeDir(), home);
}

TEST_F(HomeEnv, UnusableHomeStillGivesPaths) {
  // /dev/null is a device, so creating anything below it fails even for root. The path is still
  // returned, and the failure shows up at the write.
  setenv("HOME", "/dev/null/nohome", 1);
  EXPECT_EQ(CacheDir(), "/dev/null/nohome/.cache/OlvaneVJ/Dravik");
  const std::string target = CacheDir() + "/x";
  const char byte = 1;
  EXPECT_FALSE(WriteFileAtomic(target, &byte, 1));
}

TEST(Paths, PrivateFolder) {
  const std::string base = test::MakeTempDir("private");
  // Fresh: created 0700 and returned.
  const std::string fresh = base + "/fresh";
  EXPECT_EQ(PrivateFolder(fresh), fresh);
  struct stat st;
  ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Our own folder left open to others is closed again.
  const std::string open = base + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, for example 0777 to 0755 under 022, so chmod sets the
  // open mode explicitly.
  chmod(open.c_str(), 0777);
  EXPECT_EQ(PrivateFolder(open), open);
  ASSERT_EQ(lstat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link to a folder, a file, or someone else's folder is never used.
  const std::string link = base + "/link";
  ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
  const std::string file = base + "/file";
  ASSERT_TRUE(test::WriteText(file, "x"));
  std::vector<std::string> refused = {link, file};
  const std::string other = base + "/other";
  // Only root can give a folder away, so other users test with one that already belongs to someone
  // else.
  if (getuid() == 0) {
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
    refused.push_back(other);
  } else {
    refused.push_back("/");  // owned by root
  }
  for (const std::string& dir : refused) {
    const std::string got = PrivateFolder(dir);
    // rfind with position 0 matches only at the start, making this a prefix test. A refused folder
    // yields a path where later folder creation fails too.
    EXPECT_EQ(got.rfind("/dev/null/", 0), 0u) << dir << " gave " << got;
    EXPECT_FALSE(MakeDirs(got + "/cache")) << dir;
  }
}

TEST(Paths, MakeDirs) {
  const std::string base = test::MakeTempDir("mk");
  EXPECT_FALSE(MakeDirs(""));
  EXPECT_TRUE(MakeDirs(base));
  EXPECT_TRUE(MakeDirs(base + "/a/b//c/"));
  int64_t mtime = 0;
  EXPECT_TRUE(DirMTime(base + "/a/b/c", mtime));
  ASSERT_TRUE(test::WriteText(base + "/f", "x"));
  EXPECT_FALSE(MakeDirs(base + "/f"));
  EXPECT_FALSE(MakeDirs(base + "/f/g"));
  // A relative path is taken from the working folder.
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(base.c_str()), 0);
  EXPECT_TRUE(MakeDirs("rel/x"));
  // The working folder is shared by the whole process, so it is restored before the absolute path
  // is checked.
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(DirMTime(base + "/rel/x", mtime));
}

}  // namespace
}  // namespace dvk
