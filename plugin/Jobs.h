// What every background job shares: finishing its slot exactly once, and the
// import helper runs around it (finding the helper, temporary names, reasons
// of a failed run). Also the texts the host thread builds from a result.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Pool.h"
#include "plugin/JobSlot.h"

namespace dvk {

// Time-outs of one helper run, in seconds.
constexpr double kTextHelperSeconds = 30;
constexpr double kFileHelperSeconds = 300;
constexpr double kLogoHelperSeconds = 120;

// Fixed failure texts of the helper runs.
extern const char* const kHelperMissingText;  // "the import helper is missing - ..."
extern const char* const kHelperNoStartText;  // "the import helper could not start - ..."

// Fills the slot with a result (mesh) or a failure (null mesh and error) and
// marks it done. Only the first call on a slot has an effect; returns whether
// this call was it.
bool CompleteJob(JobSlot& slot, std::shared_ptr<MeshData> mesh, const std::string& error);

// Runs body on the caller's thread and guarantees the slot is completed once
// it returns, even when body throws or forgets: an exception gives its own
// failure text, a body that ends without completing counts as a failure.
void RunJobBody(const std::shared_ptr<JobSlot>& slot, const std::function<void()>& body);

// Queues body on the main pool. When even that fails (out of memory), the
// slot is completed with a failure at once, so it never stays current.
template <class Body>
void QueueJob(const std::shared_ptr<JobSlot>& slot, Body&& body) {
  try {
    RunInBackground(PoolTask(std::forward<Body>(body)), false);
  } catch (...) {
    CompleteJob(*slot, nullptr, "out of memory");
  }
}

// Path of the import helper beside the plug-in's own binary, or "" when it is
// not there.
std::string FindHelper();

// Tests point the plug-in at a helper of their own ("" restores the default).
// Set before jobs run.
void SetHelperOverride(const std::string& path);

// A suffix for temporary names: differs on every call in a process and,
// through the process id and the time, between processes.
std::string UniqueSuffix();

// The reason of a failed helper run: the error file's text (at most 4096
// bytes, trailing CR/LF removed) when it has any, else a text for status.
// timeoutSeconds names the run's limit in the time-out text. A helper ended
// by a signal (a crash in a reader) gets signalText, the job's own failure
// text, when one is given.
std::string HelperErrorText(int status, const std::string& errorFile, double timeoutSeconds,
                            const char* signalText = nullptr);

// Runs the import helper for a job: in its own process group (a kill ends
// whatever it started), killed on the slot's cancel flag or after
// timeoutSeconds. A run that did not end by itself (cancelled, timed out,
// ended by a signal, killed after a failed wait) may leave temporaries
// behind: they are removed from the cache folder by the helper's process id.
// A signal is logged. Returns the RunProcess result.
int RunHelper(const std::string& helper, const std::vector<std::string>& args,
              double timeoutSeconds, JobSlot& slot);

// Removes what the helper with process id pid left in the cache and support
// folders: the temporaries of its atomic writes ("*.tmp<pid>_*") and the
// scripts and exchange files of its converters ("tvx_<pid>_*").
void RemoveHelperLeftovers(int pid);

// value in decimal with a comma before every group of three digits from the
// right: 1234567 gives "1,234,567".
std::string GroupThousands(uint64_t value);

// value in the C format "%f", whatever locale the host has set.
std::string FixedText(double value);

}  // namespace dvk
