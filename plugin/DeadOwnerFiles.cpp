#include "plugin/DeadOwnerFiles.h"

#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <vector>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Paths.h"

namespace dvk {

namespace {

constexpr size_t kKeyDigits = 16;  // cache keys: 16 lower-case hex digits

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool IsDec(char c) { return c >= '0' && c <= '9'; }

// s[from, to) is not empty and made of digits of the kind.
bool Digits(const std::string& s, size_t from, size_t to, bool (*digit)(char)) {
  if (from >= to || to > s.size()) return false;
  for (size_t i = from; i < to; ++i)
    if (!digit(s[i])) return false;
  return true;
}

// The number in s[from, to), or 0 when it is none or beyond a process id.
int Pid(const std::string& s, size_t from, size_t to, int base) {
  int pid = 0;
  const std::from_chars_result r = std::from_chars(s.data() + from, s.data() + to, pid, base);
  return r.ec == std::errc() && r.ptr == s.data() + to ? pid : 0;
}

bool EndsWith(const std::string& s, const char* tail, size_t& stem) {
  const std::string t = tail;
  if (s.size() <= t.size() || s.compare(s.size() - t.size(), t.size(), t) != 0) return false;
  stem = s.size() - t.size();
  return true;
}

// The job suffix "pid(hex)_hex_n" that fills s[from, to) exactly; its pid or 0.
int SuffixOwner(const std::string& s, size_t from, size_t to) {
  const size_t a = s.find('_', from);
  if (a == std::string::npos || a >= to) return 0;
  const size_t b = s.find('_', a + 1);
  if (b == std::string::npos || b >= to) return 0;
  if (!Digits(s, from, a, IsHex) || !Digits(s, a + 1, b, IsHex) || !Digits(s, b + 1, to, IsDec))
    return 0;
  return Pid(s, from, a, 16);
}

// key "_" suffix, or key ".dvkm_" / ".dvki_" suffix, in s[from, to).
int KeyedOwner(const std::string& s, size_t from, size_t to, bool textJob) {
  if (!Digits(s, from, from + kKeyDigits, IsHex)) return 0;
  size_t at = from + kKeyDigits;
  if (textJob) {
    if (at >= to || s[at] != '_') return 0;
    at += 1;
  } else {
    if (s.compare(at, 6, ".dvkm_") != 0 && s.compare(at, 6, ".dvki_") != 0) return 0;
    at += 6;
  }
  return SuffixOwner(s, at, to);
}

}  // namespace

int ExchangeFileOwner(const std::string& name) {
  // Temporaries first: the temporary of a text file is no text file.
  const size_t tmp = name.rfind(".tmp");
  if (tmp != std::string::npos) {
    const size_t at = name.find("_0x", tmp);
    if (at != std::string::npos && Digits(name, tmp + 4, at, IsDec) &&
        Digits(name, at + 3, name.size(), IsHex))
      return Pid(name, tmp + 4, at, 10);
  }
  if (name.compare(0, 4, "tvx_") == 0) {
    const size_t at = name.find('_', 4);
    if (at == std::string::npos || at + 1 >= name.size() || !Digits(name, 4, at, IsDec)) return 0;
    return Pid(name, 4, at, 10);
  }
  size_t stem = 0;
  if (name.compare(0, 5, "font_") == 0) {
    if (EndsWith(name, ".dvkc.txt", stem) || EndsWith(name, ".dvkc.err", stem) ||
        EndsWith(name, ".dvkc", stem))
      return KeyedOwner(name, 5, stem, true);
    return 0;
  }
  if (EndsWith(name, ".err", stem)) return KeyedOwner(name, 0, stem, false);
  return 0;
}

bool ProcessRuns(int pid) {
  if (pid <= 0) return false;  // kill would address process groups
  return kill(pid, 0) == 0 || errno == EPERM;
}

void RemoveDeadOwnerFiles() {
  const int self = ProcessId();
  for (const std::string& folder : {CacheDir(), SupportDir()}) {
    std::vector<std::string> dead;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* e = readdir(dir)) {
        const int owner = ExchangeFileOwner(e->d_name);
        if (owner > 0 && owner != self && !ProcessRuns(owner)) dead.emplace_back(e->d_name);
      }
      closedir(dir);
    }
    for (const std::string& name : dead) RemoveFile(JoinPath(folder, name));
  }
}

void RemoveDeadOwnerFilesOnce() {
  static std::atomic<bool> swept{false};
  if (!swept.exchange(true)) RemoveDeadOwnerFiles();
}

}  // namespace dvk
