// Prints what this build holds and whether a headless OpenGL 4.1 context can
// be had here: a first check of a fresh machine.
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <cstdio>
#include <string>

#include "core/Hash.h"
#include "core/MeshData.h"
#include "tools/common/EglContext.h"

int main() {
  std::printf("Olvane build: core library linked, Hash64(\"abc\") = %016llx\n",
              static_cast<unsigned long long>(dvk::Hash64("abc", 3, dvk::kHashSeed)));
  dvk::EglContext ctx;
  std::string err;
  if (!dvk::CreateEglContext(ctx, 64, 64, err)) {
    std::printf("OpenGL: %s\n", err.c_str());
    return 1;
  }
  std::printf("OpenGL: %s / %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  dvk::DestroyEglContext(ctx);
  return 0;
}
