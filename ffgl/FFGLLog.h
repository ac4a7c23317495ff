// Log lines from the plug-in to the host. The host hands over its log
// function through the exported SetLogCallback; until it does (or when it
// hands over null) lines are dropped.
#pragma once
#include "ffgl/FFGLTypes.h"

namespace FFGLLog {

// Passes one line, without a line break, to the host's log callback, if any.
void LogToHost(const char* line);

}  // namespace FFGLLog

namespace dvk {

// Stores the host's log callback and points the core's log sink at it, so
// LogMsg lines reach the host too. Null turns both off.
void SetHostLogCallback(PFNLog callback);

}  // namespace dvk
