// One linked GL program with its uniform-location cache, and the compile and
// link steps every program of the renderer goes through.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace dvk {

struct Program {
  uint32_t id = 0;  // 0 when linking failed
  // Keyed by the address of the name: callers pass string literals only, so
  // each literal reaches the driver once per program.
  std::unordered_map<const char*, int32_t> uniforms;

  // Location of the uniform (a string literal); -1 for a name the program does
  // not use, cached as well.
  int32_t U(const char* name);
};

// The text compiled for source: the common header is inserted right after the
// first "#version" line, or in front of everything when there is no such line
// or it has no line feed.
std::string SpliceCommonHeader(const std::string& source, const std::string& header);

// Compiles one stage with the common header spliced in. Returns the shader, or
// 0 after logging "shader <name> failed: <driver log>".
uint32_t CompileShader(uint32_t type, const char* source, const char* name);

// Compiles both stages (always both), binds output 0 to "fragColor" and links.
// False leaves program.id 0 and logs the reason.
bool Link(Program& program, const char* vertexSource, const char* fragmentSource,
          const char* name);

// A compile and link handed to the driver. A driver with parallel shader
// compile builds it on its own threads; nothing here waits for it until
// FinishLink.
struct LinkJob {
  uint32_t program = 0, vs = 0, fs = 0;  // all 0: no job
};

// Compiles both stages (common header spliced in) and links, asking the driver
// nothing, so that a driver that builds in the background returns at once.
LinkJob StartLink(const char* vertexSource, const char* fragmentSource);

// True once the driver has finished the job. Without parallel shader compile
// (completionStatus false) the status cannot be asked and the job counts as
// finished: the driver waits inside FinishLink instead.
bool LinkDone(const LinkJob& job, bool completionStatus);

// Takes the job's result into program, waiting for the driver when it is not
// done; logs failures as Link does (a stage that does not compile, then a
// program that does not link) and leaves program.id 0 then. Empties the job.
bool FinishLink(LinkJob& job, Program& program, const char* name);

// Deletes the job's objects without waiting for its result.
void DropLink(LinkJob& job);

// Source text of a shader file: the embedded render/shaders/ file, unless a
// test replaced the lookup.
using ShaderLookup = const char* (*)(const char* file);
const char* LookupShader(const char* file);
// Replaces the lookup (null restores the embedded files). For tests that force
// a compile failure.
void SetShaderLookup(ShaderLookup lookup);

}  // namespace dvk
