// The mesh program's side of the scene pass: its uniforms from the frame's
// settings and the uploaded mesh, its texture units, and the draws.
#pragma once
#include <cstdint>

#include "render/Program.h"
#include "render/RenderTypes.h"

namespace dvk {

struct SharedGL;
struct GpuMesh;

constexpr int kBevelProfileCount = 5;  // round, chamfer, soft, double, groove

// Full rise of each bevel profile in bevel widths: the mesh shader's
// profileHeight(profile, 1). The plug-in sizes the object's depth box with it;
// a test holds it to the shader.
constexpr float kBevelRise[kBevelProfileCount] = {1.0f, 1.0f, 0.45f, 0.8f, 0.462f};

// Pattern ids (bits 0..15) and shading features (bits 16..23) a frame's
// materials use: the key of the mesh program specialised for them.
uint32_t ShadingKey(const GpuMesh& mesh, const RenderParams& params);

// The mesh program for key: its specialised program once the driver has built
// it in the background (SharedGL::meshVariants, at most kMeshVariantCap, the
// least recently used replaced first), else the generic SharedGL::meshProg,
// which also serves every key on a driver that cannot build in the background.
constexpr size_t kMeshVariantCap = 40;
Program& MeshProgramFor(SharedGL& shared, uint32_t key);

// What the scene pass binds besides the mesh.
struct MeshTextures {
  uint32_t env = 0;        // prefiltered environment (unit 0)
  float envMaxLod = 0.0f;  // its highest level
  const HostInput* input = nullptr;  // the host picture of the frame, or null
};

// Uses the mesh program with every uniform set from params (viewProj already
// cropped to the region), binds units 0..6 and draws the mesh: one draw for a
// shape or a model without parts, else one per part with its material. The
// target, depth test and culling are the caller's; leaves the mesh's vertex
// array bound.
void DrawMesh(SharedGL& shared, const GpuMesh& mesh, const RenderParams& params,
              const float viewProj[16], const MeshTextures& textures);

}  // namespace dvk
