/*
 * Decodes a Radiance RGBE picture held in memory into half-float RGBA, bottom row first.
 * DecodeRadiance reads the signature, the header lines, the resolution line and then the rows,
 * with one position handed by reference through the helpers. Each row is unpacked into a byte
 * buffer, run-length coded or plain, and converted by RgbeToHalf. Lengths are checked against the
 * remaining data before bytes are read, and a failure leaves an empty picture and a reason.
 */
#include "render/HdrDecode.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Hash.h"

namespace dvk {

namespace {

constexpr size_t kMaxLineChars = 200;
constexpr int kMaxHeaderLines = 64;

// Reads one line ending at a line feed, kept to its first kMaxLineChars
// characters. False at the end of the data (no line feed left).
bool NextLine(const uint8_t* data, size_t size, size_t& pos, std::string& line) {
  const void* lf = pos < size ? std::memchr(data + pos, '\n', size - pos) : nullptr;
  if (!lf) return false;
  const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(lf) - data);
  const size_t n = end - pos < kMaxLineChars ? end - pos : kMaxLineChars;
  line.assign(reinterpret_cast<const char*>(data + pos), n);
  // Moves past the whole line even when only its start was kept: of 300 characters, 200 are stored
  // and the next call begins after the line feed.
  pos = end + 1;
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Like scanf's "%d": leading white space, an optional sign, digits; but a value
// outside the int range fails instead of being undefined.
bool ScanInt(const char*& p, const char* end, int& value) {
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // from_chars takes '-' but not '+'.
  if (p < end && *p == '+' && !(p + 1 < end && std::isdigit(static_cast<unsigned char>(p[1])))) return false;
  // The test above has seen a digit behind the plus, so "+-5" can't pass as -5.
  if (p < end && *p == '+') ++p;
  const auto r = std::from_chars(p, end, value);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

// Like scanf's literal text: white space matches any run of white space, itself included.
bool ScanText(const char*& p, const char* end, const char* text) {
  for (; *text; ++text) {
    if (std::isspace(static_cast<unsigned char>(*text))) {
      while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    } else {
      if (p >= end || *p != *text) return false;
      ++p;
    }
  }
  return true;
}

// Decodes one new-style run-length row: the four components one after another.
bool DecodeRleRow(const uint8_t* data, size_t size, size_t& pos, int width, uint8_t* rgbe) {
  // Each component fills every fourth byte of rgbe, so the separate runs end up interleaved per
  // pixel.
  for (int c = 0; c < 4; ++c) {
    int x = 0;
    while (x < width) {
      if (pos >= size) return false;
      const int code = data[pos++];
      // Codes above 128 repeat one byte, lower ones copy literals: 131 writes the next byte 3
      // times, 3 copies the next 3 bytes. 128 itself is a literal run of 128.
      if (code > 128) {
        const int count = code - 128;
        // A run may not cross the end of the row; otherwise it would write past the buffer.
        if (count > width - x || pos >= size) return false;
        const uint8_t v = data[pos++];
        for (int i = 0; i < count; ++i) rgbe[(x + i) * 4 + c] = v;
        x += count;
      } else {
        // A zero code is refused because it would leave x where it is.
        if (code == 0 || code > width - x || size - pos < static_cast<size_t>(code)) return false;
        for (int i = 0; i < code; ++i) rgbe[(x + i) * 4 + c] = data[pos + i];
        pos += code;
        x += code;
      }
    }
  }
  return true;
}

void RgbeToHalf(const uint8_t* rgbe, int width, uint16_t* out) {
  const uint16_t one = FloatToHalf(1.0f);
  for (int x = 0; x < width; ++x, rgbe += 4, out += 4) {
    // A zero exponent byte means black, whatever the other three bytes hold.
    if (rgbe[3] == 0) {
      out[0] = out[1] = out[2] = 0;
    } else {
      // 136 is the exponent bias of 128 plus 8 for the mantissa's bits. A byte of 128 with
      // exponent 129 gives 128.5 * 2^-7, about 1.004; the added half takes the middle of the
      // mantissa step.
      const int exp = static_cast<int>(rgbe[3]) - 136;
      for (int c = 0; c < 3; ++c) {
        const float v = std::ldexp(static_cast<float>(rgbe[c]) + 0.5f, exp);
        out[c] = FloatToHalf(v < kHdrMaxValue ? v : kHdrMaxValue);
      }
    }
    out[3] = one;
  }
}

// Drops whatever was decoded so far and returns false, so that callers can return its result
// directly.
bool Fail(HdrImage& out, std::string& error, const char* reason) {
  out = HdrImage();
  error = reason;
  return false;
}

}  // namespace

// Accepts only the "-Y height +X width" order: "-Y 256 +X 512" gives width 512 and height 256.
// Both outputs stay untouched on failure, text after the width is ignored, and the sign and range
// of the values are left to the caller.
bool ParseRadianceResolution(const std::string& line, int& width, int& height) {
  const char* p = line.data();
  const char* end = p + line.size();
  int h = 0, w = 0;
  if (!ScanText(p, end, "-Y") || !ScanInt(p, end, h)) return false;
  if (!ScanText(p, end, " +X") || !ScanInt(p, end, w)) return false;
  width = w;
  height = h;
  return true;
}

bool DecodeRadiance(const uint8_t* data, size_t size, const std::atomic<bool>* cancel,
                    HdrImage& out, std::string& error) {
  out = HdrImage();
  error.clear();
  size_t pos = 0;
  std::string line;
  if (!NextLine(data, size, pos, line) ||
      !(StartsWith(line, "#?RADIANCE") || StartsWith(line, "#?RGBE")))
    return Fail(out, error, "not a radiance picture");
  bool ended = false;
  for (int i = 0; i < kMaxHeaderLines && !ended; ++i) {
    if (!NextLine(data, size, pos, line)) return Fail(out, error, "truncated header");
    // An empty line ends the header and must come within kMaxHeaderLines lines after the
    // signature. A header without a FORMAT line is accepted.
    if (line.empty()) {
      ended = true;
    } else if (StartsWith(line, "FORMAT=") && line != "FORMAT=32-bit_rle_rgbe") {
      return Fail(out, error, "unsupported pixel format");
    }
  }
  if (!ended) return Fail(out, error, "header too long");

  int width = 0, height = 0;
  if (!NextLine(data, size, pos, line) || !ParseRadianceResolution(line, width, height))
    return Fail(out, error, "unsupported resolution line");
  // Checked before the sizes are multiplied and used for allocation, which also stops negative
  // values.
  if (width < kHdrMinWidth || width > kHdrMaxWidth || height < kHdrMinHeight || height > kHdrMaxHeight)
    return Fail(out, error, "picture size out of range");
  // A row takes at least 4 bytes in either coding, so a file that is far too short fails before
  // the pixel buffer is allocated.
  if (size - pos < static_cast<size_t>(height) * 4) return Fail(out, error, "truncated data");

  std::vector<uint16_t> pixels(static_cast<size_t>(width) * height * 4);
  std::vector<uint8_t> rgbe(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    if (cancel && cancel->load()) return Fail(out, error, "cancelled");
    if (size - pos < 4) return Fail(out, error, "truncated data");
    const uint8_t* p = data + pos;
    // A run-length row opens with 2, 2 and the width as a big-endian pair, 2 2 4 0 for 1024; other
    // rows are read as plain pixels of 4 bytes.
    const bool rle = p[0] == 2 && p[1] == 2 && ((p[2] << 8) | p[3]) == width;
    if (rle) {
      pos += 4;
      if (!DecodeRleRow(data, size, pos, width, rgbe.data()))
        return Fail(out, error, "damaged run-length row");
    } else {
      if (size - pos < rgbe.size()) return Fail(out, error, "truncated data");
      std::memcpy(rgbe.data(), p, rgbe.size());
      pos += rgbe.size();
    }
    // The file's first row is the top of the picture; textures start at the bottom.
    RgbeToHalf(rgbe.data(), width, pixels.data() + static_cast<size_t>(height - 1 - y) * width * 4);
  }
  out.width = width;
  out.height = height;
  // Handed over only after the last row, so out never holds a partly decoded picture.
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace dvk
