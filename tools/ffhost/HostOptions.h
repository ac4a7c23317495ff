// The command line of ffhost:
//   ffhost PLUGIN.so --list
//   ffhost PLUGIN.so [--size WxH] [--input PICTURE.png] [--set NAME=VALUE]...
//          [--at FRAME NAME=VALUE]... [--frames N] [--fps F] [--bpm B]
//          [--out OUT.png] [--every K] [--info] [--events] [--gl MAJOR.MINOR]
//          [--realtime] [--info-changes] [--until-info TEXT [--until-times N] [--until-extra K]]
#pragma once
#include <string>
#include <vector>

namespace dvk {

struct ParamSetting {
  int frame = 0;  // applied before this frame (1-based); 0: right after instantiation
  std::string name;  // parameter name or decimal index
  std::string value;
};

struct HostOptions {
  std::string plugin;
  bool help = false;  // print the usage and stop
  bool list = false;
  int width = 640, height = 360;
  std::string input;
  std::vector<ParamSetting> settings;  // in command-line order
  int frames = 1;
  double fps = 60;
  double bpm = 120;
  std::string out;
  int every = 0;  // 0: only the last frame is written
  bool info = false;
  bool events = false;  // print the parameter events of every frame
  bool realtime = false;     // frames start at their time in wall-clock time
  bool infoChanges = false;  // print the Info text whenever it changes
  std::string untilInfo;     // stop once Info changed to a text starting with this...
  int untilTimes = 1;        // ...this many times
  int untilExtra = 0;        // frames played after that
  int glMajor = 4, glMinor = 1;
  bool glGiven = false;  // --gl: report exactly this version (Mesa override)
};

// False with a reason for anything it cannot read. --help stops the reading.
bool ParseHostOptions(int argc, const char* const* argv, HostOptions& out, std::string& error);

extern const char kHostUsage[];

// The file a frame goes to with --every: OUT.png -> OUT_0007.png.
std::string FramePath(const std::string& out, int frame);

}  // namespace dvk
