// One font file as the import helper's font list scan reads its names.
#include <cstdint>
#include <cstdio>

#include "helper/FontList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  dvk::ReadFontFaces(f);
  fclose(f);
  return 0;
}
