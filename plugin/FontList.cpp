#include "plugin/FontList.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_set>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Hash.h"
#include "core/Paths.h"
#include "core/Pool.h"
#include "plugin/Jobs.h"
#include "plugin/ParamDisplay.h"

namespace dvk {

const char* const kFallbackFonts[kNumFallbackFonts] = {
#ifdef __APPLE__
    "Arial Black", "Arial Bold", "Helvetica Neue Bold", "Helvetica Bold", "Arial", "Helvetica"};
#else
    "Arial Black", "Arial Bold",           "Helvetica Neue Bold", "Helvetica Bold", "Arial",
    "Helvetica",   "DejaVu Sans Bold", "Liberation Sans Bold", "DejaVu Sans", "Liberation Sans"};
#endif

namespace {

constexpr char kHeader[] = "DVKFONTS 1\n";
constexpr size_t kHeaderSize = sizeof(kHeader) - 1;

std::string LowerAscii(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string TrimSpaces(const std::string& s) {
  size_t begin = 0, end = s.size();
  while (end > begin && s[end - 1] == ' ') --end;
  while (begin < end && s[begin] == ' ') ++begin;
  return s.substr(begin, end - begin);
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool IsRegularStyle(const std::string& lowerStyle) {
  return lowerStyle == "book" || lowerStyle == "roman" || lowerStyle == "normal" ||
         lowerStyle == "regular";
}

void InstallLocked(FontListState& state, std::vector<SysFont>& fonts, FolderStamps& stamps) {
  state.fonts.swap(fonts);
  state.stamps.swap(stamps);
  state.generation += 1;
  state.nextCheck = NowSeconds() + kFolderCheckSeconds;
}

void RescanTask() {
  std::vector<SysFont> fonts;
  FolderStamps stamps;
  bool ok = false;
  try {
    ok = ScanFonts(kRescanSeconds, fonts, stamps);
  } catch (...) {
    ok = false;  // the flag below must clear, or no rescan would ever run again
  }
  FontListState& state = FL();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (ok) {
    InstallLocked(state, fonts, stamps);
  } else {
    state.nextCheck = NowSeconds() + kFailedRescanWaitSeconds;
  }
  state.rescanRunning = false;
}

}  // namespace

FontListState& FL() {
  static FontListState* const state = [] {
    // The list lives until the process ends, so this binary must stay loaded
    // even when the host unloads it, or the list would be lost unreferenced.
    const std::string self = ModulePath();
    if (!self.empty()) dlopen(self.c_str(), RTLD_NODELETE | RTLD_LAZY);
    return new FontListState();
  }();
  return *state;
}

std::string FontListPath() { return JoinPath(SupportDir(), "dravik-fonts.txt"); }

void EnsureFontList() {
  FontListState& state = FL();
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.loaded) return;
    state.loaded = true;
    std::vector<uint8_t> bytes;
    std::vector<SysFont> fonts;
    FolderStamps stamps;
    if (ReadFile(FontListPath(), bytes, kMaxFontListBytes) && ParseFontList(bytes, fonts, stamps)) {
      InstallLocked(state, fonts, stamps);
      if (!StampCurrent(state.stamps) && !state.rescanRunning) StartFontRescanLocked(state);
      return;
    }
  }
  // The host waits for this first scan; the lock stays free meanwhile.
  std::vector<SysFont> fonts;
  FolderStamps stamps;
  const bool ok = ScanFonts(kFirstScanSeconds, fonts, stamps);
  std::lock_guard<std::mutex> lock(state.mutex);
  if (ok) {
    InstallLocked(state, fonts, stamps);
    return;
  }
  state.stamps.clear();
  state.nextCheck = NowSeconds() + kFolderCheckSeconds;
  if (!StampCurrent(state.stamps) && !state.rescanRunning) StartFontRescanLocked(state);
}

void SystemFontList(std::vector<std::string>& names, std::vector<float>& values,
                    int32_t& generation) {
  EnsureFontList();
  FontListState& state = FL();
  std::lock_guard<std::mutex> lock(state.mutex);
  names.clear();
  for (const SysFont& f : state.fonts) names.push_back(f.name);
  if (names.empty()) names.push_back(kNoFontsName);
  values = FontElementValues(names);
  generation = state.generation;
}

