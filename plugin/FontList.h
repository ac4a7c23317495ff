// The process-wide list of installed fonts behind Computer Font: read from the
// font list file that the import helper writes, rescanned in the background
// when a font folder changes, and matched against typed font names.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dvk {

// One installed font face (one line of the font list file).
struct SysFont {
  std::string name;    // full name; the element shown in Computer Font
  std::string family;
  std::string style;
  std::string path;    // font file
  int32_t faceIndex = 0;  // face inside a collection file, 0..63
};

using FolderStamps = std::vector<std::pair<std::string, int64_t>>;

// Shared by every plug-in object of this binary and the rescan task; every
// field is guarded by mutex. Created on first use and never destroyed; its
// creation keeps this binary loaded until the process ends.
struct FontListState {
  std::mutex mutex;
  std::vector<SysFont> fonts;  // font list file order (by lower-cased name)
  FolderStamps stamps;         // font folders and their times when the list was made
  int32_t generation = 0;      // incremented for every installed list
  bool loaded = false;         // EnsureFontList has started
  bool rescanRunning = false;  // a rescan task is queued or running
  double nextCheck = 0;        // NowSeconds of the next folder check
};

// Times of the scans and checks, in seconds.
constexpr double kFirstScanSeconds = 5;
constexpr double kRescanSeconds = 60;
constexpr double kFolderCheckSeconds = 5;
constexpr double kFailedRescanWaitSeconds = 120;
constexpr uint64_t kMaxFontListBytes = 16ull << 20;
constexpr size_t kMaxListedFonts = 5000;

// Names tried, in order, when Computer Font is chosen with no Font Name; on
// Linux common free fonts follow the Mac ones.
#ifdef __APPLE__
constexpr int kNumFallbackFonts = 6;
#else
constexpr int kNumFallbackFonts = 10;
#endif
extern const char* const kFallbackFonts[kNumFallbackFonts];

FontListState& FL();

// The font list file in the support folder.
std::string FontListPath();

// Loads the list once per process: from the font list file, else by a scan
// that blocks the caller up to kFirstScanSeconds. Later calls return at once.
void EnsureFontList();

// EnsureFontList, then the Computer Font elements (the font names, or the
// single "(no fonts found)"), their element values and the list's generation.
void SystemFontList(std::vector<std::string>& names, std::vector<float>& values,
                    int32_t& generation);

// Element values for names in order: a value from the name's hash in
// 1000..8,389,607, moved on past values already taken by earlier names.
std::vector<float> FontElementValues(const std::vector<std::string>& names);

// Index into state.fonts of the font a typed name means, or -1. Tries, font
// by font, the full name and family + " " + style (ASCII case ignored, outer
// spaces trimmed); then the family, preferring a regular style among the
// family's consecutive fonts; then the first full name containing the query.
// The caller holds state.mutex.
int32_t FindSystemFontLocked(const FontListState& state, const std::string& query);

// Reads a font list file. False only for a missing or wrong header; bad lines
// are skipped. At most kMaxListedFonts fonts.
bool ParseFontList(const std::vector<uint8_t>& bytes, std::vector<SysFont>& fonts,
                   FolderStamps& stamps);

// One scan through the helper into the font list file, then read back.
bool ScanFonts(double timeoutSeconds, std::vector<SysFont>& fonts, FolderStamps& stamps);

// True while the existing font folders are exactly the stamped ones, with the
// stamped times.
bool StampCurrent(const FolderStamps& stamps);

// Queues the background rescan. The caller holds state.mutex and no rescan runs.
void StartFontRescanLocked(FontListState& state);

// Tests only: waits for a running rescan, then forgets the list so that the
// next EnsureFontList loads it again.
void ResetFontListForTest();

}  // namespace dvk
