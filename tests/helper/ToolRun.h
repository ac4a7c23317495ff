// Runs the built tvximport program and reads back what it wrote.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace dvk::test
