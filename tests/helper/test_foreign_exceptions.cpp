// An exception from another language's runtime, raised the way Rust raises a
// panic: dropping it aborts the process, as Rust's runtime does. Where the
// helper contains it, the run ends with the status and message it names, by
// exit, never by a signal; C++ exceptions pass through unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unwind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "helper/Fail.h"
#include "helper/MemCap.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

void DropAborts(_Unwind_Reason_Code, _Unwind_Exception*) { std::abort(); }

[[noreturn]] void RaiseForeign() {
  static _Unwind_Exception e;
  std::memset(&e, 0, sizeof e);
  e.exception_class = 0x4d4f5a0052555354ull;  // "MOZ\0RUST"
  e.exception_cleanup = DropAborts;
  _Unwind_RaiseException(&e);
  std::abort();  // nobody caught it
}

struct ChildEnd {
  bool exited;
  int status;
  std::string message;
};

ChildEnd InChild(const std::string& errFile, int (*body)()) {
  std::remove(errFile.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    gErrFile = errFile;
    if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
    _exit(body());
  }
  int st = 0;
  if (pid <= 0 || waitpid(pid, &st, 0) != pid) return {false, -1, ""};
  return {WIFEXITED(st), WIFEXITED(st) ? WEXITSTATUS(st) : WTERMSIG(st), test::Slurp(errFile)};
}

TEST(ForeignExceptions, EndTheRunWithTheStatusOfTheFilesKind) {
  const std::string err = test::MakeTempDir("foreign") + "/run.err";
  struct Case {
    int (*body)();
    int status;
    const char* message;
  } cases[] = {
      {[] { return ContainForeign(7, "this SVG could not be drawn", []() -> int { RaiseForeign(); }); }, 7,
       "this SVG could not be drawn"},
      // Innermost wins: the drawing names its failure before the mode does.
      {[] {
         return ContainForeign(7, "this picture could not be read (use PNG, SVG or JPG)", [] {
           return ContainForeign(7, "this SVG could not be drawn", []() -> int { RaiseForeign(); });
         });
       },
       7, "this SVG could not be drawn"},
      {[] { return ContainForeign(12, "cannot read this file", []() -> int { RaiseForeign(); }); }, 12,
       "cannot read this file"},
      {[] { return RunGuarded([]() -> int { RaiseForeign(); }); }, 16, "this file could not be read"},
      {[] {
         return RunGuarded([] { return ContainForeign(5, "font: font cannot be read", []() -> int { RaiseForeign(); }); });
       },
       5, "font: font cannot be read"},
  };
  for (const Case& c : cases) {
    const ChildEnd end = InChild(err, c.body);
    EXPECT_TRUE(end.exited) << "signal " << end.status << " for " << c.message;
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.message, c.message);
  }
}

TEST(ForeignExceptions, CppExceptionsPassThrough) {
  EXPECT_THROW(ContainForeign(7, "x", []() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_THROW(ContainForeign(7, "x", []() -> int { throw 3; }), int);
  EXPECT_EQ(ContainForeign(7, "x", [] { return 4; }), 4);
}

}  // namespace
}  // namespace dvk
