// Whole-file reading, atomic writing and file status. All follow symbolic
// links, report failure through their result and never throw for a missing or
// unreadable file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dvk {

// True only for an existing regular file.
bool FileExists(const std::string& path);

// Size in bytes and modification time (whole seconds since 1970) of a regular
// file. Otherwise false with the outputs untouched.
bool StatFile(const std::string& path, uint64_t& size, int64_t& mtime);

// Modification time of a folder. Otherwise false with mtime untouched.
bool DirMTime(const std::string& path, int64_t& mtime);

// Reads a whole regular file of at most maxBytes bytes. Missing, not a regular
// file or too large: false with out untouched. A short read returns false with
// out holding the new size and the bytes read so far. A FIFO, device or socket
// in the file's place is never opened, so the call cannot block on one.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);

// Writes size bytes to a private temporary file beside path, flushes it to
// disk and renames it onto path, so readers see the old or the new complete
// file, never a partial one. On failure no temporary file is left behind.
bool WriteFileAtomic(const std::string& path, const void* data, uint64_t size);

// Deletes the file; true when it was deleted.
bool RemoveFile(const std::string& path);

// Stream for binary reading (closed on exec), or null. Like ReadFile it opens
// only a regular file and never blocks on a FIFO or device in its place.
FILE* OpenFileRead(const std::string& path);

}  // namespace dvk
