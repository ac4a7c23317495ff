// What every background job shares: finishing its slot exactly once, and the
// import helper runs around it (finding the helper, temporary names, judging
// a run whose exit status the host took, reasons of a failed run). Also the
// texts the host thread builds from a result.
#pragma once
#include <atomic>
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

// The files a helper run answers through: its output, written atomically and
// only on success, and its error file ("" when the run has none).
struct HelperFiles {
  std::string output;
  std::string errorFile;
};

// A file's identity and times, or its absence: an atomic replacement always
// gives a new identity, so a file that still matches was not written since.
struct FileMark {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
};

FileMark MarkFile(const std::string& path);

// True when path is there and is not the file that mark describes.
bool WrittenSince(const FileMark& mark, const std::string& path);

// The helper files as they were before a run.
struct HelperMarks {
  FileMark output;
  FileMark errorFile;
};

HelperMarks MarkHelperFiles(const HelperFiles& files);

// The result of a helper run whose exit status was lost to a host that reaps
// children itself, judged by what the run left behind: a new output is a
// success (0); a new error file a failure that the file explains
// (kRunWaitFailed); neither an unexpected end, as by a crash (kRunSignalled).
// A file that was there before the run and is unchanged counts for nothing.
int JudgeLostRun(const HelperFiles& files, const HelperMarks& before);

// Runs the import helper: in its own process group (a kill ends whatever it
// started), killed once *cancel is set (null: never) or after timeoutSeconds.
// A run whose status the host took is judged by its files (JudgeLostRun),
// so callers see the same results in such a host as in any other. A run
// that did not end by itself (cancelled, timed out, ended by a signal or
// unexpectedly, killed after a failed wait) may leave temporaries behind:
// they are removed from the cache and support folders by the helper's
// process id. A signal is logged. Returns the RunProcess result.
int RunHelper(const std::string& helper, const std::vector<std::string>& args,
              const HelperFiles& files, double timeoutSeconds, const std::atomic<bool>* cancel);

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
