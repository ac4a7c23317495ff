/*
 * Writes a text catalogue of the fonts found under a set of folders. ListFontsMode gathers paths
 * with CollectFontFiles, lets ReadFontFaces split each opened file into faces, and then sorts,
 * removes duplicates and writes the result in one go. ReadFace takes the names and the usable flag
 * from the font's own tables, checking offsets and counts against the file size or a fixed limit
 * before reading. A damaged face comes back incomplete instead of raising an error, and the
 * listing leaves it out.
 */
#include "helper/FontList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/Files.h"
#include "core/Paths.h"
#include "helper/Fail.h"

namespace dvk {

namespace {

constexpr size_t kMaxListing = 20000;
// The starting folder is depth 0, so two levels of subfolders below it are searched.
constexpr int kMaxDepth = 2;
constexpr uint32_t kMaxFaces = 64;
constexpr uint32_t kMaxTables = 300;
// The fixed header of a name table: version, record count and storage offset, two bytes each.
constexpr uint32_t kMinNameTable = 6;
constexpr uint32_t kMaxNameTable = 1048576;
constexpr size_t kMaxLines = 5000;

// Font files are big-endian; assembling single bytes works on any host order and at any alignment.
uint16_t BE16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t BE32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A short read counts as failure, so dst is completely filled whenever this returns true.
bool ReadAt(FILE* f, uint64_t offset, void* dst, size_t n) {
  if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
  return fread(dst, 1, n, f) == n;
}

std::string DecodeUtf16BE(const unsigned char* p, size_t len) {
  std::string s;
  size_t i = 0;
  // An odd last byte is ignored.
  while (i + 2 <= len) {
    uint32_t u = BE16(p + i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 <= len) {
        const uint32_t lo = BE16(p + i);
        if (lo >= 0xDC00 && lo <= 0xDFFF) {
          i += 2;
          // Each surrogate supplies 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          PutU8(s, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
          continue;
        }
      }
      // Only the high unit has been consumed, so the unit after it is still decoded on its own.
      u = ' ';  // unpaired high surrogate
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = ' ';
    }
    // Control characters become spaces, which also keeps tabs and line breaks out of the
    // tab-separated listing.
    if (u < 0x21) u = ' ';
    PutU8(s, u);
  }
  return s;
}

std::string DecodeMacRoman(const unsigned char* p, size_t len) {
  std::string s;
  s.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = p[i];
    // Bytes from 0x80 up are not mapped to Unicode; each becomes '?', so the result is plain ASCII
    // and valid UTF-8.
    s.push_back(c < 0x20 ? ' ' : (c >= 0x80 ? '?' : char(c)));
  }
  return s;
}

