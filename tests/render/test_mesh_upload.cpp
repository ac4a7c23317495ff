/*
 * Steps the renderer's mesh upload on a real GL context, with a hand-driven clock deciding when
 * each upload window opens. A mesh passed to SetMesh waits in pending while Update moves its
 * bytes, and it becomes the drawable mesh once complete. The tests read the GL objects back and
 * compare them with the CPU data, or watch the mesh table and reference counts that renderers
 * share. The clock has to be advanced between Update calls, because a spent window moves nothing
 * more.
 */
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/Hash.h"
#include "render/GpuMesh.h"
#include "render/RenderClock.h"
#include "render/Renderer.h"
#include "tests/render/GlTestUtil.h"

namespace dvk {
namespace {

double gFakeNow = 0.0;
double FakeNow() { return gFakeNow; }

class UploadTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone, so it has to be tested
    // again here before GL is touched.
    if (IsSkipped()) return;
    gFakeNow = 100.0;
    SetRenderClock(FakeNow);
    ASSERT_TRUE(a.InitGL());
  }
  void TearDown() override {
    // TearDown also follows a skipped SetUp, and most tests leave b unused, so DeInitGL runs here
    // on renderers that never had InitGL.
    a.DeInitGL();
    b.DeInitGL();
    SetRenderClock(nullptr);
    test::GlTest::TearDown();
  }
  // Each call in its own upload window.
  void UpdateUntilReady(Renderer& r, uint64_t hash, int maxCalls = 20) {
    // Gives up silently after maxCalls, so callers still have to check that the mesh is drawable.
    // Each step of 0.02 s is longer than the 0.015 s after which a new window is seen to open
    // below.
    for (int i = 0; i < maxCalls && !(r.mesh && r.mesh->hash == hash); ++i) {
      gFakeNow += 0.02;
      r.Update();
    }
  }
  Renderer a, b;
};

// Vertices filled with a byte pattern that depends on seed.
std::shared_ptr<MeshData> PatternMesh(size_t vertexCount, size_t indexCount, uint8_t seed) {
  auto m = std::make_shared<MeshData>();
  m->vertices.resize(vertexCount);
  auto* bytes = reinterpret_cast<uint8_t*>(m->vertices.data());
  // The pattern repeats after 256 bytes, not after a vertex, so data written at a slightly wrong
  // offset fails the comparison. Seed 5 gives 5, 36, 67 and so on.
  for (size_t i = 0; i < vertexCount * sizeof(Vertex); ++i) bytes[i] = uint8_t(i * 31 + seed);
  m->indices.resize(indexCount);
  // The values are not valid vertex numbers; these tests upload the meshes without drawing them.
  for (size_t i = 0; i < indexCount; ++i) m->indices[i] = uint32_t(i * 2654435761u + seed);
  // Covers just the first 64 bytes, so a mesh needs at least two 56-byte vertices. Those bytes
  // depend on the seed alone: two meshes with the same seed get the same hash whatever their
  // sizes, so different meshes in one test need different seeds.
  m->hash = Hash64(bytes, 64, kHashSeed) ^ seed;
  return m;
}

RGBAImage Picture(int w, int h, uint8_t seed) {
  RGBAImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = uint8_t(i * 7 + seed);
  return img;
}

std::vector<uint8_t> ReadBuffer(GLenum target, GLuint buffer, size_t bytes) {
  std::vector<uint8_t> out(bytes);
  glBindBuffer(target, buffer);
  glGetBufferSubData(target, 0, GLsizeiptr(bytes), out.data());
  glBindBuffer(target, 0);
  return out;
}

