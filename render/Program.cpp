/*
 * Turns shader text into linked GL programs along two routes that share StartCompile, which
 * splices in the common header. Link asks for each result at once and so blocks; StartLink,
 * LinkDone and FinishLink split the same work so that a caller can poll between frames. Both
 * routes empty the uniform cache that Program::U fills. The replaceable lookup affects only
 * LookupShader: the common header is always the embedded one.
 */
#include "render/Program.h"

#include <GL/glcorearb.h>

#include <vector>

#include "core/Log.h"
#include "render/ShaderSources.h"

namespace dvk {

namespace {

constexpr int kInfoLogBytes = 4096;
ShaderLookup gShaderLookup = nullptr;

const char* CommonHeader() {
  const char* text = FindShaderSource("common.glsl");
  return text ? text : "";
}

}  // namespace

int32_t Program::U(const char* name) {
  // The map compares addresses, not text, so a name built in a reused buffer could return another
  // uniform's location.
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  const int32_t loc = glGetUniformLocation(id, name);
  uniforms.emplace(name, loc);
  return loc;
}

std::string SpliceCommonHeader(const std::string& source, const std::string& header) {
  const size_t version = source.find("#version");
  if (version == std::string::npos) return header + source;
  // GLSL wants "#version" ahead of other code, so the header follows that line: "#version 330\nA"
  // with header "H\n" becomes "#version 330\nH\nA".
  const size_t lineEnd = source.find('\n', version);
  if (lineEnd == std::string::npos) return header + source;
  std::string out = source;
  out.insert(lineEnd + 1, header);
  return out;
}

namespace {

uint32_t StartCompile(uint32_t type, const char* source) {
  const std::string text = SpliceCommonHeader(source ? source : "", CommonHeader());
  const GLuint shader = glCreateShader(type);
  const char* str = text.c_str();
  glShaderSource(shader, 1, &str, nullptr);
  glCompileShader(shader);
  return shader;
}

bool Compiled(uint32_t shader, const char* name) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  char log[kInfoLogBytes] = {0};
  glGetShaderInfoLog(shader, kInfoLogBytes, nullptr, log);
  LogMsg("shader %s failed: %s", name, log);
  return false;
}

}  // namespace

uint32_t CompileShader(uint32_t type, const char* source, const char* name) {
  const GLuint shader = StartCompile(type, source);
  if (Compiled(shader, name)) return shader;
  glDeleteShader(shader);
  return 0;
}

bool Link(Program& program, const char* vertexSource, const char* fragmentSource,
          const char* name) {
  program.id = 0;
  program.uniforms.clear();
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, name);
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, name);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // An output binding takes effect at the next link, so this must come before glLinkProgram.
  glBindFragDataLocation(prog, 0, "fragColor");
  glLinkProgram(prog);
  // GL keeps an attached shader alive until its program is deleted, so the names can be given up
  // here whether or not the link worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[kInfoLogBytes] = {0};
    glGetProgramInfoLog(prog, kInfoLogBytes, nullptr, log);
    LogMsg("program %s link failed: %s", name, log);
    glDeleteProgram(prog);
    return false;
  }
  program.id = prog;
  return true;
}


LinkJob StartLink(const char* vertexSource, const char* fragmentSource) {
  LinkJob job;
  job.vs = StartCompile(GL_VERTEX_SHADER, vertexSource);
  job.fs = StartCompile(GL_FRAGMENT_SHADER, fragmentSource);
  job.program = glCreateProgram();
  glAttachShader(job.program, job.vs);
  glAttachShader(job.program, job.fs);
  glBindFragDataLocation(job.program, 0, "fragColor");
  glLinkProgram(job.program);
  return job;
}

bool LinkDone(const LinkJob& job, bool completionStatus) {
  // An empty job counts as finished too, so a caller never polls it forever; FinishLink then
  // returns false for it.
  if (!job.program || !completionStatus) return true;
  GLint done = GL_TRUE;
  glGetProgramiv(job.program, GL_COMPLETION_STATUS_KHR, &done);
  return done == GL_TRUE;
}

bool FinishLink(LinkJob& job, Program& program, const char* name) {
  program.id = 0;
  program.uniforms.clear();
  if (!job.program) return false;
  // Both stages are asked, so both logs show, as with Link.
  const bool vsOk = Compiled(job.vs, name);
  const bool fsOk = Compiled(job.fs, name);
  bool ok = vsOk && fsOk;
  if (ok) {
    GLint linked = GL_FALSE;
    glGetProgramiv(job.program, GL_LINK_STATUS, &linked);
    ok = linked == GL_TRUE;
    if (!ok) {
      char log[kInfoLogBytes] = {0};
      glGetProgramInfoLog(job.program, kInfoLogBytes, nullptr, log);
      LogMsg("program %s link failed: %s", name, log);
    }
  }
  const uint32_t linked = job.program;
  // DropLink deletes whatever the job still names, so the program has to be taken out first or a
  // good link would be destroyed with its shaders.
  job.program = 0;  // kept as program.id on success
  if (!ok) glDeleteProgram(linked);
  DropLink(job);
  if (ok) program.id = linked;
  return ok;
}

void DropLink(LinkJob& job) {
  if (job.program) glDeleteProgram(job.program);
  if (job.vs) glDeleteShader(job.vs);
  if (job.fs) glDeleteShader(job.fs);
  job = LinkJob();
}

const char* LookupShader(const char* file) {
  return gShaderLookup ? gShaderLookup(file) : FindShaderSource(file);
}

void SetShaderLookup(ShaderLookup lookup) { gShaderLookup = lookup; }

}  // namespace dvk
