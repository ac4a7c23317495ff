/*
 * Tests the file helpers against real files, folders, links and FIFOs, with each test working in a
 * folder from MakeTempDir. Output arguments are filled with marker values before a call that
 * should fail, so a later comparison shows whether the failure left them alone. Write tests read
 * the result back through ReadFile and list the folder to show that no temporary file stays
 * behind.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Files.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// A folder that cannot be opened gives the same empty list as an empty one. Names come in readdir
// order, which is unspecified, so sort them before comparing more than one.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

TEST(Files, StatusOfFileFolderAndMissing) {
  const std::string dir = test::MakeTempDir("status");
  const std::string file = dir + "/f.bin";
  ASSERT_TRUE(test::WriteText(file, "hello"));
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir));
  EXPECT_FALSE(FileExists(dir + "/missing"));

  // Neither marker can pass for a real result here: the file has 5 bytes and its time lies above
  // 1600000000.
  uint64_t size = 77;
  int64_t mtime = 88;
  EXPECT_TRUE(StatFile(file, size, mtime));
  EXPECT_EQ(size, 5u);
  EXPECT_GT(mtime, 1600000000);
  // The successful call overwrote both markers, so they are set again before the failing calls.
  size = 77;
  mtime = 88;
  EXPECT_FALSE(StatFile(dir, size, mtime));
  EXPECT_FALSE(StatFile(dir + "/missing", size, mtime));
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(mtime, 88);

  EXPECT_TRUE(DirMTime(dir, mtime));
  EXPECT_GT(mtime, 1600000000);
  mtime = 88;
  EXPECT_FALSE(DirMTime(file, mtime));
  EXPECT_EQ(mtime, 88);

  // Links are followed.
  const std::string link = dir + "/link";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  EXPECT_TRUE(FileExists(link));
  // size still holds 77 here. Without following the link it would become the length of the target
  // path, which is more than 5, as "/f.bin" alone has 6 characters.
  EXPECT_TRUE(StatFile(link, size, mtime));
  EXPECT_EQ(size, 5u);
}

TEST(Files, ReadFileLimits) {
  const std::string dir = test::MakeTempDir("read");
  const std::string file = dir + "/f.bin";
  ASSERT_TRUE(test::WriteText(file, "0123456789"));
  std::vector<uint8_t> out = {9, 9};
  // The limit is inclusive: ten bytes fail with 9 and pass with 10.
  EXPECT_FALSE(ReadFile(file, out, 9));
  EXPECT_EQ(out, std::vector<uint8_t>({9, 9}));
  EXPECT_TRUE(ReadFile(file, out, 10));
  EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");

  const std::string empty = dir + "/empty";
  ASSERT_TRUE(test::WriteText(empty, ""));
  // out still holds the ten digits, so this also shows that reading an empty file clears it.
  EXPECT_TRUE(ReadFile(empty, out, 0));
  EXPECT_TRUE(out.empty());

  out = {1};
  EXPECT_FALSE(ReadFile(dir + "/missing", out, 100));
  // With the largest possible limit, size cannot be the reason the folder is refused.
  EXPECT_FALSE(ReadFile(dir, out, ~0ull));
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFile(fifo, out, 100));  // and does not block
  EXPECT_EQ(out, std::vector<uint8_t>({1}));
}

TEST(Files, WriteFileAtomicReplacesAndLeavesNoTemp) {
  const std::string dir = test::MakeTempDir("write");
  const std::string file = dir + "/out.bin";
  ASSERT_TRUE(test::WriteText(file, "old contents"));
  const std::string text = "new";
  EXPECT_TRUE(WriteFileAtomic(file, text.data(), text.size()));
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadFile(file, out, 100));
  EXPECT_EQ(std::string(out.begin(), out.end()), "new");
  EXPECT_EQ(ListDir(dir), std::vector<std::string>({"out.bin"}));
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // umask can only be read by setting it, so the lambda sets 0 and puts the old value back. A
  // umask of 022 expects mode 0644, and 077 expects 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());

  EXPECT_TRUE(WriteFileAtomic(file, nullptr, 0));
  ASSERT_TRUE(ReadFile(file, out, 100));
  EXPECT_TRUE(out.empty());

  // A large write goes through whole.
  std::vector<uint8_t> big(3 << 20);
  // As 7 is odd, the bytes run through 256 different values before repeating, so a piece shifted
  // by anything but a multiple of 256 shows up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  EXPECT_TRUE(WriteFileAtomic(file, big.data(), big.size()));
  ASSERT_TRUE(ReadFile(file, out, big.size()));
  EXPECT_EQ(out, big);
}

TEST(Files, WriteFileAtomicFailures) {
  const std::string dir = test::MakeTempDir("writefail");
  const char byte = 1;
  EXPECT_FALSE(WriteFileAtomic(dir + "/missing/out.bin", &byte, 1));
  EXPECT_TRUE(ListDir(dir).empty());
  // The rename onto a folder fails; the temporary file is removed.
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_TRUE(test::WriteText(dir + "/sub/keep", "k"));
  EXPECT_FALSE(WriteFileAtomic(dir + "/sub", &byte, 1));
  EXPECT_EQ(ListDir(dir), std::vector<std::string>({"sub"}));
}

TEST(Files, RemoveAndOpen) {
  const std::string dir = test::MakeTempDir("remove");
  const std::string file = dir + "/f";
  ASSERT_TRUE(test::WriteText(file, "abc"));
  FILE* f = OpenFileRead(file);
  ASSERT_NE(f, nullptr);
  char buf[4] = {};
  EXPECT_EQ(fread(buf, 1, 4, f), 3u);
  fclose(f);
  EXPECT_EQ(OpenFileRead(dir + "/missing"), nullptr);
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
}

// A FIFO in a file's place would block a plain open until a writer comes; a
// device would be read without end. Neither is opened nor read.
TEST(Files, FifoAndDeviceAreNotRead) {
  const std::string dir = test::MakeTempDir("fifo");
  const std::string fifo = dir + "/x.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.ttf").c_str()), 0);
  // The device is reached once through a link and once directly, so the file type has to be judged
  // on the link's target.
  for (const std::string& path : {fifo, dir + "/zero.ttf", std::string("/dev/null")}) {
    const int got = test::RunInChild(10.0, [&] {
      std::vector<uint8_t> bytes{1, 2};
      const bool read = ReadFile(path, bytes, 1 << 20);
      FILE* f = OpenFileRead(path);
      if (f != nullptr) fclose(f);
      // Each failure has its own bit: 1 for a read that succeeded, 2 for a file that opened, 4 for
      // a vector whose size changed. A read that succeeded and resized the vector gives 5.
      return (read ? 1 : 0) | (f != nullptr ? 2 : 0) | (bytes.size() == 2 ? 0 : 4);
    });
    EXPECT_EQ(got, 0) << path;
  }
}

}  // namespace
}  // namespace dvk
