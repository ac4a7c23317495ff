/*
 * Ends background jobs and runs the import helper process for them. RunJobBody backs a job body
 * with a failure text that CompleteJob accepts only if the body left the slot open. RunHelper
 * marks the output and error files, starts the process, and judges it by those marks when the exit
 * status is lost. HelperErrorText reads the error file, so a caller deletes that file only
 * afterwards. The override path, under its mutex, and the atomic suffix counter are shared between
 * threads.
 */
#include "plugin/Jobs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

#include "core/Clock.h"
#include "core/Files.h"
#include "core/Log.h"
#include "core/Paths.h"
#include "core/Process.h"

namespace dvk {

const char* const kHelperMissingText = "the import helper is missing - reinstall Olvane Dravik";
const char* const kHelperNoStartText =
    "the import helper could not start - reinstall Olvane Dravik";

namespace {

constexpr uint64_t kMaxErrorFileBytes = 4096;

struct HelperOverride {
  std::mutex mutex;
  std::string path;
};

// Never freed: jobs on the detached workers read it, also while the process
// exits.
HelperOverride& Override() {
  static HelperOverride* const o = new HelperOverride();
  return *o;
}

std::atomic<uint32_t> gSuffixCounter{0};

// "5 minutes", "30 seconds", "1 minute".
std::string LimitText(double seconds) {
  const long s = std::lround(seconds);
  // Only whole minutes are given as minutes: 120 gives "2 minutes", while 90 stays "90 seconds".
  if (s >= 60 && s % 60 == 0) {
    const long m = s / 60;
    return std::to_string(m) + (m == 1 ? " minute" : " minutes");
  }
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

// strsignal may share one buffer between threads; this does not.
const char* SignalName(int signal) {
#if defined(__GLIBC__)
  // sigdescr_np gives null for a number that is no valid signal, and "%s" in the log needs a real
  // string.
  const char* name = sigdescr_np(signal);
  return name ? name : "unknown";
#else
  switch (signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGABRT: return "Aborted";
    case SIGBUS: return "Bus error";
    case SIGKILL: return "Killed";
    default: return "unknown";
  }
#endif
}

}  // namespace

bool CompleteJob(JobSlot& slot, std::shared_ptr<MeshData> mesh, const std::string& error) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  // RunJobBody calls this again after every body, so without the test its fallback failure would
  // replace a finished mesh.
  if (slot.done) return false;
  slot.mesh = std::move(mesh);
  // Tests slot.mesh because the move has left mesh null. A slot therefore never holds both a mesh
  // and an error text.
  slot.error = slot.mesh ? std::string() : error;
  slot.done = true;
  return true;
}

void RunJobBody(const std::shared_ptr<JobSlot>& slot, const std::function<void()>& body) {
  std::string failure = "the job ended without a result";
  try {
    body();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("unexpected failure: ") + e.what();
  } catch (...) {
    failure = "unexpected failure";
  }
  // Without a completed slot the plug-in would wait for this job forever.
  try {
    CompleteJob(*slot, nullptr, failure);
  } catch (...) {
    // Copying the failure text can itself throw when memory is short. Setting the flag allocates
    // nothing, so the job still ends, and the failed call has already released the lock while
    // unwinding.
    std::lock_guard<std::mutex> lock(slot->mutex);
    slot->done = true;
  }
}

std::string FindHelper() {
  {
    HelperOverride& o = Override();
    std::lock_guard<std::mutex> lock(o.mutex);
    // An override that names a file that is not there gives "", with no fall back to the helper
    // beside the binary.
    if (!o.path.empty()) return FileExists(o.path) ? o.path : "";
  }
  const std::string path = JoinPath(ModuleDir(), "tvximport");
  return FileExists(path) ? path : std::string();
}

void SetHelperOverride(const std::string& path) {
  HelperOverride& o = Override();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.path = path;
}

std::string UniqueSuffix() {
  const uint32_t n = gSuffixCounter.fetch_add(1);
  const unsigned long long mixed =
      static_cast<unsigned long long>(UnixTime()) ^
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&gSuffixCounter));
  // The longest result is 9 + 17 + 11 characters and the terminator, 38 in all, so 48 is enough.
  char buf[48];
  std::snprintf(buf, sizeof(buf), "_%x_%llx_%u", static_cast<unsigned>(ProcessId()), mixed, n);
  return buf;
}

