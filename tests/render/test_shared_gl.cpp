/*
 * Checks how renderers attach to the GL objects of their context: InitGL joins or creates one
 * counted SharedGL record per context in gShared, and the last DeInitGL destroys it with its
 * programs, textures and mesh buffers. Further tests cover a shader that fails to compile, the
 * header splice and the uniform cache. gShared is global and outlives a test, so the tests that
 * attach renderers also detach them, and most end by checking that it is empty. A renderer has to
 * be released while its own context is current.
 */
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/GpuMesh.h"
#include "render/Program.h"
#include "render/Renderer.h"
#include "render/ShaderSources.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

using test::CountLog;
using test::GlTest;

// The hash is given by the caller instead of being computed, so meshes with identical contents can
// still take separate cache entries.
std::shared_ptr<const MeshData> SmallMesh(uint64_t hash) {
  auto m = std::make_shared<MeshData>();
  m->vertices.resize(3);
  m->indices = {0, 1, 2};
  m->hash = hash;
  return m;
}

TEST_F(GlTest, RenderersOnOneContextShareOneRecord) {
  Renderer a, b;
  ASSERT_TRUE(a.InitGL());
  ASSERT_TRUE(b.InitGL());
  ASSERT_NE(a.shared, nullptr);
  EXPECT_EQ(a.shared, b.shared);
  EXPECT_EQ(a.shared->refs, 2);
  EXPECT_EQ(a.shared->renderers.size(), 2u);
  EXPECT_EQ(gShared.size(), 1u);
  // member is a pointer to a Program field of the record, so this loop checks that every listed
  // program has linked.
  for (const ProgramEntry& e : kPrograms) EXPECT_NE((a.shared->*e.member).id, 0u) << e.name;

  a.SetMesh(SmallMesh(7));
  // SetMesh only leaves the mesh pending. Update uploads it and makes it drawable.
  a.Update();
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  SharedGL* s = a.shared;
  // The names are copied now because DeInitGL clears a.shared, and the glIs queries below need
  // them after the objects are gone.
  const GLuint program = s->outputProg.id, white = s->whiteTex, vbo = a.mesh->vbo;

  a.DeInitGL();
  EXPECT_EQ(a.shared, nullptr);
  EXPECT_EQ(b.shared->refs, 1);
  EXPECT_TRUE(glIsProgram(program));
  EXPECT_FALSE(glIsBuffer(vbo)) << "the mesh's only user left";

  b.SetMesh(SmallMesh(8));
  b.Update();
  const GLuint vbo2 = b.mesh->vbo;
  b.DeInitGL();
  EXPECT_TRUE(gShared.empty());
  EXPECT_FALSE(glIsProgram(program));
  EXPECT_FALSE(glIsTexture(white));
  EXPECT_FALSE(glIsBuffer(vbo2));
}

TEST_F(GlTest, LastDeInitDestroysCachedMeshesStillReferenced) {
  Renderer a;
  ASSERT_TRUE(a.InitGL());
  a.SetMesh(SmallMesh(11));
  a.Update();
  a.SetMesh(SmallMesh(12));  // pending, not yet uploaded
  ASSERT_EQ(a.shared->meshes.size(), 2u);
  // A mesh that has not been uploaded may still have buffer name 0, for which glIsBuffer is false
  // as well.
  const GLuint vboA = a.mesh->vbo, vboB = a.pending->vbo;
  a.DeInitGL();
  EXPECT_FALSE(glIsBuffer(vboA));
  EXPECT_FALSE(glIsBuffer(vboB));
  EXPECT_TRUE(gShared.empty());
}