TEST_F(UploadTest, UploadedObjectsEqualTheMeshData) {
  auto m = PatternMesh(1000, 3000, 5);
  m->hasSdf = true;
  m->sdfWidth = 5;
  m->sdfHeight = 3;
  // 5 x 3 samples from -1.0 to 2.5 in steps of 0.25, which half floats hold exactly.
  for (int i = 0; i < 15; ++i) m->sdf.push_back(FloatToHalf(float(i) * 0.25f - 1.0f));
  m->sdfRect[0] = -2.0f;
  m->sdfRect[1] = -1.0f;
  m->sdfRect[2] = 2.0f;
  m->sdfRect[3] = 1.0f;
  m->uvTransform[0] = -2.0f;  // offset
  m->uvTransform[1] = -1.0f;
  m->uvTransform[2] = 0.25f;  // scale
  m->uvTransform[3] = 0.5f;
  m->textures = {Picture(3, 5, 1), Picture(4, 4, 2)};
  m->boundsMax[1] = 2.5f;
  m->aspect = 1.7f;
  a.SetMesh(m);
  EXPECT_EQ(a.DrawableMeshInfo(), nullptr);
  UpdateUntilReady(a, m->hash);
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  const GpuMesh& g = *a.mesh;
  EXPECT_TRUE(g.ready);
  EXPECT_EQ(g.data, nullptr) << "the source is released once uploaded";

  const size_t vb = m->vertices.size() * sizeof(Vertex), ib = m->indices.size() * 4;
  EXPECT_EQ(std::memcmp(ReadBuffer(GL_ARRAY_BUFFER, g.vbo, vb).data(), m->vertices.data(), vb), 0);
  // Read through the copy target because the element array binding belongs to the bound vertex
  // array.
  EXPECT_EQ(std::memcmp(ReadBuffer(GL_COPY_READ_BUFFER, g.ebo, ib).data(), m->indices.data(), ib),
            0);
  GLint vaoEbo = 0;
  glBindVertexArray(g.vao);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &vaoEbo);
  glBindVertexArray(0);
  EXPECT_EQ(GLuint(vaoEbo), g.ebo) << "the vertex array keeps its index buffer";

  // A row is 5 * 2 = 10 bytes, not a multiple of 4, so rows taken as padded to 4 bytes would come
  // out shifted.
  const auto sdf = test::ReadTexture(g.sdfTex, GL_RED, GL_HALF_FLOAT, 30);
  EXPECT_EQ(std::memcmp(sdf.data(), m->sdf.data(), 30), 0);
  ASSERT_EQ(g.textures.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const RGBAImage& pic = m->textures[i];
    const auto px = test::ReadTexture(g.textures[i], GL_RGBA, GL_UNSIGNED_BYTE, pic.pixels.size());
    EXPECT_EQ(px, pic.pixels) << "picture " << i;
  }

  EXPECT_FLOAT_EQ(g.sdfTexel[0], 1.0f / 5);
  EXPECT_FLOAT_EQ(g.sdfTexel[1], 1.0f / 3);
  // Scale is 1 / (uv scale * rectangle size), here 1 on both axes. The offsets are 0 because the
  // uv offset and the rectangle's corner are both (-2, -1).
  EXPECT_FLOAT_EQ(g.sdfXf[0], 1.0f / (0.25f * 4));
  EXPECT_FLOAT_EQ(g.sdfXf[1], 1.0f / (0.5f * 2));
  EXPECT_FLOAT_EQ(g.sdfXf[2], 0.0f);
  EXPECT_FLOAT_EQ(g.sdfXf[3], 0.0f);
  // The mean of the two texel sizes in object units: (0.8 + 0.667) / 2 = 0.733.
  EXPECT_FLOAT_EQ(g.sdfTexelObj, (4.0f / 5 + 2.0f / 3) / 2);

  const MeshInfo& info = *a.DrawableMeshInfo();
  EXPECT_EQ(info.hash, m->hash);
  EXPECT_EQ(info.triangles, 1000u);
  EXPECT_TRUE(info.hasPicture);
  EXPECT_TRUE(info.hasSdf);
  EXPECT_FLOAT_EQ(info.aspect, 1.7f);
  EXPECT_FLOAT_EQ(info.boundsMax[1], 2.5f);
  // 56000 vertex bytes, 12000 index bytes, 30 for the field, then 3 * 5 * 4 = 60 and 4 * 4 * 4 =
  // 64 for the pictures.
  const uint64_t expectBytes = vb + ib + 30 + m->textures[0].pixels.size() + 64;
  EXPECT_EQ(a.counters.bytesUploaded, expectBytes);

  a.ClearMesh();
  EXPECT_EQ(a.DrawableMeshInfo(), nullptr);
}

TEST_F(UploadTest, LargeMeshTakesTwoWindowsAndOldMeshStaysDrawable) {
  auto small = PatternMesh(3, 3, 1);
  a.SetMesh(small);
  UpdateUntilReady(a, small->hash);
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);

  // Just under 40 MiB of vertices: 24 MiB fill the first window, and the rest goes with the
  // indices and the picture in the second.
  auto big = PatternMesh((40u << 20) / sizeof(Vertex), 30, 2);
  big->textures = {Picture(8, 8, 3)};
  a.SetMesh(big);
  gFakeNow += 0.02;
  a.Update();
  EXPECT_EQ(a.pending->vertexDone, kUploadWindowBytes);
  EXPECT_EQ(a.DrawableMeshInfo()->hash, small->hash);
  gFakeNow += 0.005;  // same window: nothing moves
  a.Update();
  EXPECT_EQ(a.pending->vertexDone, kUploadWindowBytes);
  EXPECT_EQ(a.DrawableMeshInfo()->hash, small->hash);
  EXPECT_EQ(a.mesh->hash, small->hash);
  gFakeNow += 0.01;  // 0.015 s after the window opened
  a.Update();
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  EXPECT_EQ(a.DrawableMeshInfo()->hash, big->hash);
  EXPECT_EQ(a.shared->meshes.size(), 1u) << "the old mesh went with its last user";
}

