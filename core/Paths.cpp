/*
 * Takes path strings apart, finds the running binary and works out the per-user folders. CacheDir,
 * SupportDir and FontDirs all build on HomeDir, which falls back to PrivateFolder as its last
 * resort. Nothing is remembered between calls: each one reads the environment again, and the cache
 * and support folders are created again if they have gone.
 */
#include "core/Paths.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace dvk {

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

size_t LastSep(const std::string& s) { return s.find_last_of("/\\"); }

// Home folder of the current user from the user database ("" when none).
std::string UserDatabaseHome() {
  // sysconf gives -1 when the system names no limit, hence the fixed size.
  long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufSize <= 0) bufSize = 16384;
  std::string buf(size_t(bufSize), '\0');
  struct passwd pw;
  struct passwd* found = nullptr;
  // A user without an entry is no error: the call returns 0 and leaves found null, so both need a
  // test.
  if (getpwuid_r(getuid(), &pw, &buf[0], buf.size(), &found) != 0 || !found || !found->pw_dir)
    return std::string();
  // pw_dir points into buf, so the text is copied before buf goes away.
  return std::string(found->pw_dir);
}


}  // namespace

std::string FileExt(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
  const size_t sep = LastSep(path);
  // In "/a.b/c" the dot belongs to a folder, so there is no extension. A leading dot does count:
  // ".bashrc" gives "bashrc".
  if (sep != std::string::npos && sep > dot) return std::string();
  std::string ext = path.substr(dot + 1);
  // Only A to Z change, whatever the locale; the bytes of UTF-8 letters pass through untouched.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (IsSep(a.back())) return a + b;
  return a + "/" + b;
}

std::string ParentDir(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && IsSep(p.back())) p.pop_back();
  const size_t sep = LastSep(p);
  if (sep == std::string::npos) return std::string();
  // "/usr/" is trimmed to "/usr", whose only separator is the root itself, so "/" is kept rather
  // than an empty string.
  if (sep == 0) return p.substr(0, 1);
  return p.substr(0, sep);
}

void AnchorFn() {}

std::string ModulePath() {
  Dl_info info;
  // Unlike most calls here, dladdr reports failure with 0.
  if (dladdr(reinterpret_cast<void*>(&AnchorFn), &info) == 0 || !info.dli_fname ||
      !info.dli_fname[0])
    return std::string();
  char resolved[PATH_MAX];
  // Links are resolved, so ModuleDir names the folder of the real file, not of a link to it. If
  // that fails, the loader's name is returned as it stands.
  if (realpath(info.dli_fname, resolved)) return std::string(resolved);
  return std::string(info.dli_fname);
}

std::string ModuleDirOf(const std::string& modulePath) {
  const size_t sep = LastSep(modulePath);
  if (sep == std::string::npos) return ".";
  if (sep == 0) return modulePath.substr(0, 1);
  return modulePath.substr(0, sep);
}

std::string ModuleDir() { return ModuleDirOf(ModulePath()); }

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home);
  std::string db = UserDatabaseHome();
  if (!db.empty()) return db;
  return PrivateFolder("/tmp/olvane-" + std::to_string(getuid()));
}

// Someone else's folder, a link or a file in place of ours would share the
// cache with other users; nothing can be created below a path under /dev/null.
std::string PrivateFolder(const std::string& dir) {
  const uid_t uid = getuid();
  const std::string unusable = "/dev/null/olvane-" + std::to_string(uid);
  // The result is ignored because the folder usually exists already; the checks below decide.
  mkdir(dir.c_str(), 0700);
  struct stat st;
  // lstat looks at the entry itself, so a link is refused even when it leads to a folder of ours.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return unusable;
  // The mask picks the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0 and
  // needs no chmod.
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return unusable;
  return dir;
}

std::string CacheDir() {
#ifdef __APPLE__
  const std::string dir = HomeDir() + "/Library/Caches/OlvaneVJ/Dravik";
#else
  const std::string dir = HomeDir() + "/.cache/OlvaneVJ/Dravik";
#endif
  MakeDirs(dir);
  return dir;
}

std::string SupportDir() {
#ifdef __APPLE__
  const std::string dir = HomeDir() + "/Library/Application Support/OlvaneVJ";
#else
  const std::string dir = HomeDir() + "/.local/share/OlvaneVJ";
#endif
  MakeDirs(dir);
  return dir;
}

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  // Creates each prefix in turn, parents first: "/a/b" makes "/a", then "/a/b". Starting at 1
  // skips the empty prefix before a leading '/'.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    // Failures are passed over, since existing folders fail too; the stat below gives the answer.
    mkdir(path.substr(0, i).c_str(), 0755);
  }
  struct stat st;
  // stat follows links, so a link to a folder counts here, unlike in PrivateFolder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> FontDirs() {
  const std::string home = HomeDir();
#ifdef __APPLE__
  return {"/System/Library/Fonts", "/System/Library/Fonts/Supplemental", "/Library/Fonts",
          home + "/Library/Fonts"};
#else
  // Debian nests fonts one level deeper; listing the type folders keeps them
  // within the scan depth and gives them their own change stamps.
  return {"/usr/share/fonts",       "/usr/share/fonts/truetype", "/usr/share/fonts/opentype",
          "/usr/local/share/fonts", home + "/.local/share/fonts", home + "/.fonts"};
#endif
}

}  // namespace dvk
