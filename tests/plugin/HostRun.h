// Running the plug-ins in the test host and reading what Info showed.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace dvk::test {

inline const std::string& HostPath() {
  static const std::string path = std::string(DVK_BINARY_DIR) + "/bin/ffhost";
  return path;
}

inline std::string PluginPath(bool sourceEdition) {
  return std::string(DVK_BINARY_DIR) + "/plugins/" +
         (sourceEdition ? "TarvexOlvane.so" : "DravikOlvane.so");
}

// The Info texts in what a host run with --info-changes printed, in order.
inline std::vector<std::string> InfoTraceOf(const std::string& output) {
  std::vector<std::string> trace;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const size_t at = line.find(": Info: ");
    if (line.rfind("frame ", 0) == 0 && at != std::string::npos) trace.push_back(line.substr(at + 8));
  }
  return trace;
}

// Runs a host command line made with --info-changes and returns the Info
// texts it printed, in order.
inline std::vector<std::string> RunInfoTrace(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0) output.append(buf, n);
  pclose(pipe);
  return InfoTraceOf(output);
}

// Runs argv (the program first) as a host that ignores SIGCHLD would start
// it: that setting passes on across exec, and the kernel then takes the exit
// status of every child the program starts. No shell comes in between, as a
// shell would set SIGCHLD back. HOME is home; standard error is dropped.
// Returns what the program printed on standard output.
inline std::string RunIgnoringSigchld(const std::vector<std::string>& argv,
                                      const std::string& home) {
  std::vector<std::string> env = {"HOME=" + home};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return "";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (dup2(out[1], 1) < 0 || null < 0 || dup2(null, 2) < 0) _exit(127);
    close(out[0]);
    close(out[1]);
    signal(SIGCHLD, SIG_IGN);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string output;
  if (pid > 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) output.append(buf, size_t(n));
    waitpid(pid, nullptr, 0);
  }
  close(out[0]);
  return output;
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
