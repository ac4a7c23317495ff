// Turning a MeshData into GL objects in slices, within the upload budget the
// renderers of a context share, while the previous mesh stays on screen.
#include <GL/glcorearb.h>

#include <algorithm>
#include <cstddef>

#include "render/GlObjects.h"
#include "render/GpuMesh.h"
#include "render/RenderClock.h"
#include "render/Renderer.h"

namespace dvk {

namespace {

// Creates the objects at full size but without contents, which Update fills in over several calls.
// g->data keeps the source alive until then. SetMesh adds a reference only to a mesh it finds in
// the map, so a new one has to start out with its first reference.
GpuMesh* CreateGpuMesh(const std::shared_ptr<const MeshData>& m) {
  GpuMesh* g = new GpuMesh;
  g->hash = m->hash;
  g->data = m;
  g->parts = m->parts;
  g->materials = m->materials;
  g->hasSdf = m->hasSdf;
  g->isModel = m->isModel;
  g->bevelSteps = m->bevelSteps;
  g->indexCount = uint32_t(m->indices.size());

  glGenVertexArrays(1, &g->vao);
  glGenBuffers(1, &g->vbo);
  glGenBuffers(1, &g->ebo);
  glBindVertexArray(g->vao);
  glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(Vertex)), nullptr,
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * sizeof(uint32_t)),
               nullptr, GL_STATIC_DRAW);
  const GLsizei stride = sizeof(Vertex);
  struct Attrib {
    GLint size;
    GLenum type;
    GLboolean normalized;
    size_t offset;
  };
  // The position in this table is the attribute location, so the order must match the vertex
  // shader's inputs. The colour bytes are normalised: 255 arrives as 1.0.
  const Attrib attribs[6] = {
      {3, GL_FLOAT, GL_FALSE, offsetof(Vertex, pos)},
      {3, GL_FLOAT, GL_FALSE, offsetof(Vertex, nrm)},
      {2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv)},
      {4, GL_FLOAT, GL_FALSE, offsetof(Vertex, tan)},
      {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, col)},
      {1, GL_FLOAT, GL_FALSE, offsetof(Vertex, region)},
  };
  for (GLuint loc = 0; loc < 6; ++loc) {
    const Attrib& a = attribs[loc];
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, a.size, a.type, a.normalized, stride,
                          reinterpret_cast<const void*>(a.offset));
  }
  // The vertex array goes first so that it keeps its index buffer.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  return g;
}

void FillInfo(MeshInfo& info, const MeshData& m) {
  info = MeshInfo{};
  std::copy(m.boundsMin, m.boundsMin + 3, info.boundsMin);
  std::copy(m.boundsMax, m.boundsMax + 3, info.boundsMax);
  info.aspect = m.aspect;
  info.strokeHalfWidth = m.strokeHalfWidth;
  info.isModel = m.isModel;
  info.hasSdf = m.hasSdf;
  info.hasPicture = !m.isModel && !m.textures.empty();
  info.hash = m.hash;
  info.triangles = m.indices.size() / 3;
}

// Uploads bytes [done, total) of src into target in slices while the window
// has room. Returns false once the window is full.
bool UploadSlices(GLenum target, GLuint buffer, const uint8_t* src, uint64_t total,
                  uint64_t& done, SharedGL& s, RenderCounters& own) {
  // done belongs to the mesh, so the next call resumes where this one stopped. With 10 bytes of
  // room and 25 left, it sends 10 and returns false. False can also come with the last byte sent,
  // if that filled the window, so Update compares the done counts instead.
  while (done < total) {
    if (s.uploadBytes >= kUploadWindowBytes) return false;
    const uint64_t n = std::min(kUploadWindowBytes - s.uploadBytes, total - done);
    glBindBuffer(target, buffer);
    glBufferSubData(target, GLintptr(done), GLsizeiptr(n), src + done);
    glBindBuffer(target, 0);
    done += n;
    s.uploadBytes += n;
    own.bytesUploaded += n;
    s.counters.bytesUploaded += n;
  }
  return s.uploadBytes < kUploadWindowBytes;
}

