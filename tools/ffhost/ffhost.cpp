// ffhost: loads an FFGL plug-in and drives it headlessly as a video host
// would, for tests and for looking at its pictures. See HostOptions.h for the
// command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "tools/common/EglContext.h"
#include "tools/ffhost/HostOptions.h"
#include "tools/ffhost/HostRun.h"
#include "tools/ffhost/PluginLibrary.h"

namespace {

// Long enough for a worker thread the plug-in left behind to reach code that
// is no longer loaded.
constexpr useconds_t kAfterUnloadWait = 500 * 1000;

std::mutex gLogMutex;

void PrintLogLine(const char* line) {
  std::lock_guard<std::mutex> lock(gLogMutex);
  std::fprintf(stderr, "%s\n", line ? line : "");
  std::fflush(stderr);
}

// Tabs and line breaks would break the one-line-per-entry format.
std::string Field(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The shortest text that reads back as the same float: 0.45 stays "0.45",
// and large element values (font hashes) keep every digit.
std::string Number(float v) {
  char buf[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

const char* PluginTypeName(unsigned int type) {
  switch (type) {
    case FF_EFFECT: return "effect";
    case FF_SOURCE: return "source";
    case FF_MIXER: return "mixer";
    default: return "unknown";
  }
}

void PrintList(const dvk::PluginDesc& d) {
  std::printf("plugin\t%s\t%s\n", Field(d.id).c_str(), Field(d.name).c_str());
  std::printf("type\t%s\n", PluginTypeName(d.type));
  std::printf("api\t%u.%u\n", d.apiMajor, d.apiMinor);
  std::printf("version\t%u.%u\n", d.versionMajor, d.versionMinor);
  std::printf("description\t%s\n", Field(d.description).c_str());
  std::printf("about\t%s\n", Field(d.about).c_str());
  std::printf("inputs\t%u\t%u\n", d.minInputs, d.maxInputs);
  std::printf("time\t%s\n", d.timeSupported ? "yes" : "no");
  std::printf("parameters\t%zu\n", d.params.size());
  std::printf("# index\tname\ttype\tdefault\tgroup\tvisibility\telements\textensions\n");
  for (const dvk::ParamDesc& p : d.params) {
    std::string elements;
    for (size_t k = 0; k < p.elementNames.size(); ++k) {
      for (unsigned int s : p.separators)
        if (s == k) elements += (elements.empty() ? "" : "|") + std::string("---");
      elements += (elements.empty() ? "" : "|") + p.elementNames[k] + "=" + Number(p.elementValues[k]);
    }
    std::string extensions;
    for (const std::string& e : p.extensions) extensions += (extensions.empty() ? "" : ",") + e;
    const std::string def = dvk::IsTextType(p.type) ? p.defaultText : Number(p.defaultValue);
    std::printf("%u\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", p.index, Field(p.name).c_str(),
                dvk::TypeName(p.type).c_str(), Field(def).c_str(), Field(p.group).c_str(),
                p.visible ? "visible" : "hidden", Field(elements).c_str(),
                Field(extensions).c_str());
  }
}

// Makes Mesa report exactly the asked version, so a plug-in sees a context
// without OpenGL 4.1 the way it would on older hardware.
void LimitGlVersion(int major, int minor) {
  const std::string gl = std::to_string(major) + "." + std::to_string(minor);
  const int glsl = major >= 4 || (major == 3 && minor == 3) ? major * 100 + minor * 10
                                                           : 130 + 10 * minor;
  setenv("MESA_GL_VERSION_OVERRIDE", gl.c_str(), 1);
  setenv("MESA_GLSL_VERSION_OVERRIDE", std::to_string(glsl).c_str(), 1);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A host that loads and unloads plug-ins cannot be leak-checked: the
// plug-ins' process-lifetime singletons look lost once unloaded, and the leak
// tracer trips over the software GL driver's threads. Memory errors are still
// caught; leaks are checked by the in-process tests of each library.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  dvk::HostOptions o;
  std::string error;
  if (!dvk::ParseHostOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "ffhost: %s\n%s", error.c_str(), dvk::kHostUsage);
    return 2;
  }
  if (o.help) {
    std::fputs(dvk::kHostUsage, stdout);
    return 0;
  }
  if (o.glGiven) LimitGlVersion(o.glMajor, o.glMinor);

  dvk::PluginLibrary lib;
  if (!dvk::LoadPluginLibrary(o.plugin, lib, error)) {
    std::fprintf(stderr, "ffhost: %s\n", error.c_str());
    return 2;
  }
  if (lib.setLogCallback) lib.setLogCallback(PrintLogLine);

  dvk::PluginDesc desc;
  int status = 0;
  if (dvk::IsFail(dvk::CallPlugin(lib, FF_INITIALISE_V2, 0u))) {
    std::fprintf(stderr, "ffhost: INITIALISE_V2 failed\n");
    status = 2;
  } else if (!dvk::DescribePlugin(lib, nullptr, desc, error)) {
    std::fprintf(stderr, "ffhost: %s\n", error.c_str());
    status = 2;
  }

  dvk::EglContext ctx;
  dvk::RunTally tally;
  bool ran = false;
  if (status == 0 && o.list) {
    PrintList(desc);
  } else if (status == 0) {
    if (!dvk::CreateEglContext(ctx, o.width, o.height, error, o.glMajor, o.glMinor)) {
      std::fprintf(stderr, "ffhost: %s\n", error.c_str());
      status = 2;
    } else {
      tally = dvk::RunInstance(o, lib, desc, ctx);
      ran = true;
      if (tally.error) status = 2;
    }
  }

  // The host's order: instances are gone (RunInstance), then de-initialise, unload.
  dvk::CallPlugin(lib, FF_DEINITIALISE, 0u);
  // Everything printed so far must survive a sanitizer ending the process.
  std::fflush(stdout);
  dvk::UnloadPluginLibrary(lib);
  dvk::DestroyEglContext(ctx);
  usleep(kAfterUnloadWait);

  if (ran) {
    if (tally.framesFailed > 0) std::printf("%d frames failed\n", tally.framesFailed);
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    if ((tally.failed > 0 || tally.framesFailed > 0) && status == 0) status = 1;
  }
  return status;
}
