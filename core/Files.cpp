#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dvk {

namespace {

// write() until every byte is out; EINTR is retried, anything else fails.
bool WriteAll(int fd, const uint8_t* p, uint64_t size) {
  while (size > 0) {
    const size_t chunk = size > (1u << 30) ? (1u << 30) : size_t(size);
    const ssize_t n = write(fd, p, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= uint64_t(n);
  }
  return true;
}

int CreateExclusive(const std::string& path) {
  for (;;) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// Opens a regular file for reading without blocking, or gives -1. A FIFO,
// device or socket in the file's place is not opened at all (the stat), and
// one swapped in after the stat neither blocks the open (O_NONBLOCK) nor is
// read (the fstat). The descriptor is blocking again on return.
int OpenRegular(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StatFile(const std::string& path, uint64_t& size, int64_t& mtime) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = uint64_t(st.st_size);
  mtime = int64_t(st.st_mtime);
  return true;
}

bool DirMTime(const std::string& path, int64_t& mtime) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  mtime = int64_t(st.st_mtime);
  return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
  const int fd = OpenRegular(path);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > maxBytes) {
    close(fd);
    return false;
  }
  const uint64_t size = uint64_t(st.st_size);
  out.resize(size_t(size));
  uint64_t done = 0;
  while (done < size) {
    const uint64_t want = size - done > (1u << 30) ? (1u << 30) : size - done;
    const ssize_t n = read(fd, out.data() + done, size_t(want));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint64_t(n);
  }
  close(fd);
  return done == size;
}

bool WriteFileAtomic(const std::string& path, const void* data, uint64_t size) {
  // The address of a local tells apart two threads writing the same target;
  // the process id tells apart two processes.
  int marker = 0;
  char suffix[64];
  snprintf(suffix, sizeof suffix, ".tmp%d_%p", int(getpid()), static_cast<void*>(&marker));
  const std::string tmp = path + suffix;

  int fd = CreateExclusive(tmp);
  if (fd < 0 && errno == EEXIST) {
    // No live writer can hold this name (same process id and stack address),
    // so it is left over from a crash, or planted: remove it and create ours.
    unlink(tmp.c_str());
    fd = CreateExclusive(tmp);
  }
  if (fd < 0) return false;

  bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size);
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

FILE* OpenFileRead(const std::string& path) {
  const int fd = OpenRegular(path);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

}  // namespace dvk