// The distance field is sampled through sdfXf from cap uvs made as
// (position - uv offset) * uv scale.
void UploadSdf(GpuMesh& g, const MeshData& m) {
  const int32_t w = m.sdfWidth, h = m.sdfHeight;
  // Texels are two bytes, so an odd width gives rows that are not a multiple of 4: 5 texels take
  // 10 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  g.sdfTex = MakeTex(GL_R16F, w, h, GL_RED, GL_HALF_FLOAT, m.sdf.data(), GL_LINEAR,
                     GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const double fw = std::max(w, 1), fh = std::max(h, 1);
  // The small minimum avoids a division by zero for an empty rectangle; a uv scale of zero is
  // likewise taken as 1 below.
  const double gx = std::max(double(m.sdfRect[2]) - m.sdfRect[0], 1e-9);
  const double gy = std::max(double(m.sdfRect[3]) - m.sdfRect[1], 1e-9);
  const double sx = m.uvTransform[2] != 0.0f ? m.uvTransform[2] : 1.0;
  const double sy = m.uvTransform[3] != 0.0f ? m.uvTransform[3] : 1.0;
  g.sdfTexel[0] = float(1.0 / fw);
  g.sdfTexel[1] = float(1.0 / fh);
  // Undoes the uv transform, then maps the position into the rectangle: uv * xf[0] + xf[2] on the
  // x axis. With offset 0, scale 0.5 and a rectangle from -1 to 3, xf[0] is 0.5 and xf[2] is 0.25.
  // Position 1 has uv 0.5 and lands at 0.5, the middle.
  g.sdfXf[0] = float(1.0 / (sx * gx));
  g.sdfXf[1] = float(1.0 / (sy * gy));
  g.sdfXf[2] = float((m.uvTransform[0] - double(m.sdfRect[0])) / gx);
  g.sdfXf[3] = float((m.uvTransform[1] - double(m.sdfRect[1])) / gy);
  // One texel's size in object units, averaged over both axes.
  g.sdfTexelObj = float((gx / fw + gy / fh) / 2.0);
}

bool SdfIsUsable(const MeshData& m) {
  // The signs are checked first, because a negative size cast to unsigned would become huge.
  return m.sdfWidth > 0 && m.sdfHeight > 0 &&
         m.sdf.size() >= uint64_t(m.sdfWidth) * uint64_t(m.sdfHeight);
}

// Returns 0 for a picture that is empty, larger than the driver allows or short of pixels. Update
// stores that 0 as well, so the material's picture numbers still match their places in the list.
uint32_t UploadPicture(const RGBAImage& pic) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (pic.width <= 0 || pic.height <= 0 || pic.width > maxSize || pic.height > maxSize ||
      pic.pixels.size() < uint64_t(pic.width) * uint64_t(pic.height) * 4)
    return 0;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic.width, pic.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pic.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

// For uploads that go up in one piece. They are charged afterwards and may overshoot the window,
// which then holds back further uploads until it restarts.
void Charge(SharedGL& s, RenderCounters& own, uint64_t bytes) {
  s.uploadBytes += bytes;
  own.bytesUploaded += bytes;
  s.counters.bytesUploaded += bytes;
}

}  // namespace

void Renderer::DropMeshRef(GpuMesh* m) {
  if (!m || --m->refs > 0) return;
  // Taken out of the shared map before it is destroyed, so that SetMesh cannot find a dead mesh
  // under this hash.
  if (shared) shared->meshes.erase(m->hash);
  DestroyGpuMesh(m);
}

