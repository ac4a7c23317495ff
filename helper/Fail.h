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

}  // namespace dvk
