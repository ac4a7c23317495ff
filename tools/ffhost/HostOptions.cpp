/*
 * Reads the command line in one pass from left to right, then checks what only the complete line
 * can show: a missing plug-in, or --every without --out. The small parsers accept a value only if
 * the whole text is used and in range; the loop turns their false into the message in error.
 * Settings pile up in order, while any other repeated option overwrites its earlier value.
 * FramePath stands apart from the parsing and serves the run loop when it names numbered pictures.
 */
#include "tools/ffhost/HostOptions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dvk {

// The defaults quoted in this text are the initial values in HostOptions and the limits are those
// checked below, so a change there has to be repeated here.
const char kHostUsage[] =
    "usage: ffhost PLUGIN.so --list\n"
    "       ffhost PLUGIN.so [--size WxH] [--input PICTURE.png] [--set NAME=VALUE]...\n"
    "              [--at FRAME NAME=VALUE]... [--frames N] [--fps F] [--bpm B]\n"
    "              [--out OUT.png] [--every K] [--info] [--events] [--gl MAJOR.MINOR]\n"
    "              [--realtime] [--info-changes]\n"
    "              [--until-info TEXT [--until-times N] [--until-extra K]]\n"
    "Runs an FFGL plug-in headlessly. NAME is a parameter name or index; text and file\n"
    "parameters take VALUE as text, option parameters a number or an element name, the\n"
    "others a number. Defaults: 640x360, 1 frame, 60 fps, 120 bpm, an OpenGL 4.1 context;\n"
    "an effect without --input gets an opaque frame-sized gradient (red across, green down).\n"
    "Frames count from 1; --at values are sent before their frame, --set values before the\n"
    "first. --every K also writes frames K, 2K, ... as OUT_NNNN.png. Log lines of the plug-in\n"
    "go to standard error. The host's GL state is checked after every call; the last line\n"
    "is \"N passed, N failed\". --realtime paces the frames at the frame rate, as a host plays\n"
    "them, so background work of the plug-in keeps up; --info-changes prints\n"
    "\"frame N: Info: TEXT\" whenever the Info text changes. --until-info ends the run after\n"
    "the frame in which Info has changed to a text starting with TEXT for the N-th time\n"
    "(default 1), and K more frames (default 0); --frames stays the limit.\n"
    "Exit status: 0, 1 when a check or a frame failed, 2 on an error.\n";

namespace {

// The end pointer must reach the NUL, so "12x" fails. Empty text needs its own test because strtol
// stops at the NUL there too. A number too big for long comes back as the largest long, which lies
// above every hi used here and fails the range test. out keeps its old value on failure.
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// strtod also reads "nan" and "inf". NaN would slip through both range comparisons, as they are
// false for it, hence the isfinite test.
bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Splits at the first '=', so the value may be empty or hold more of them: "Text=a=b" gives the
// name "Text" and the value "a=b". An empty name is refused.
bool ParseSetting(const std::string& s, int frame, ParamSetting& out) {
  const size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  out.frame = frame;
  out.name = s.substr(0, eq);
  out.value = s.substr(eq + 1);
  return true;
}

}  // namespace

bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error) {
  out = HostOptions{};
  // Drops the program name; argc must be at least 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  // Steps i onto the value, and the loop's own increment then moves past it. The value is taken
  // whatever it looks like, so "--bpm -5" fails in ParseNumber and not as an unknown option.
  auto next = [&](const std::string& opt, std::string& value) {
    if (i + 1 >= args.size()) {
      error = opt + " needs a value";
      return false;
    }
    value = args[++i];
    return true;
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--help" || a == "-h") {
      // Returns before the plug-in check, so --help works alone.
      out.help = true;
      return true;
    } else if (a == "--list") {
      out.list = true;
    } else if (a == "--info") {
      out.info = true;
    } else if (a == "--events") {
      out.events = true;
    } else if (a == "--realtime") {
      out.realtime = true;
    } else if (a == "--info-changes") {
      out.infoChanges = true;
    } else if (a == "--until-info") {
      if (!next(a, out.untilInfo)) return false;
    } else if (a == "--until-extra") {
      if (!next(a, v)) return false;
      if (!ParseInt(v, 0, 1000000, out.untilExtra)) {
        error = "--until-extra wants a count";
        return false;
      }
    } else if (a == "--until-times") {
      if (!next(a, v)) return false;
      if (!ParseInt(v, 1, 1000000, out.untilTimes)) {
        error = "--until-times wants a count";
        return false;
      }
    } else if (a == "--size") {
      if (!next(a, v)) return false;
      const size_t x = v.find('x');
      // For "640x360" x is 3, leaving "640" and "360". "640x" fails because ParseInt refuses the
      // empty rest.
      if (x == std::string::npos || !ParseInt(v.substr(0, x), 1, 8192, out.width) ||
          !ParseInt(v.substr(x + 1), 1, 8192, out.height)) {
        error = "--size wants WxH, each 1 to 8192";
        return false;
      }
    } else if (a == "--input") {
      if (!next(a, out.input)) return false;
    } else if (a == "--set") {
      ParamSetting s;
      if (!next(a, v)) return false;
      if (!ParseSetting(v, 0, s)) {
        error = "--set wants NAME=VALUE";
        return false;
      }
      out.settings.push_back(s);
    } else if (a == "--at") {
      std::string frame;
      int f = 0;
      ParamSetting s;
      if (!next(a, frame) || !next(a, v)) {
        error = "--at wants FRAME NAME=VALUE";
        return false;
      }
      // FRAME starts at 1 because frame 0 marks the --set values.
      if (!ParseInt(frame, 1, 1 << 30, f) || !ParseSetting(v, f, s)) {
        error = "--at wants FRAME NAME=VALUE with FRAME from 1";
        return false;
      }
      out.settings.push_back(s);
    } else if (a == "--frames") {
      // 0 is allowed: the plug-in is then instantiated and de-instantiated without a frame.
      if (!next(a, v) || !ParseInt(v, 0, 1 << 30, out.frames)) {
        error = "--frames wants a count";
        return false;
      }
    } else if (a == "--fps") {
      if (!next(a, v) || !ParseNumber(v, 1e-3, 1e6, out.fps)) {
        error = "--fps wants a positive number";
        return false;
      }
    } else if (a == "--bpm") {
      if (!next(a, v) || !ParseNumber(v, 0, 1e6, out.bpm)) {
        error = "--bpm wants a number of 0 or more";
        return false;
      }
    } else if (a == "--out") {
      if (!next(a, out.out)) return false;
    } else if (a == "--every") {
      if (!next(a, v) || !ParseInt(v, 1, 1 << 30, out.every)) {
        error = "--every wants a count from 1";
        return false;
      }
    } else if (a == "--gl") {
      // A missing value is treated like one without a dot, so both end in the same message.
      const size_t dot = next(a, v) ? v.find('.') : std::string::npos;
      if (dot == std::string::npos || !ParseInt(v.substr(0, dot), 3, 4, out.glMajor) ||
          !ParseInt(v.substr(dot + 1), 0, 6, out.glMinor)) {
        error = "--gl wants MAJOR.MINOR, 3.0 to 4.6";
        return false;
      }
      // Tells an explicit "--gl 4.1" from the same default; only the explicit one makes main
      // override the reported version.
      out.glGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (out.plugin.empty()) {
      out.plugin = a;
    } else {
      error = "more than one plug-in given: " + a;
      return false;
    }
  }
  if (out.plugin.empty()) {
    error = "no plug-in given";
    return false;
  }
  // Tested after the loop because --out may follow --every.
  if (out.every > 0 && out.out.empty()) {
    error = "--every needs --out";
    return false;
  }
  return true;
}

// The number goes before the extension. A dot ahead of the last slash belongs to a folder, so
// "run.1/pic" with frame 7 becomes "run.1/pic_0007".
std::string FramePath(const std::string& out, int frame) {
  const size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  // Four digits are a minimum: frame 12345 gives "_12345". The longest int still fits the buffer.
  char num[16];
  std::snprintf(num, sizeof num, "_%04d", frame);
  return out.substr(0, dot) + num + out.substr(dot);
}

}  // namespace dvk
