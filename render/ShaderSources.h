// The GLSL files of render/shaders/, embedded at build time.
#pragma once

namespace dvk {

struct ShaderSource {
  const char* name;  // file name, e.g. "mesh.frag.glsl"
  const char* text;
};

extern const ShaderSource kShaderSources[];
extern const int kShaderSourceCount;

// The text of the named shader file, or null when there is none.
const char* FindShaderSource(const char* name);

}  // namespace dvk
