// One run of a plug-in instance as a host drives it: instantiate, push the
// settings, process the frames with time and beat, check the GL state after
// every call, write the pictures, de-instantiate.
#pragma once
#include "tools/common/EglContext.h"
#include "tools/ffhost/HostOptions.h"
#include "tools/ffhost/PluginLibrary.h"

namespace dvk {

struct RunTally {
  int passed = 0;        // state checks
  int failed = 0;
  int framesFailed = 0;  // ProcessOpenGL calls that returned failure
  bool error = false;    // the run could not be done (message printed)
};

// Needs the context current. Prints per-frame problems to standard output.
RunTally RunInstance(const HostOptions& options, const PluginLibrary& lib,
                     const PluginDesc& desc, const EglContext& ctx);

}  // namespace dvk
