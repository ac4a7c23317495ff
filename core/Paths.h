// Path strings, the folder of the running binary and the fixed folders.
// Both '/' and '\' count as separators in the path-string functions.
#pragma once
#include <string>
#include <vector>

namespace dvk {

// Text after the last '.', ASCII-lowered; "" when there is no '.', when it
// stands before the last separator, or when nothing follows it.
std::string FileExt(const std::string& path);

// b when a is empty; a + b when a ends in a separator; else a + "/" + b.
std::string JoinPath(const std::string& a, const std::string& b);

// Trailing separators dropped (keeping at least one character), then the text
// before the last separator; "/" when that separator comes first; "" without one.
std::string ParentDir(const std::string& path);

// Does nothing; its address identifies the binary that holds this code.
void AnchorFn();

// Absolute file path of the binary holding AnchorFn; "" when the loader gives no name.
std::string ModulePath();

// Folder part of a module path: "." when empty or without a separator, "/"
// for a binary directly under the root.
std::string ModuleDirOf(const std::string& modulePath);

// ModuleDirOf(ModulePath()).
std::string ModuleDir();

// HOME when set and not empty, else the user database's home folder, else a
// private "/tmp/olvane-<uid>" (0700). When that folder cannot be made ours, a
// path under which nothing can be created, so the caller's writes fail.
std::string HomeDir();

// Makes dir a folder of our own (mode 0700) and returns it; when something
// else stands there (a link, a file, another user's folder), returns a path
// under /dev/null instead, below which nothing can be created.
std::string PrivateFolder(const std::string& dir);

// Cache folder (created when missing; the path is returned even when that fails).
std::string CacheDir();

// Support folder for the font list (created like CacheDir).
std::string SupportDir();

// Creates every folder along path ('/' only) with mode 0755, then reports
// whether path is a folder. An empty path is false.
bool MakeDirs(const std::string& path);

// Font folders in search order.
std::vector<std::string> FontDirs();

}  // namespace dvk
