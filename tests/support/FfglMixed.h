// Host call arguments as FFGL hosts pass them: a number with the upper half
// of the word cleared, or a pointer.
#pragma once
#include <cstdint>

#include "ffgl/FFGLTypes.h"

namespace dvk::test {

inline FFMixed U(uint32_t v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}

inline FFMixed P(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

}  // namespace dvk::test