std::string Trim(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Fills in as much as it can: usable and the names are set separately, so a face can be usable and
// still have an empty family.
FaceInfo ReadFace(FILE* f, uint64_t size, uint64_t offset) {
  FaceInfo info;
  if (size < offset + 12) return info;
  unsigned char head[12];
  if (!ReadAt(f, offset, head, 12)) return info;
  const uint32_t version = BE32(head);
  if (version != 0x00010000u && std::memcmp(head, "OTTO", 4) != 0 &&
      std::memcmp(head, "true", 4) != 0)
    return info;
  const uint32_t n = BE16(head + 4);
  // The directory has 16 bytes per table behind a 12-byte header, so 10 tables need 172 bytes from
  // offset on.
  if (n < 1 || n > kMaxTables || size < offset + 12 + 16ull * n) return info;
  std::vector<unsigned char> dir(16 * size_t(n));
  if (!ReadAt(f, offset + 12, dir.data(), dir.size())) return info;
  bool cmap = false, glyf = false, cff = false, haveName = false;
  uint32_t nameOff = 0, nameLen = 0;
  for (uint32_t t = 0; t < n; ++t) {
    const unsigned char* r = &dir[16 * t];
    if (std::memcmp(r, "name", 4) == 0) {
      haveName = true;
      // Table offsets count from the start of the file, even for a face inside a collection, so
      // offset is not added.
      nameOff = BE32(r + 8);
      nameLen = BE32(r + 12);
    } else if (std::memcmp(r, "cmap", 4) == 0) {
      cmap = true;
    } else if (std::memcmp(r, "glyf", 4) == 0) {
      glyf = true;
    } else if (std::memcmp(r, "CFF ", 4) == 0) {
      cff = true;
    }
  }
  // A face needs a character map and one kind of outline; one holding only bitmaps is not usable.
  info.usable = cmap && (glyf || cff);
  if (!haveName || nameLen < kMinNameTable || nameLen > kMaxNameTable ||
      uint64_t(nameOff) + nameLen > size)
    return info;
  std::vector<unsigned char> table(nameLen);
  if (!ReadAt(f, nameOff, table.data(), nameLen)) return info;
  const uint32_t count = BE16(&table[2]);
  const uint32_t storage = BE16(&table[4]);
  if (nameLen < 12ull * count + 6) return info;

  std::string slot[26];
  // Rank of the text held in each slot; -1 lies below every rank given out, so the first valid
  // record fills its slot.
  int prio[26];
  std::fill(prio, prio + 26, -1);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* r = &table[6 + 12 * i];
    const uint32_t platform = BE16(r), encoding = BE16(r + 2), language = BE16(r + 4);
    const uint32_t id = BE16(r + 6), len = BE16(r + 8), off = BE16(r + 10);
    // id indexes the 26 slots, and the string must lie inside the table; the sum is taken in 64
    // bits.
    if (id > 25 || len == 0 || uint64_t(storage) + off + len > nameLen) continue;
    const unsigned char* s = &table[storage + off];
    int p = -1;
    std::string text;
    if (platform == 0) {
      p = 15;
      text = DecodeUtf16BE(s, len);
    } else if (platform == 3 && (encoding == 1 || encoding == 10)) {
      // The low byte is the primary language, 0x09 for English: US English (0x0409) ranks 30,
      // British (0x0809) 20, other languages 10. Unicode-platform names at 15 and Macintosh
      // English at 12 fall between the last two.
      p = language == 0x0409 ? 30 : ((language & 0xff) == 0x09 ? 20 : 10);
      text = DecodeUtf16BE(s, len);
    } else if (platform == 1 && encoding == 0) {
      p = language == 0 ? 12 : 2;
      text = DecodeMacRoman(s, len);
    } else {
      continue;
    }
    text = Trim(std::move(text));
    // The strict comparison keeps the first of equally ranked records, and a blank name never
    // displaces a real one.
    if (!text.empty() && p > prio[id]) {
      prio[id] = p;
      slot[id] = std::move(text);
    }
  }
  // Names 16 and 17 are the typographic family and style. Names 1 and 2 are the fallback, as they
  // follow the older scheme of at most four styles per family.
  info.family = !slot[16].empty() ? slot[16] : slot[1];
  info.style = !slot[17].empty() ? slot[17] : slot[2];
  // A full name shorter than the family is not used: family "Foo Sans", style "Bold" and full name
  // "Foo" give "Foo Sans Bold".
  if (!slot[4].empty() && slot[4].size() >= info.family.size()) {
    info.fullName = slot[4];
  } else {
    info.fullName = info.family;
    if (!info.style.empty() && info.style != "Regular") info.fullName += " " + info.style;
  }
  return info;
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z and stay as they are.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct Rec {
  std::string fullName, family, style, path;
  int32_t faceIndex = 0;
  std::string key;  // lowered full name
};

}  // namespace

