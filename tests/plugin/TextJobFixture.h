// Helpers of the text job tests: the real import helper of this build, fake
// helpers written as shell scripts, and the files the job leaves behind.
#pragma once
#include <string>
#include <vector>

namespace dvk::test {

// The tvximport built beside the plug-ins.
std::string BuiltHelper();

// Writes an executable shell script holding body (after "#!/bin/sh") into a
// new folder and returns its path, named tvximport. With failScans a font
// scan (--listfonts) fails at once instead.
std::string FakeHelper(const std::string& name, const std::string& body, bool failScans = true);

// Names of the text job's files in the cache folder ("font_*").
std::vector<std::string> TextJobFiles();

// A process that no longer exists or has ended (a zombie waiting to be reaped).
bool ProcessGone(int pid);

// Switches numbers to a decimal comma (German) as some hosts do, building the
// locale in a temporary folder; false when that cannot be done.
bool UseDecimalComma();
// Back to the C locale's numbers.
void RestoreNumericLocale();

// The URW font file the tests lay out through the helper.
extern const char* const kUrwFont;

}  // namespace dvk::test
