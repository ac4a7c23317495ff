// How the import helper reports a failure: the message alone in the error
// file (when one was named) and a "tvximport: ..." line on standard error.
#pragma once
#include <string>

namespace dvk {

// The error file named by --err; empty means none.
extern std::string gErrFile;

// Exit statuses shared by the modes.
enum ImportStatus {
  kStatusOk = 0,
  kStatusUsage = 2,
  kStatusNotFound = 3,
  kStatusCannotRead = 4,
  kStatusFont = 5,
  kStatusCannotWrite = 6,
  kStatusPicture = 7,
  kStatusC4D = 10,
  kStatusBlender = 11,
  kStatusImport = 12,
  kStatusTooBig = 13,
  kStatusDiskFull = 14,
  kStatusNoMemory = 15,
  kStatusException = 16,
};

extern const char* const kUsageMessage;

// Writes message to gErrFile (a failed write is ignored) and to standard
// error, and returns status so callers can `return Fail(...)`.
int Fail(int status, const std::string& message);

// Reports like Fail, then ends the process at once with status: no
// destructor, handler or library frame runs after it.
[[noreturn]] void EndRun(int status, const char* message) noexcept;

// Whether the exception being handled comes from another language's runtime
// (a Rust panic out of librsvg). Only valid inside a catch handler.
bool HandlingForeignException() noexcept;

// Runs body. An exception of another runtime that escapes it ends the run
// with status and message: that runtime aborts the process when the
// exception is dropped, and rethrowing it only moves the abort further out.
// C++ exceptions pass on unchanged.
template <class Body>
auto ContainForeign(int status, const char* message, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    if (HandlingForeignException()) EndRun(status, message);
    throw;
  }
}

}  // namespace dvk
