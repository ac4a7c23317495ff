// Font list file bytes, as the plug-in reads them from the support folder.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugin/FontList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<dvk::SysFont> fonts;
  dvk::FolderStamps stamps;
  dvk::ParseFontList(bytes, fonts, stamps);
  return 0;
}
