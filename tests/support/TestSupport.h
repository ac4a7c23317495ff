// Helpers shared by the test programs.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/common/EglContext.h"

#if defined(__SANITIZE_ADDRESS__)
#define DVK_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DVK_TEST_SANITIZED 1
#endif
#endif
#ifndef DVK_TEST_SANITIZED
#define DVK_TEST_SANITIZED 0
#endif

namespace dvk::test {

// Sanitizer builds run several times slower: the time bounds of tests that
// wait for work to stop are this many times longer there.
constexpr double kSlowBuildFactor = DVK_TEST_SANITIZED ? 4.0 : 1.0;


// A fresh temporary folder for this test program; HOME points at it from
// program start, so cache, support and font-list files never touch the real home.
// It is removed with all it holds when the program exits normally; forked
// children that exit leave it alone.
const std::string& TempHome();

// A new empty folder under TempHome().
std::string MakeTempDir(const std::string& name);

// Writes text or bytes to a file, creating it; returns false on failure.
bool WriteText(const std::string& path, const std::string& text);

// Runs body in a forked child that is killed after seconds; returns body's
// result, or -1 when the child hung or died. For calls that could block for
// good: a test then fails instead of hanging.
int RunInChild(double seconds, const std::function<int()>& body);

// Path of a file under the source tree.
std::string SourcePath(const std::string& rel);

// Writes pixels of a failed pixel check to <build>/test-failures/<name>.png and
// returns the path, for the failure message.
std::string SaveFailure(const std::string& name, int width, int height,
                        const unsigned char* rgba);

// A process-wide headless GL 4.1 context, made current on the calling thread.
// Returns null when none can be had (the caller then skips).
EglContext* SharedGlContext(int width = 320, int height = 180);

}  // namespace dvk::test
