// Names of the cache files the 3-D file and logo file jobs keep in the cache
// folder: one per source file version (path, size, modification time).
#pragma once
#include <cstdint>
#include <string>

namespace dvk {

// Hash64 of path "|" size "|" mtime "|" tag, as 16 lower-case hex digits.
std::string FileCacheKey(const std::string& path, uint64_t size, int64_t mtime,
                         const std::string& tag);

// The cache folder joined with the key and ext (".dvkm", ".dvki").
std::string FileCachePath(const std::string& path, uint64_t size, int64_t mtime,
                          const std::string& tag, const std::string& ext);

}  // namespace dvk
