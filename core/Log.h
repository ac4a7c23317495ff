// The plug-in's log line. Core holds only a sink; the host-interface layer
// points it at the host's log callback. Without a sink nothing is logged.
#pragma once

namespace dvk {

using LogSink = void (*)(const char* line);

// Sets the function that receives every finished log line (null: none).
void SetLogSink(LogSink sink);

// Formats printf-style into 1024 bytes (longer text is cut), puts
// "[Olvane Dravik] " in front and hands the line, without a line break, to the sink.
void LogMsg(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace dvk