std::vector<float> FontElementValues(const std::vector<std::string>& names) {
  std::vector<float> values;
  values.reserve(names.size());
  std::unordered_set<uint32_t> taken;
  for (const std::string& name : names) {
    uint32_t h = static_cast<uint32_t>(Hash64(name.data(), name.size(), kHashSeed));
    uint32_t candidate = h % (1u << 23) + 1000u;
    while (taken.count(candidate)) {
      h += 1;
      candidate = h % (1u << 23) + 1000u;
    }
    taken.insert(candidate);
    values.push_back(static_cast<float>(candidate));
  }
  return values;
}

int32_t FindSystemFontLocked(const FontListState& state, const std::string& query) {
  const std::string q = TrimSpaces(LowerAscii(query));
  if (q.empty()) return -1;
  const int32_t count = static_cast<int32_t>(state.fonts.size());
  int32_t familyMatch = -1, substringMatch = -1;
  for (int32_t i = 0; i < count; ++i) {
    const SysFont& f = state.fonts[i];
    const std::string name = LowerAscii(f.name);
    if (name == q) return i;
    if (LowerAscii(f.family + " " + f.style) == q) return i;
    if (familyMatch < 0 && LowerAscii(f.family) == q) familyMatch = i;
    if (substringMatch < 0 && name.find(q) != std::string::npos) substringMatch = i;
  }
  if (familyMatch >= 0) {
    for (int32_t i = familyMatch; i < count && LowerAscii(state.fonts[i].family) == q; ++i) {
      if (IsRegularStyle(LowerAscii(state.fonts[i].style))) return i;
    }
    return familyMatch;
  }
  return substringMatch;
}

bool ParseFontList(const std::vector<uint8_t>& bytes, std::vector<SysFont>& fonts,
                   FolderStamps& stamps) {
  fonts.clear();
  stamps.clear();
  if (bytes.size() < kHeaderSize ||
      std::string(bytes.begin(), bytes.begin() + kHeaderSize) != kHeader) {
    return false;
  }
  const std::string text(bytes.begin() + kHeaderSize, bytes.end());
  size_t start = 0;
  while (start < text.size() && fonts.size() < kMaxListedFonts) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitTabs(line);
    if (line[0] == '#') {
      if (f.size() == 2) stamps.emplace_back(f[0].substr(1), std::atoll(f[1].c_str()));
      continue;
    }
    if (f.size() != 5 || f[0].empty() || f[3].empty()) continue;
    SysFont font;
    font.name = f[0];
    font.family = f[1];
    font.style = f[2];
    font.path = f[3];
    const int face = std::atoi(f[4].c_str());
    font.faceIndex = face < 0 ? 0 : face > 63 ? 63 : face;
    fonts.push_back(std::move(font));
  }
  return true;
}

bool ScanFonts(double timeoutSeconds, std::vector<SysFont>& fonts, FolderStamps& stamps) {
  const std::string helper = FindHelper();
  if (helper.empty()) return false;
  const std::string listPath = FontListPath();
  // The list of an earlier scan is there already; the judging of a run
  // whose status the host took counts only a list written by this one.
  if (RunHelper(helper, {"--listfonts", "--out", listPath}, {listPath, ""}, timeoutSeconds,
                nullptr) != 0)
    return false;
  std::vector<uint8_t> bytes;
  return ReadFile(listPath, bytes, kMaxFontListBytes) && ParseFontList(bytes, fonts, stamps);
}

bool StampCurrent(const FolderStamps& stamps) {
  size_t existing = 0;
  for (const std::string& dir : FontDirs()) {
    int64_t mtime = 0;
    if (!DirMTime(dir, mtime)) continue;
    existing += 1;
    bool found = false;
    for (const auto& stamp : stamps) {
      if (stamp.first == dir) {
        if (stamp.second != mtime) return false;
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return existing == stamps.size();
}

void StartFontRescanLocked(FontListState& state) {
  state.rescanRunning = true;
  try {
    RunInBackground(RescanTask, false);
  } catch (...) {
    state.rescanRunning = false;  // a later check tries again
  }
}

void ResetFontListForTest() {
  FontListState& state = FL();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (!state.rescanRunning) {
        state.fonts.clear();
        state.stamps.clear();
        state.loaded = false;
        state.nextCheck = 0;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace dvk
