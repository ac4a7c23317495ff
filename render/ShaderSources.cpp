/*
 * Finds embedded shader text by exact, case-sensitive file name, using a linear search.
 */
#include "render/ShaderSources.h"

#include <cstring>

namespace dvk {

const char* FindShaderSource(const char* name) {
  for (int i = 0; i < kShaderSourceCount; ++i)
    if (std::strcmp(kShaderSources[i].name, name) == 0) return kShaderSources[i].text;
  return nullptr;
}

}  // namespace dvk
