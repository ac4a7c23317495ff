/*
 * Names cache files by hashing the source path, size, modification time and tag, so an edited
 * source normally gets a new name and its old cache file is no longer looked up.
 */
#include "plugin/FileJobCache.h"

#include <cinttypes>
#include <cstdio>

#include "core/Hash.h"
#include "core/Paths.h"

namespace dvk {

std::string FileCacheKey(const std::string& path, uint64_t size, int64_t mtime,
                         const std::string& tag) {
  const std::string key =
      path + "|" + std::to_string(size) + "|" + std::to_string(mtime) + "|" + tag;
  // Sixteen hex digits and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016" PRIx64, Hash64(key.data(), key.size(), kHashSeed));
  return hex;
}

std::string FileCachePath(const std::string& path, uint64_t size, int64_t mtime,
                          const std::string& tag, const std::string& ext) {
  return JoinPath(CacheDir(), FileCacheKey(path, size, mtime, tag) + ext);
}

}  // namespace dvk