FileMark MarkFile(const std::string& path) {
  FileMark mark;
  struct stat st;
  // A path that stat cannot reach counts as absent, whatever the reason, and its mark keeps the
  // zero fields.
  if (path.empty() || stat(path.c_str(), &st) != 0) return mark;
  mark.exists = true;
  mark.device = uint64_t(st.st_dev);
  mark.inode = uint64_t(st.st_ino);
  mark.size = int64_t(st.st_size);
#ifdef __APPLE__
  // The nanoseconds are kept because a file rewritten in place within one second can have the same
  // inode and size as before.
  mark.modifiedNs = int64_t(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
  mark.changedNs = int64_t(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
#else
  mark.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  mark.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
  return mark;
}

bool WrittenSince(const FileMark& mark, const std::string& path) {
  const FileMark now = MarkFile(path);
  if (!now.exists) return false;
  // One difference is enough. A file that was absent before the run and is there now counts as
  // written.
  return !mark.exists || now.device != mark.device || now.inode != mark.inode ||
         now.size != mark.size || now.modifiedNs != mark.modifiedNs ||
         now.changedNs != mark.changedNs;
}

HelperMarks MarkHelperFiles(const HelperFiles& files) {
  HelperMarks marks;
  marks.output = MarkFile(files.output);
  marks.errorFile = MarkFile(files.errorFile);
  return marks;
}

int JudgeLostRun(const HelperFiles& files, const HelperMarks& before) {
  // The helper replaces its output only once everything is written, and
  // never on a failure: a new one is a complete result.
  if (!files.output.empty() && WrittenSince(before.output, files.output)) return 0;
  // Asked after the output, so a run that left both files new is a success.
  if (!files.errorFile.empty() && WrittenSince(before.errorFile, files.errorFile))
    return kRunWaitFailed;
  return kRunSignalled;
}

int RunHelper(const std::string& helper, const std::vector<std::string>& args,
              const HelperFiles& files, double timeoutSeconds, const std::atomic<bool>* cancel) {
  // Has to come before the start: marks taken later could already describe this run's own files,
  // and its result would then look old.
  const HelperMarks before = MarkHelperFiles(files);
  RunInfo info;
  int status = RunProcess(helper, args, timeoutSeconds, cancel, true, false, &info);
  if (info.statusLost) {
    // What RunProcess returned is replaced here, so the clean-up below and the caller both act on
    // the judged result.
    status = JudgeLostRun(files, before);
    if (status == kRunSignalled)
      LogMsg("import helper (pid %d) ended without a result or a reason; the host took its "
             "exit status",
             info.pid);
  } else if (status == kRunSignalled) {
    LogMsg("import helper (pid %d) ended by signal %d (%s)", info.pid, info.signal,
           SignalName(info.signal));
  }
  // A helper that did not end by itself had no chance to remove its own files.
  if (status == kRunCancelled || status == kRunTimedOut || status == kRunSignalled ||
      status == kRunWaitFailed)
    RemoveHelperLeftovers(info.pid);
  return status;
}

void RemoveHelperLeftovers(int pid) {
  if (pid <= 0) return;
  // The underscore after the number keeps process 12 from matching the files of process 123.
  const std::string temporary = ".tmp" + std::to_string(pid) + "_";
  const std::string converter = "tvx_" + std::to_string(pid) + "_";
  // The font scan writes its list into the support folder, everything else
  // goes to the cache folder.
  for (const std::string& folder : {CacheDir(), SupportDir()}) {
    // Names are collected first and removed after closedir, so the folder is not changed by this
    // loop while readdir walks it. A folder that cannot be opened leaves the list empty.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        // The temporary mark may stand anywhere in a name, but the converter prefix only at its
        // start: rfind from position 0 looks nowhere else.
        if (name.find(temporary) != std::string::npos || name.rfind(converter, 0) == 0)
          names.push_back(name);
      }
      closedir(dir);
    }
    for (const std::string& name : names) RemoveFile(JoinPath(folder, name));
  }
}

std::string HelperErrorText(int status, const std::string& errorFile, double timeoutSeconds,
                            const char* signalText) {
  std::vector<uint8_t> bytes;
  // The helper's own text wins over any status, even a cancel or a time-out. A missing, empty or
  // unreadable file leads to the texts below.
  if (!errorFile.empty() && ReadFile(errorFile, bytes, kMaxErrorFileBytes) && !bytes.empty()) {
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
  }
  switch (status) {
    case kRunCancelled:
      return "cancelled";
    case kRunTimedOut:
      return "reading the file took too long (over " + LimitText(timeoutSeconds) + ")";
    case kRunNotStarted:
      return kHelperNoStartText;
    case kRunSignalled:
      // Without a text from the job, a signal ends in the general message with the status code.
      if (signalText) return signalText;
      break;
    default:
      break;
  }
  return "this file could not be read (code " + std::to_string(status) + ")";
}

std::string GroupThousands(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // digits.size() - i counts the digits still to come. For 1234567 the commas fall at i = 1 (6
    // left) and i = 4 (3 left); the test i > 0 keeps 123 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string FixedText(double value) {
  // to_chars ignores the locale, unlike printf and std::to_string.
  char buf[400];
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters, which fits the buffer.
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  // to_chars writes no terminator, so the length comes from r.ptr.
  return std::string(buf, r.ptr);
}

}  // namespace dvk
