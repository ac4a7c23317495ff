// What tells the two deliverables apart: the registration with the host and
// the input counts. Everything else reads Dravik::sourceEdition.
#pragma once
#include <cstdint>

namespace dvk {

struct EditionInfo {
  const char* id;           // 4 characters
  const char* name;         // display name
  uint32_t type;            // 0 effect, 1 source
  const char* description;  // name, " - " and what it does
  const char* about;        // maker, name and version
  int32_t minInputs;
  int32_t maxInputs;
};

const EditionInfo& GetEditionInfo(bool sourceEdition);

}  // namespace dvk
