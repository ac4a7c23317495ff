/*
 * Sets up what the text job tests need around the plug-in: scripts in place of the import helper,
 * a listing of left-over job files, a check for ended processes and a switchable numeric locale.
 * The locale switch changes process-wide state, so a test that calls UseDecimalComma has to call
 * RestoreNumericLocale afterwards.
 */
#include "tests/plugin/TextJobFixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "core/Paths.h"
#include "tests/support/TestSupport.h"

namespace dvk::test {

const char* const kUrwFont = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";

std::string BuiltHelper() { return std::string(DVK_BINARY_DIR) + "/plugins/tvximport"; }

std::string FakeHelper(const std::string& name, const std::string& body, bool failScans) {
  const std::string path = MakeTempDir(name) + "/tvximport";
  // Font scans fail at once; only text runs do what the test wants.
  const std::string scans = failScans ? "[ \"$1\" = --listfonts ] && exit 1\n" : "";
  WriteText(path, "#!/bin/sh\n" + scans + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> TextJobFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir(CacheDir().c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind("font_", 0) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool ProcessGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The process name stands in parentheses and may itself hold ")" or spaces, so the search runs
  // from the end: in "12 (a) b) Z 1" the state letter is two places after the last ")".
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool UseDecimalComma() {
  // Built once per process; a failed build leaves an empty path and is not tried again.
  static const std::string dir = [] {
    const std::string d = MakeTempDir("locale");
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + d + "/de_DE.UTF-8 >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? d : std::string();
  }();
  if (dir.empty()) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

void RestoreNumericLocale() {
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
}

}  // namespace dvk::test
