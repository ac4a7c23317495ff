/*
 * Formats messages in stack buffers for one atomically held sink, loaded once per call so that a
 * concurrent change cannot null it between test and use.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace dvk {

namespace {
std::atomic<LogSink> gLogSink{nullptr};
}

void SetLogSink(LogSink sink) { gLogSink.store(sink); }

void LogMsg(const char* format, ...) {
  LogSink sink = gLogSink.load();
  if (!sink) return;
  char msg[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(msg, sizeof msg, format, ap);
  va_end(ap);
  char line[1024 + 32];
  std::snprintf(line, sizeof line, "[Olvane Dravik] %s", msg);
  sink(line);
}

}  // namespace dvk
