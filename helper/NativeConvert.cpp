#include "helper/NativeConvert.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/Process.h"
#include "helper/MemCap.h"
#include "helper/NativeScripts.h"

namespace dvk {

namespace {

#ifdef __APPLE__
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}
#endif

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void AddEnv(std::vector<std::string>& out, const char* name) {
  const char* v = std::getenv(name);
  if (v && *v) out.emplace_back(v);
}

// The path from the root, so that it stays valid in another working folder
// (and never begins with '-', which would read as an option).
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "./" + path;
  return JoinPath(buf, path);
}

// Runs the application with the cache folder as its working folder: Blender
// loads every library in a "plugins" folder below its working folder, and the
// host's working folder may hold anything (even our own plug-ins). The helper
// is single-threaded, so changing its folder for the run is safe.
int RunInCacheFolder(const std::string& program, const std::vector<std::string>& args) {
  const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool moved = chdir(CacheDir().c_str()) == 0;
  // Its own process group, so a time-out also ends what the application
  // started; bound to us, so it ends when the plug-in kills this helper.
  // The application has its own memory needs: it runs without our bound.
  LiftAddressSpaceBound();
  const int code = RunProcess(program, args, kConvertTimeoutSeconds, nullptr, true, true);
  BoundAddressSpace();
  if (home >= 0) {
    // Not getting back harms nothing: every path used afterwards is absolute.
    if (moved && fchdir(home) != 0) moved = false;
    close(home);
  }
  return code;
}

bool WriteScript(const std::string& path, const char* text) {
  return WriteFileAtomic(path, text, std::strlen(text));
}

}  // namespace

std::string TempPath(const std::string& name) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "tvx_%d_%s", int(getpid()), name.c_str());
  return JoinPath(CacheDir(), buf);
}

std::vector<std::string> ListDir(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end(), std::greater<std::string>());
  return names;
}

void RemoveConverted(const std::string& path) {
  if (path.empty()) return;
  RemoveFile(path);
  if (path.size() > 4 && EndsWith(path, ".obj"))
    RemoveFile(path.substr(0, path.size() - 4) + ".mtl");
}

std::vector<std::string> C4dCandidates() {
  std::vector<std::string> out;
  AddEnv(out, "C4DPY_PATH");
#ifdef __APPLE__
  for (const std::string& name : ListDir("/Applications"))
    if (StartsWith(name, "Maxon Cinema 4D") || StartsWith(name, "MAXON"))
      out.push_back("/Applications/" + name + "/c4dpy.app/Contents/MacOS/c4dpy");
#endif
  return out;
}

std::vector<std::string> BlenderCandidates() {
  std::vector<std::string> out;
  AddEnv(out, "BLENDER_PATH");
#ifdef __APPLE__
  for (const std::string& folder : {std::string("/Applications"), HomeDir() + "/Applications"})
    for (const std::string& name : ListDir(folder))
      if (StartsWith(name, "Blender") && name.size() > 4 && EndsWith(name, ".app"))
        out.push_back(folder + "/" + name + "/Contents/MacOS/Blender");
#else
  for (const char* p : {"/usr/bin/blender", "/usr/local/bin/blender", "/snap/bin/blender"})
    out.emplace_back(p);
#endif
  return out;
}

std::string FirstExisting(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (FileExists(c)) return c;
  return std::string();
}

bool ConvertC4d(const std::string& input, std::string& converted, std::string& error) {
  const std::string c4dpy = FirstExisting(C4dCandidates());
  if (c4dpy.empty()) {
    error = "Cinema 4D file: export it from Cinema 4D as FBX or glTF (File > Export) and load "
            "that file - or install Cinema 4D on this computer";
    return false;
  }
  const std::string script = AbsolutePath(TempPath("c4d.py"));
  converted = AbsolutePath(TempPath("c4d.fbx"));
  if (!WriteScript(script, kC4dScript)) {
    error = "cannot write the cache folder";
    return false;
  }
  RemoveFile(converted);  // a stale file must not pass for a result
  const int code = RunInCacheFolder(AbsolutePath(c4dpy), {script, AbsolutePath(input), converted});
  RemoveFile(script);
  if (FileExists(converted)) return true;
  error = "Cinema 4D could not convert this file (code " + std::to_string(code) +
          "; c4dpy may need a one-time sign-in). Export it from Cinema 4D as FBX (File > Export)";
  return false;
}

bool ConvertBlend(const std::string& input, std::string& converted, std::string& error) {
  const std::string blender = FirstExisting(BlenderCandidates());
  if (blender.empty()) {
    error = "Blender file: install Blender (free) on this computer so it can be converted, or "
            "export the model from Blender as .glb / .fbx (File > Export)";
    return false;
  }
  const std::string script = AbsolutePath(TempPath("blend.py"));
  const std::string glb = AbsolutePath(TempPath("blend.glb")),
                    fbx = AbsolutePath(TempPath("blend.fbx")),
                    obj = AbsolutePath(TempPath("blend.obj"));
  converted = glb;
  if (!WriteScript(script, kBlendScript)) {
    error = "cannot write the cache folder";
    return false;
  }
  const std::string exchange[] = {glb, fbx, obj, AbsolutePath(TempPath("blend.mtl"))};
  for (const std::string& stale : exchange) RemoveFile(stale);
  const int code = RunInCacheFolder(AbsolutePath(blender),
                                    {"--background", "--factory-startup", AbsolutePath(input),
                                     "--python-exit-code", "3", "--python", script, "--", glb, fbx,
                                     obj});
  RemoveFile(script);
  for (const std::string& result : {glb, fbx, obj})
    if (FileExists(result)) {
      converted = result;
      return true;
    }
  for (const std::string& partial : exchange) RemoveFile(partial);
  error = "Blender could not export this file (code " + std::to_string(code) +
          "). Export it from Blender as .glb / .fbx (File > Export)";
  return false;
}

}  // namespace dvk
