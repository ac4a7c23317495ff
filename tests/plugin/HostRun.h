// Running the plug-ins in the test host and reading what Info showed.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace dvk::test {

inline const std::string& HostPath() {
  static const std::string path = std::string(DVK_BINARY_DIR) + "/bin/ffhost";
  return path;
}

inline std::string PluginPath(bool sourceEdition) {
  return std::string(DVK_BINARY_DIR) + "/plugins/" +
         (sourceEdition ? "TarvexOlvane.so" : "DravikOlvane.so");
}

// Runs a host command line made with --info-changes and returns the Info
// texts it printed, in order.
inline std::vector<std::string> RunInfoTrace(const std::string& command) {
  std::vector<std::string> trace;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return trace;
  char buf[4096];
  while (std::fgets(buf, sizeof(buf), pipe)) {
    std::string line = buf;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const size_t at = line.find(": Info: ");
    if (line.rfind("frame ", 0) == 0 && at != std::string::npos) trace.push_back(line.substr(at + 8));
  }
  pclose(pipe);
  return trace;
}

// "Ready - " and a count with a comma before every group of three digits.
inline bool IsReady(const std::string& info) {
  const std::string head = "Ready - ", tail = " triangles";
  if (info.size() <= head.size() + tail.size() || info.rfind(head, 0) != 0 ||
      info.compare(info.size() - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  const std::string count = info.substr(head.size(), info.size() - head.size() - tail.size());
  if (count[0] == '0') return false;
  for (size_t i = 0; i < count.size(); ++i) {
    const bool commaPlace = (count.size() - i) % 4 == 0;
    if (commaPlace ? count[i] != ',' : !std::isdigit(static_cast<unsigned char>(count[i]))) {
      return false;
    }
  }
  return true;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

}  // namespace dvk::test