TEST_F(UploadTest, FieldWaitsForTheNextWindowAfterSlicesSpentTheBudget) {
  auto m = PatternMesh(kUploadWindowBytes / sizeof(Vertex), 0, 4);
  m->hasSdf = true;
  m->sdfWidth = m->sdfHeight = 2;
  m->sdf.assign(4, 0);
  // 24 MiB is not a multiple of 56: the window starts with the remainder charged.
  const uint64_t rest = kUploadWindowBytes - m->vertices.size() * sizeof(Vertex);
  a.SetMesh(m);
  gFakeNow += 0.02;
  // Opens the window by hand with 25165824 - 449389 * 56 = 40 bytes already spent, so the vertices
  // use it up exactly. Without that charge 40 bytes would stay free, enough for the 8-byte field.
  a.shared->uploadStart = gFakeNow;
  a.shared->uploadBytes = rest;
  a.Update();
  EXPECT_EQ(a.pending->vertexDone, m->vertices.size() * sizeof(Vertex));
  EXPECT_EQ(a.pending->sdfTex, 0u);
  gFakeNow += 0.02;
  a.Update();
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  EXPECT_NE(a.mesh->sdfTex, 0u);
}

TEST_F(UploadTest, RenderersShareOneGpuMeshByHash) {
  ASSERT_TRUE(b.InitGL());
  auto m = PatternMesh(50, 60, 9);
  a.SetMesh(m);
  b.SetMesh(m);
  ASSERT_EQ(a.pending, b.pending);
  EXPECT_EQ(a.pending->refs, 2);
  UpdateUntilReady(a, m->hash);
  const uint64_t uploaded = a.counters.bytesUploaded;
  // The clock has not moved since a finished: b picks up the ready mesh without needing budget of
  // its own.
  b.Update();
  ASSERT_NE(b.DrawableMeshInfo(), nullptr);
  EXPECT_EQ(b.counters.bytesUploaded, 0u) << "uploaded once";
  EXPECT_EQ(a.mesh, b.mesh);

  auto other = PatternMesh(10, 12, 10);
  a.SetMesh(other);
  UpdateUntilReady(a, other->hash);
  EXPECT_GT(a.counters.bytesUploaded, uploaded);
  ASSERT_NE(b.DrawableMeshInfo(), nullptr);
  // Moving a to another mesh drops one of two references; the GL buffers live on for b.
  EXPECT_EQ(b.mesh->refs, 1);
  EXPECT_TRUE(glIsBuffer(b.mesh->vbo));
  EXPECT_EQ(a.shared->meshes.size(), 2u);
}

TEST_F(UploadTest, BadPicturesGetTextureZeroAndTheMeshBecomesReady) {
  auto m = PatternMesh(3, 3, 11);
  RGBAImage empty;
  RGBAImage shortPixels = Picture(4, 4, 1);
  // A 4 x 4 picture needs 64 bytes and this one holds 10.
  shortPixels.pixels.resize(10);
  RGBAImage negative = Picture(2, 2, 1);
  negative.width = -2;
  m->textures = {Picture(2, 2, 5), empty, shortPixels, negative};
  a.SetMesh(m);
  UpdateUntilReady(a, m->hash);
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  // A rejected picture keeps its slot with texture 0, so the later pictures keep their numbers.
  ASSERT_EQ(a.mesh->textures.size(), 4u);
  EXPECT_NE(a.mesh->textures[0], 0u);
  EXPECT_EQ(a.mesh->textures[1], 0u);
  EXPECT_EQ(a.mesh->textures[2], 0u);
  EXPECT_EQ(a.mesh->textures[3], 0u);
}

TEST_F(UploadTest, HandingOverTheDrawableMeshCancelsThePendingOne) {
  auto first = PatternMesh(3, 3, 12);
  a.SetMesh(first);
  UpdateUntilReady(a, first->hash);
  auto second = PatternMesh(3, 3, 13);
  a.SetMesh(second);
  ASSERT_NE(a.pending, nullptr);
  // An arbitrary marker: handing over the mesh already being drawn must not reset it.
  a.renderedKey = 42;
  a.SetMesh(first);
  EXPECT_EQ(a.pending, nullptr);
  EXPECT_EQ(a.shared->meshes.size(), 1u);
  EXPECT_EQ(a.renderedKey, 42u) << "nothing else changes";
  EXPECT_EQ(a.DrawableMeshInfo()->hash, first->hash);
}

TEST_F(UploadTest, FieldWithoutSamplesIsDrawnWithoutOne) {
  auto m = PatternMesh(3, 3, 14);
  m->hasSdf = true;
  m->sdfWidth = 64;
  m->sdfHeight = 64;  // but no samples
  a.SetMesh(m);
  UpdateUntilReady(a, m->hash);
  ASSERT_NE(a.DrawableMeshInfo(), nullptr);
  EXPECT_EQ(a.mesh->sdfTex, 0u);
  EXPECT_FALSE(a.mesh->hasSdf);
}

TEST_F(UploadTest, DetachedOrNullIsIgnored) {
  Renderer detached;
  detached.SetMesh(PatternMesh(3, 3, 15));
  EXPECT_EQ(detached.pending, nullptr);
  a.SetMesh(nullptr);
  EXPECT_EQ(a.pending, nullptr);
}

}  // namespace
}  // namespace dvk