// Does not check cp: surrogates must be replaced beforehand, as DecodeUtf16BE does. 0xE9 becomes
// C3 A9.
void PutU8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(char(cp));
  } else if (cp < 0x800) {
    s.push_back(char(0xC0 | (cp >> 6)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp <= 0xFFFF) {
    s.push_back(char(0xE0 | (cp >> 12)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(char(0xF0 | ((cp >> 18) & 0x07)));
    s.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::vector<DirEntry> ListDirectory(const std::string& folder) {
  std::vector<DirEntry> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (const dirent* e = readdir(d)) {
    // Besides hidden files this drops "." and "..", which would send the recursive search round in
    // circles.
    if (e->d_name[0] == '.') continue;
    struct stat st;
    // stat follows symbolic links, so a linked font or folder counts as its target and a dangling
    // link is skipped.
    if (stat(JoinPath(folder, e->d_name).c_str(), &st) != 0) continue;
    // A FIFO, socket or device named like a font is no font (and opening one could block).
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    out.push_back({e->d_name, S_ISDIR(st.st_mode)});
    if (out.size() >= kMaxListing) break;
  }
  closedir(d);
  return out;
}

void CollectFontFiles(const std::string& folder, int depth, std::vector<std::string>& files) {
  // The total is tested only on entering a folder, so one begun at or below the limit is still
  // gone through and the list can end up longer.
  if (depth > kMaxDepth || files.size() > kMaxListing) return;
  for (const DirEntry& e : ListDirectory(folder)) {
    const std::string path = JoinPath(folder, e.name);
    if (e.isDir) {
      CollectFontFiles(path, depth + 1, files);
    } else {
      const std::string ext = FileExt(path);
      if (ext == "ttf" || ext == "otf" || ext == "ttc" || ext == "otc") files.push_back(path);
    }
  }
}

std::vector<FaceInfo> ReadFontFaces(FILE* f) {
  std::vector<FaceInfo> faces;
  if (fseeko(f, 0, SEEK_END) != 0) return faces;
  const off_t end = ftello(f);
  // Also catches the -1 that ftello returns on failure, before the cast to unsigned.
  if (end < 12) return faces;
  const uint64_t size = uint64_t(end);
  unsigned char head[12];
  if (!ReadAt(f, 0, head, 12)) return faces;
  std::vector<uint64_t> offsets;
  if (std::memcmp(head, "ttcf", 4) == 0) {
    // A collection starts with its tag, a version and the face count at byte 8; the 4-byte face
    // offsets follow from byte 12.
    const uint32_t count = BE32(head + 8);
    if (count < 1 || count > kMaxFaces) return faces;
    std::vector<unsigned char> raw(4 * size_t(count));
    if (!ReadAt(f, 12, raw.data(), raw.size())) return faces;
    for (uint32_t i = 0; i < count; ++i) offsets.push_back(BE32(&raw[4 * i]));
  } else {
    offsets.push_back(0);
  }
  // Unreadable faces keep their place, because ListFontsMode writes the position in this vector as
  // the face index.
  for (uint64_t off : offsets) faces.push_back(ReadFace(f, size, off));
  return faces;
}

int ListFontsMode(const std::string& outPath, const std::string& fontDir) {
  const std::vector<std::string> folders =
      fontDir.empty() ? FontDirs() : std::vector<std::string>{fontDir};
  std::string text = "DVKFONTS 1\n";
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    int64_t mtime = 0;
    if (!DirMTime(folder, mtime)) continue;
    text += "#" + folder + "\t" + std::to_string(mtime) + "\n";
    CollectFontFiles(folder, 0, files);
  }
  // Directory order is arbitrary; sorting makes the result repeatable and brings together equal
  // paths from overlapping folders, as unique needs.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  std::vector<Rec> recs;
  for (const std::string& path : files) {
    // A path holding a field or line separator would write a false line.
    if (path.find_first_of("\t\n\r") != std::string::npos) continue;
    FILE* f = OpenFileRead(path);
    if (!f) continue;
    const std::vector<FaceInfo> faces = ReadFontFaces(f);
    std::fclose(f);
    for (size_t i = 0; i < faces.size(); ++i) {
      const FaceInfo& fi = faces[i];
      // The family test comes first: with a family present, fullName is not empty either.
      if (fi.family.empty() || !fi.usable || fi.fullName[0] == '.' || fi.family == "LastResort")
        continue;
      recs.push_back({fi.fullName, fi.family, fi.style, path, int32_t(i), LowerAscii(fi.fullName)});
    }
  }
  // Being stable, the sort leaves equal names in path order, so the duplicate kept below is the
  // one whose path sorts first.
  std::stable_sort(recs.begin(), recs.end(),
                   [](const Rec& a, const Rec& b) { return a.key < b.key; });
  size_t written = 0;
  const std::string* prev = nullptr;
  for (const Rec& r : recs) {
    if (written >= kMaxLines) break;
    // Equal keys are neighbours after the sort, so comparing with the last written record is
    // enough: "FOO Bold" and "Foo Bold" give one line.
    if (prev && *prev == r.key) continue;
    text += r.fullName + "\t" + r.family + "\t" + r.style + "\t" + r.path + "\t" +
            std::to_string(r.faceIndex) + "\n";
    // Points into recs, which must not be changed while this loop runs.
    prev = &r.key;
    ++written;
  }
  if (!WriteFileAtomic(outPath, text.data(), text.size()))
    return Fail(kStatusCannotWrite, "cannot write the cache folder");
  return kStatusOk;
}

}  // namespace dvk