TEST_F(GlTest, DeInitTwiceAndKeepsFramebufferBindings) {
  Renderer a;
  ASSERT_TRUE(a.InitGL());
  GLuint fbos[2];
  glGenFramebuffers(2, fbos);
  // Draw and read get different framebuffers, so code that saved one binding and restored it
  // through GL_FRAMEBUFFER, which sets both, would fail the checks below.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[0]);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[1]);
  a.DeInitGL();
  // The second call finds the renderer detached and must leave the bindings and the empty list as
  // they are.
  a.DeInitGL();
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(GLuint(draw), fbos[0]);
  EXPECT_EQ(GLuint(read), fbos[1]);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(2, fbos);
  EXPECT_TRUE(gShared.empty());
}

TEST_F(GlTest, RendererDestroyedWhileAttachedLeavesTheLists) {
  Renderer keep;
  ASSERT_TRUE(keep.InitGL());
  {
    Renderer gone;
    ASSERT_TRUE(gone.InitGL());
    // Planted by hand so that the destructor has something to remove from each list. An entry left
    // behind would be a dangling pointer.
    keep.shared->byKey[5] = &gone;
    keep.shared->batchQueue.push_back(&gone);
  }
  ASSERT_EQ(keep.shared->renderers.size(), 1u);
  EXPECT_EQ(keep.shared->renderers[0], &keep);
  EXPECT_TRUE(keep.shared->byKey.empty());
  EXPECT_TRUE(keep.shared->batchQueue.empty());
  keep.DeInitGL();
  // The lost renderer's reference keeps the record; release it for the next tests.
  ASSERT_EQ(gShared.size(), 1u);
  Renderer cleanup;
  ASSERT_TRUE(cleanup.InitGL());
  // The destructor took gone off the lists but left its count. InitGL raised refs from 1 to 2, so
  // setting it back to 1 makes the next DeInitGL the last one and frees the record.
  cleanup.shared->refs = 1;
  cleanup.DeInitGL();
  EXPECT_TRUE(gShared.empty());
}

TEST_F(GlTest, TwoContextsGetTwoRecords) {
  EglContext other;
  std::string err;
  ASSERT_TRUE(CreateEglContext(other, 32, 32, err)) << err;
  Renderer onOther;
  // InitGL attaches to whichever context is current, here the one just created.
  ASSERT_TRUE(onOther.InitGL());
  ASSERT_TRUE(test::MakeCurrent(ctx));
  Renderer onMain;
  ASSERT_TRUE(onMain.InitGL());
  EXPECT_NE(onMain.shared, onOther.shared);
  EXPECT_EQ(gShared.size(), 2u);
  EXPECT_EQ(onMain.shared->refs, 1);
  EXPECT_EQ(onOther.shared->refs, 1);
  onMain.DeInitGL();
  // GL names mean something only in their own context, so it must be current while its record is
  // destroyed, and it may be destroyed only after that.
  ASSERT_TRUE(test::MakeCurrent(&other));
  onOther.DeInitGL();
  DestroyEglContext(other);
  ASSERT_TRUE(test::MakeCurrent(ctx));
  EXPECT_TRUE(gShared.empty());
}

TEST_F(GlTest, InitWithoutContextFails) {
  ASSERT_TRUE(test::MakeCurrent(nullptr));
  Renderer a;
  EXPECT_FALSE(a.InitGL());
  EXPECT_EQ(a.shared, nullptr);
  EXPECT_EQ(CountLog("no current OpenGL context"), 1);
  // Restored before the test ends, since the fixture and later tests expect the main context to be
  // current.
  ASSERT_TRUE(test::MakeCurrent(ctx));
  EXPECT_TRUE(gShared.empty());
}

// Shader lookup that spoils one file and passes the others through, so exactly one program fails
// to build.
const char* BrokenBoxShader(const char* file) {
  if (std::string(file) == "box.frag.glsl") return "\n#version 410 core\nthis is not glsl\n";
  return FindShaderSource(file);
}

