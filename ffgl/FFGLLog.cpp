/*
 * Keeps the host's log callback in an atomic; LogToHost loads it once, so test and call use the
 * same pointer.
 */
#include "ffgl/FFGLLog.h"

#include <atomic>

#include "core/Log.h"

namespace {
std::atomic<PFNLog> gHostLog{nullptr};
}

namespace FFGLLog {

void LogToHost(const char* line) {
  PFNLog log = gHostLog.load();
  if (log && line) log(line);
}

}  // namespace FFGLLog

namespace dvk {

void SetHostLogCallback(PFNLog callback) {
  gHostLog.store(callback);
  SetLogSink(callback ? &FFGLLog::LogToHost : nullptr);
}

}  // namespace dvk