void Renderer::SetMesh(std::shared_ptr<const MeshData> m) {
  if (!shared || !m) return;
  // Going back to the mesh already on screen cancels whatever was on its way to replace it.
  if (mesh && mesh->hash == m->hash) {
    DropMeshRef(pending);
    pending = nullptr;
    return;
  }
  if (pending && pending->hash == m->hash) return;
  DropMeshRef(pending);
  pending = nullptr;

  auto found = shared->meshes.find(m->hash);
  if (found != shared->meshes.end()) {
    // Another renderer may have uploaded this mesh in part or in full. The progress is stored in
    // the mesh itself, so either renderer's Update carries it on.
    pending = found->second;
    ++pending->refs;
  } else {
    pending = CreateGpuMesh(m);
    shared->meshes.emplace(m->hash, pending);
  }
  // Kept apart from info until the swap in Update, so that DrawableMeshInfo goes on describing the
  // mesh on screen.
  FillInfo(pendingInfo, *m);
}

void Renderer::Update() {
  if (!shared || !pending) return;
  GpuMesh& g = *pending;
  if (!g.ready && g.data) {
    SharedGL& s = *shared;
    const MeshData& m = *g.data;
    const double now = RenderNow();
    // The window is shared, so the renderer that first finds it expired restarts it for all of
    // them.
    if (now - s.uploadStart > kUploadWindowSeconds) {
      s.uploadStart = now;
      s.uploadBytes = 0;
    }
    // A bound unpack buffer would make the texture uploads below read their pointers as offsets
    // into it.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    const uint64_t vertexBytes = m.vertices.size() * sizeof(Vertex);
    const uint64_t indexBytes = m.indices.size() * sizeof(uint32_t);
    bool room = s.uploadBytes < kUploadWindowBytes;
    if (room) {
      room = UploadSlices(GL_ARRAY_BUFFER, g.vbo,
                          reinterpret_cast<const uint8_t*>(m.vertices.data()), vertexBytes,
                          g.vertexDone, s, counters);
      // Copy-write rather than element-array: the bound vertex array keeps its indices.
      if (room)
        room = UploadSlices(GL_COPY_WRITE_BUFFER, g.ebo,
                            reinterpret_cast<const uint8_t*>(m.indices.data()), indexBytes,
                            g.indexDone, s, counters);
    }

    // Textures wait until both buffers are complete. Without room the field is left for a later
    // call, and the mesh cannot become ready before it.
    if (g.vertexDone == vertexBytes && g.indexDone == indexBytes) {
      if (g.hasSdf && !g.sdfTex && room) {
        if (SdfIsUsable(m)) {
          UploadSdf(g, m);
          Charge(s, counters, uint64_t(m.sdfWidth) * uint64_t(m.sdfHeight) * 2);
        } else {
          g.hasSdf = false;  // a field without samples is drawn as none
        }
      }
      // Room is checked once per picture, and a picture goes up whole, so even one larger than the
      // window gets through.
      while (s.uploadBytes < kUploadWindowBytes && g.picturesDone < m.textures.size()) {
        const RGBAImage& pic = m.textures[g.picturesDone];
        g.textures.push_back(UploadPicture(pic));
        Charge(s, counters, pic.pixels.size());
        ++g.picturesDone;
      }
      if (g.picturesDone == m.textures.size() && (!g.hasSdf || g.sdfTex)) {
        g.ready = true;
        // Drops this mesh's hold on the source data, which is no longer needed once all of it is
        // uploaded.
        g.data.reset();
      }
    }
  }
  // Also reached when another renderer finished the upload. The reference held by pending passes
  // to mesh, so the count stays the same; just the old mesh loses one.
  if (g.ready) {
    DropMeshRef(mesh);
    mesh = pending;
    info = pendingInfo;
    pending = nullptr;
    renderedKey = 0;
  }
}

// Points at a member that the swap in Update overwrites, so callers should not keep it across an
// Update.
const MeshInfo* Renderer::DrawableMeshInfo() const {
  return mesh && mesh->ready ? &info : nullptr;
}

// Drops one reference for each pointer; a mesh that another renderer still uses lives on.
void Renderer::ReleaseMeshes() {
  DropMeshRef(mesh);
  DropMeshRef(pending);
  mesh = pending = nullptr;
}

void Renderer::ClearMesh() {
  ReleaseMeshes();
  renderedKey = 0;
}

}  // namespace dvk