TEST_F(GlTest, ShaderFailureFailsTheContextUntilAllDetach) {
  SetShaderLookup(BrokenBoxShader);
  Renderer a, b;
  EXPECT_FALSE(a.InitGL());
  EXPECT_FALSE(b.InitGL());
  // Reset before the first ASSERT, which could otherwise leave the test early with the broken
  // lookup still installed.
  SetShaderLookup(nullptr);
  ASSERT_NE(a.shared, nullptr);
  EXPECT_EQ(a.shared, b.shared);
  // A failed InitGL still takes a reference, so both renderers need their DeInitGL before the
  // failed record goes away.
  EXPECT_EQ(a.shared->refs, 2);
  EXPECT_TRUE(a.shared->renderers.empty());
  EXPECT_EQ(a.shared->boxProg.id, 0u);
  EXPECT_NE(a.shared->downProg.id, 0u) << "every program is attempted";
  EXPECT_EQ(CountLog("[Olvane Dravik] shader box failed: "), 1);
  EXPECT_EQ(CountLog("[Olvane Dravik] shader setup failed"), 1);
  // Two lines in total for two InitGL calls: the second renderer joins the failed record without
  // building the shaders again.
  EXPECT_EQ(test::CapturedLog().size(), 2u);

  // Failed renderers draw nothing and report failure.
  const int32_t vp[4] = {0, 0, 8, 8};
  RenderParams params;
  EXPECT_FALSE(a.Render(params, HostInput{}, ctx->fbo, vp));
  a.DeInitGL();
  b.DeInitGL();
  EXPECT_TRUE(gShared.empty());

  Renderer c;
  EXPECT_TRUE(c.InitGL()) << "a fresh record links again";
  c.DeInitGL();
}

// The header goes right after the line feed that ends the first version line, because GLSL allows
// no code before that directive. Without such a complete line it goes at the very front.
TEST(ShaderHeader, SplicedAfterTheVersionLine) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"\n#version 410 core\nvoid main(){}", "\n#version 410 core\nHDR;\nvoid main(){}"},
      {"#version 410 core\n", "#version 410 core\nHDR;\n"},
      {"// lead\n#version 410 core\r\nx", "// lead\n#version 410 core\r\nHDR;\nx"},
      {"#version 410 core", "HDR;\n#version 410 core"},  // no line feed after it
      {"void main(){}", "HDR;\nvoid main(){}"},         // no version at all
      {"# version 410\nx", "HDR;\n# version 410\nx"},     // not "#version"
      {"", "HDR;\n"},
      {"#version 410\n#version 420\n", "#version 410\nHDR;\n#version 420\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpliceCommonHeader(c.source, "HDR;\n"), c.expected) << c.source;
}

TEST_F(GlTest, UniformLocationsAreCachedPerLiteral) {
  Renderer a;
  ASSERT_TRUE(a.InitGL());
  Program& p = a.shared->outputProg;
  p.uniforms.clear();
  const int32_t rect = p.U("uRect");
  EXPECT_GE(rect, 0);
  EXPECT_EQ(p.U("uRect"), rect);
  EXPECT_EQ(p.U("uNotThere"), -1);
  EXPECT_EQ(p.U("uNotThere"), -1);
  // Four lookups leave two entries, so a missing uniform's -1 is cached too and is not asked for
  // again.
  EXPECT_EQ(p.uniforms.size(), 2u);
  a.DeInitGL();
}

TEST_F(GlTest, EveryProgramHasTheCommonHeader) {
  // The output shader calls dirToEquirect and toGamma from the header; it links
  // only with the header spliced in.
  ASSERT_NE(FindShaderSource("common.glsl"), nullptr);
  // Rules out a definition in the output shader itself, which would let it link without the header
  // and make the check below meaningless.
  EXPECT_EQ(std::string(FindShaderSource("output.frag.glsl")).find("vec2 dirToEquirect"),
            std::string::npos);
  Renderer a;
  ASSERT_TRUE(a.InitGL());
  EXPECT_NE(a.shared->outputProg.id, 0u);
  a.DeInitGL();
}

}  // namespace
}  // namespace dvk
