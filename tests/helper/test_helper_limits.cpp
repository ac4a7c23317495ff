// What bounds a helper run from outside the file it reads: the helper ends
// with the host that started it (and the application it started ends with
// it), its address space is bounded a little above the memory cap, and a
// picture that would decode to gigabytes is refused from its header.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "helper/MemCap.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

int ReadPid(const std::string& path) {
  std::ifstream in(path);
  int pid = 0;
  in >> pid;
  return pid;
}

// Gone, or a zombie waiting to be reaped.
bool Gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && line.compare(paren + 1, 2, " Z") == 0;
}

bool WaitGone(int pid) {
  for (int i = 0; i < 150; ++i) {
    if (Gone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string Script(const std::string& path, const std::string& body) {
  test::WriteText(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

// A host that starts the helper on a native file and then dies: the helper,
// busy waiting for the application, and the application both end with it.
TEST(HelperLimits, HelperEndsWithItsHost) {
  const std::string dir = test::MakeTempDir("host_dies");
  const std::string blender =
      Script(dir + "/blender", "echo $$ > " + dir + "/blender.pid\nexec sleep 60");
  ASSERT_TRUE(test::WriteText(dir + "/scene.blend", "BLENDER-v279 not a real scene"));
  const std::string host = Script(
      dir + "/host", "BLENDER_PATH=" + blender + " " + test::ShellQuote(test::ToolPath()) +
                         " --in " + dir + "/scene.blend --out " + dir + "/out.dvkm &\necho $! > " +
                         dir + "/helper.pid\nexec sleep 60");
  ASSERT_EQ(std::system((host + " >/dev/null 2>&1 & echo $! > " + dir + "/host.pid").c_str()), 0);
  int application = 0;
  for (int i = 0; i < 500 && application <= 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    application = ReadPid(dir + "/blender.pid");
  }
  const int hostPid = ReadPid(dir + "/host.pid");
  const int helper = ReadPid(dir + "/helper.pid");
  ASSERT_GT(hostPid, 0);
  ASSERT_GT(helper, 0);
  ASSERT_GT(application, 0) << "the helper did not start the application";
  EXPECT_FALSE(Gone(helper));

  kill(hostPid, SIGKILL);
  const bool helperGone = WaitGone(helper), applicationGone = WaitGone(application);
  EXPECT_TRUE(helperGone) << "the helper outlived its host";
  EXPECT_TRUE(applicationGone) << "the application outlived the helper";
  if (!helperGone) kill(helper, SIGKILL);
  if (!applicationGone) kill(application, SIGKILL);
  // Killed without warning, the helper leaves its script; only the next plug-in start would remove it.
  for (const char* name : {"blend.py", "blend.glb", "blend.fbx", "blend.obj"})
    RemoveFile(JoinPath(CacheDir(), "tvx_" + std::to_string(helper) + "_" + name));
}

// A 1 MB PNG declaring 16384 x 16384 pixels would decode to over 2 GB: it is
// refused at once with its own message and status, without the memory.
TEST(HelperLimits, MemoryHungryPictureFailsCleanly) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 to write the picture";
  const std::string dir = test::MakeTempDir("hungry_png");
  const std::string png = dir + "/huge.png";
  const std::string make =
      "import struct, zlib\n"
      "side = 16384\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
      "z = zlib.compressobj(9)\n"
      "row = bytes(1 + side * 4)\n"
      "body = b''.join(z.compress(row) for _ in range(side)) + z.flush()\n"
      "ihdr = struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0)\n"
      "open('" + png + "', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', body) + chunk(b'IEND', b''))\n";
  ASSERT_TRUE(test::WriteText(dir + "/make.py", make));
  ASSERT_EQ(std::system(("/usr/bin/python3 " + dir + "/make.py").c_str()), 0);
  uint64_t size = 0;
  int64_t mtime = 0;
  ASSERT_TRUE(StatFile(png, size, mtime));
  EXPECT_LT(size, 2u << 20);

  const pid_t pid = fork();
  if (pid == 0) {
    execl(test::ToolPath().c_str(), "tvximport", "--logo", png.c_str(), "--out",
          (dir + "/out.dvki").c_str(), "--err", (dir + "/out.err").c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  struct rusage usage = {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(test::Slurp(dir + "/out.err"), "this picture is too big (over 100 megapixels)");
  EXPECT_FALSE(FileExists(dir + "/out.dvki"));
  EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "kilobytes at the peak";
}

// Bound, a request far beyond the cap fails in malloc itself; lifted, the
// limit found before is back.
TEST(HelperLimits, AddressSpaceBoundAndLift) {
  if (AddressSpaceBound() == 0) GTEST_SKIP() << "sanitizer build: no bound";
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur <= AddressSpaceBound())
    GTEST_SKIP() << "already bounded tighter";
  const pid_t pid = fork();
  if (pid == 0) {
    BoundAddressSpace();
    struct rlimit bound;
    if (getrlimit(RLIMIT_AS, &bound) != 0 || bound.rlim_cur != AddressSpaceBound()) _exit(1);
    void* volatile big = std::malloc(size_t(AddressSpaceBound()));
    if (big) _exit(2);
    LiftAddressSpaceBound();
    struct rlimit after;
    if (getrlimit(RLIMIT_AS, &after) != 0 || after.rlim_cur != before.rlim_cur) _exit(3);
    _exit(0);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not bound, 2 malloc succeeded, 3 not lifted";
}

}  // namespace
}  // namespace dvk
