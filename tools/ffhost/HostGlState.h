// The GL state an FFGL host hands to a plug-in and expects back after each
// call: its framebuffer and viewport bound, and everything plug-ins built with
// the SDK check in their debug builds at the context's defaults: no program,
// vertex array, buffer or texture (any target, any fragment unit) bound, unit 0
// active, blending off with ONE/ZERO and FUNC_ADD, depth test off with writes
// on and LESS, culling off, CCW front faces, filled polygons, all colours
// written; also the scissor test off and pack/unpack alignment 4.
#pragma once
#include <string>
#include <vector>

namespace dvk {

// Binds the host framebuffer and viewport and puts every other item of the
// checked state at its default; drains old GL errors.
void PrepareHostState(unsigned int fbo, int width, int height);

struct StateCheck {
  std::string name;    // "framebuffer", "viewport", "state", "glerror"
  bool ok = true;
  std::string detail;  // what differed, when not ok
};

// The four checks after a plug-in call: framebuffer binding (draw and read),
// viewport, the rest of the state, and glGetError (drained).
std::vector<StateCheck> CheckHostState(unsigned int fbo, int width, int height);

}  // namespace dvk
