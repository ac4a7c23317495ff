// Runs the built tvximport program and reads back what it wrote.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace dvk::test {

inline const std::string& ToolPath() {
  static const std::string path = std::string(DVK_BINARY_DIR) + "/plugins/tvximport";
  return path;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool with env (shell assignments such as "BLENDER_PATH=/x", or
// empty) before it; returns its exit status and puts its standard error in err.
inline int RunTool(const std::vector<std::string>& args, std::string* err = nullptr,
                   const std::string& env = "") {
  std::string cmd = env.empty() ? "" : "env " + env + " ";
  cmd += ShellQuote(ToolPath());
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  cmd += " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string text;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int st = pclose(p);
  if (err) *err = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A new temporary folder named after name, filled by the committed generator
// script (a source path run with /usr/bin/python3 and the folder); "" when
// the generator fails.
inline std::string GeneratedDir(const char* script, const std::string& name) {
  const std::string dir = MakeTempDir(name);
  const std::string cmd =
      "/usr/bin/python3 " + ShellQuote(SourcePath(script)) + " " + ShellQuote(dir);
  return std::system(cmd.c_str()) == 0 ? dir : std::string();
}

// How one run of the tool ended.
struct ToolEnd {
  bool exited = false;  // false: it died of a signal (or could not be run)
  int status = -1;      // exit status, or the signal's number
  double seconds = 0;
  long peakKb = 0;
};

// Runs the tool with args, standard output and error to /dev/null.
inline ToolEnd RunToolEnd(const std::vector<std::string>& args) {
  ToolEnd end;
  std::vector<char*> argv{const_cast<char*>("tvximport")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    execv(ToolPath().c_str(), argv.data());
    _exit(127);
  }
  int st = 0;
  struct rusage usage = {};
  if (pid <= 0 || wait4(pid, &st, 0, &usage) != pid) return end;
  end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  end.exited = WIFEXITED(st);
  end.status = end.exited ? WEXITSTATUS(st) : WIFSIGNALED(st) ? WTERMSIG(st) : -1;
  end.peakKb = usage.ru_maxrss;
  return end;
}

}  // namespace dvk::test
