/*
 * Draws an uploaded mesh with a program chosen for the materials of the frame. The layers' pattern
 * ids and feature bits are packed into a key, and the variant cache turns that key into constants
 * at the head of the fragment source. DrawMesh then makes the program current, sets the frame's
 * uniforms, binds the shared textures and issues the draws, changing material between the parts of
 * a model. The program has to be current before the uniform helpers run, since glUniform calls act
 * on the current program. Sampler uniforms and texture binds agree on unit numbers by convention,
 * so both sides must change together.
 */
#include "render/MeshShading.h"

#include <GL/glcorearb.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "render/GpuMesh.h"
#include "render/SharedGL.h"

namespace dvk {

namespace {

// Leaves the given unit active; DrawMesh goes back to unit 0 at its end.
void BindTex(int unit, uint32_t tex) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, tex);
}

// The mesh's own picture stands in for the host picture on logo shapes.
bool UsesMeshPicture(const GpuMesh& m, const RenderParams& p) {
  // UploadPicture yields 0 for a picture it cannot take, so a zero handle falls back to the host
  // picture.
  return p.useMeshPicture != 0 && !m.isModel && !m.textures.empty() && m.textures[0] != 0;
}

// The shading features any layer uses (bits as the mesh shader reads them).
int32_t Features(const GpuMesh& m, const RenderParams& p) {
  int32_t f = m.isModel ? 64 : 0;
  for (const LayerMat& l : p.layers) {
    // Bits are joined over the layers, so one layer using a feature is enough to set it. With all
    // eight set the value is 255, which fits the eight bits ShadingKey leaves for it.
    f |= (l.matA[2] > 0 ? 1 : 0) | (l.matA[3] > 0 ? 2 : 0) | (l.matB[3] > 0 ? 4 : 0) |
         (l.matE[0] > 0 ? 8 : 0) | (l.matE[1] > 0 ? 16 : 0) | (l.matE[2] > 0 ? 32 : 0) |
         (l.matC[3] > 0.5f ? 128 : 0);
  }
  return f;
}

const char* MeshVertexSource() { return LookupShader("mesh.vert.glsl"); }

// The fragment source with the key's constants after its "#version" line.
std::string SpecializedSource(uint32_t key) {
  const char* source = LookupShader("mesh.frag.glsl");
  std::string text = source ? source : "";
  char defines[96];
  // The key is split back into its halves: 0x00410006 gives patterns 0x6 and features 0x41. The
  // longest result is 58 characters, well within the array.
  std::snprintf(defines, sizeof(defines), "#define MESH_PATTERNS 0x%X\n#define MESH_FEATURES 0x%X\n",
                key & 0xFFFFu, key >> 16);
  // GLSL allows nothing but comments and white space before #version, so the defines go on the
  // line after it. Without a complete version line they are put in front of the text.
  const size_t version = text.find("#version");
  const size_t lineEnd = version == std::string::npos ? std::string::npos : text.find('\n', version);
  if (lineEnd == std::string::npos) return defines + text;
  text.insert(lineEnd + 1, defines);
  return text;
}

void SetFrameUniforms(Program& u, const GpuMesh& m, const RenderParams& p, const float* viewProj,
                      float envMaxLod) {
  glUniformMatrix4fv(u.U("uModel"), 1, GL_FALSE, p.model);
  glUniformMatrix4fv(u.U("uViewProj"), 1, GL_FALSE, viewProj);
  glUniformMatrix3fv(u.U("uNormalMat"), 1, GL_FALSE, p.normalMat);
  glUniformMatrix3fv(u.U("uObjToWorldDir"), 1, GL_FALSE, p.objToWorldDir);
  glUniform1f(u.U("uDepth"), p.depth);
  glUniform3fv(u.U("uCamPos"), 1, p.camPos);
  glUniform1f(u.U("uObjScale"), p.objScale);
  glUniform1f(u.U("uTime"), p.time);
  glUniform1i(u.U("uEnv"), 0);
  glUniform1f(u.U("uEnvMaxLod"), envMaxLod);
  glUniform1f(u.U("uEnvRot"), p.envRot);
  glUniform1f(u.U("uEnvIntensity"), p.envIntensity);
  glUniform3fv(u.U("uEnvTint"), 1, p.envTint);
  glUniform3fv(u.U("uKeyDir"), 1, p.keyDir);
  glUniform3fv(u.U("uKeyColor"), 1, p.keyColor);
  glUniform3fv(u.U("uRimDir"), 1, p.rimDir);
  glUniform3fv(u.U("uRimColor"), 1, p.rimColor);
  glUniform3fv(u.U("uSweepN"), 1, p.sweepN);
  glUniform3fv(u.U("uSweepColor"), 1, p.sweepColor);
  glUniform1f(u.U("uSweepWidth"), p.sweepWidth);
  glUniform4fv(u.U("uShine"), 1, p.shine);
  glUniform3fv(u.U("uShineColor"), 1, p.shineColor);

  // The layers are flattened because a uniform array is uploaded from consecutive floats. Layer i
  // starts at i * 4, so matC[3] of layer 2 lands in c[11]. The loop relies on p.layers having
  // three entries.
  float albedo[9], a[12], b[12], c[12], d[12], e[12];
  for (int i = 0; i < 3; ++i) {
    const LayerMat& l = p.layers[i];
    for (int k = 0; k < 3; ++k) albedo[i * 3 + k] = l.albedo[k];
    for (int k = 0; k < 4; ++k) {
      a[i * 4 + k] = l.matA[k];
      b[i * 4 + k] = l.matB[k];
      c[i * 4 + k] = l.matC[k];
      d[i * 4 + k] = l.matD[k];
      e[i * 4 + k] = l.matE[k];
    }
  }
  glUniform3fv(u.U("uAlbedo"), 3, albedo);
  glUniform4fv(u.U("uMatA"), 3, a);
  glUniform4fv(u.U("uMatB"), 3, b);
  glUniform4fv(u.U("uMatC"), 3, c);
  glUniform4fv(u.U("uMatD"), 3, d);
  glUniform4fv(u.U("uMatE"), 3, e);

  glUniform1i(u.U("uSDF"), 1);
  glUniform2fv(u.U("uSdfTexel"), 1, m.sdfTexel);
  glUniform4fv(u.U("uSdfXf"), 1, m.sdfXf);
  glUniform1f(u.U("uSdfTexelObj"), m.sdfTexelObj);
  // The field is reported as present only when its texture exists too, as unit 1 otherwise holds
  // the zero texture.
  glUniform1i(u.U("uHasSdf"), m.hasSdf && m.sdfTex ? 1 : 0);
  glUniform1f(u.U("uBevelW"), p.bevelW);
  glUniform3fv(u.U("uLiftAxis"), 1, p.liftAxis);
  glUniform1i(u.U("uBevelProfile"), p.bevelProfile);
  glUniform1i(u.U("uModelOverride"), p.modelOverride);
  glUniform1i(u.U("uMeshBevel"), m.bevelSteps > 0 ? 1 : 0);
  glUniform1i(u.U("uInput"), 2);
  glUniform1i(u.U("uTexBase"), 3);
  glUniform1i(u.U("uTexMR"), 4);
  glUniform1i(u.U("uTexNormal"), 5);
  glUniform1i(u.U("uTexEmissive"), 6);
  glUniform1f(u.U("uOpacity"), 1.0f);
  glUniform1i(u.U("uFeatures"), Features(m, p));
}

// Returns 0 for a negative or too large index, which callers read as no texture. The sign is
// tested before the cast, which would turn -1 into a huge number.
uint32_t TextureOf(const GpuMesh& m, int32_t picture) {
  return picture >= 0 && size_t(picture) < m.textures.size() ? m.textures[size_t(picture)] : 0;
}

void SetPartMaterial(Program& u, const SharedGL& s, const GpuMesh& m, const ModelMaterial& mat) {
  const uint32_t base = TextureOf(m, mat.texBase), mr = TextureOf(m, mat.texMR);
  const uint32_t nrm = TextureOf(m, mat.texNormal), emi = TextureOf(m, mat.texEmissive);
  glUniform4fv(u.U("uBaseColor"), 1, mat.baseColor);
  glUniform4f(u.U("uMRE"), mat.metallic, mat.roughness, nrm ? 1.0f : 0.0f,
              mat.blend ? 0.0f : 0.02f);
  glUniform3fv(u.U("uEmissive"), 1, mat.emissive);
  glUniform4i(u.U("uTexFlags"), base ? 1 : 0, mr ? 1 : 0, nrm ? 1 : 0, emi ? 1 : 0);
  // Each unit gets a texture even when the material has none, so nothing from the previous part
  // stays bound. uTexFlags tells the shader which ones are real.
  BindTex(3, base ? base : s.whiteTex);
  BindTex(4, mr ? mr : s.whiteTex);
  BindTex(5, nrm ? nrm : s.flatNormalTex);
  BindTex(6, emi ? emi : s.whiteTex);
}

}  // namespace

uint32_t ShadingKey(const GpuMesh& m, const RenderParams& p) {
  uint32_t patterns = 0;
  for (const LayerMat& l : p.layers) {
    // Adding 0.5 rounds the float to the nearest id: 2.0 becomes 2.5 and sets bit 2, value 4. Id 0
    // sets no bit, and ids from 16 up are dropped so they cannot spill into the feature half.
    const float id = l.matB[0] + 0.5f;
    if (id >= 1.0f && id < 16.0f) patterns |= 1u << int(id);
  }
  return patterns | uint32_t(Features(m, p)) << 16;
}

// The same key can give the generic program in one frame and the specialised one later, so the
// result should be asked for at each draw and not kept.
Program& MeshProgramFor(SharedGL& s, uint32_t key) {
  static const VariantRecipe kRecipe = {"mesh", kMeshVariantCap, MeshVertexSource,
                                        SpecializedSource};
  return VariantFor(s.meshVariants, key, s.meshProg, kRecipe, s.builds);
}

void DrawMesh(SharedGL& s, const GpuMesh& m, const RenderParams& p, const float viewProj[16],
              const MeshTextures& tex) {
  Program& u = MeshProgramFor(s, ShadingKey(m, p));
  glUseProgram(u.id);
  SetFrameUniforms(u, m, p, viewProj, tex.envMaxLod);

  const bool meshPicture = UsesMeshPicture(m, p);
  const HostInput* in = tex.input;
  const bool hostPicture = in && in->texture != 0;
  // The mesh's own picture fills its whole texture, while the host picture may cover just the part
  // up to maxU and maxV.
  if (meshPicture)
    glUniform2f(u.U("uInputMaxUV"), 1.0f, 1.0f);
  else if (in)
    glUniform2f(u.U("uInputMaxUV"), in->maxU, in->maxV);
  else
    glUniform2f(u.U("uInputMaxUV"), 1.0f, 1.0f);
  glUniform1i(u.U("uHasInput"), meshPicture || hostPicture ? 1 : 0);

  BindTex(0, tex.env ? tex.env : s.whiteTex);
  BindTex(1, m.sdfTex ? m.sdfTex : s.zeroTex);
  BindTex(2, meshPicture ? m.textures[0] : hostPicture ? in->texture : s.whiteTex);
  glBindVertexArray(m.vao);

  if (!m.isModel || m.parts.empty()) {
    // Uniform values persist in a program between draws, so the plain material is written out in
    // full; otherwise the last part of an earlier model would show through.
    glUniform4f(u.U("uBaseColor"), 0.8f, 0.8f, 0.8f, 1.0f);
    glUniform4f(u.U("uMRE"), 0.0f, 0.5f, 0.0f, 0.0f);
    glUniform3f(u.U("uEmissive"), 0.0f, 0.0f, 0.0f);
    glUniform4i(u.U("uTexFlags"), 0, 0, 0, 0);
    BindTex(3, s.whiteTex);
    BindTex(4, s.whiteTex);
    BindTex(5, s.flatNormalTex);
    BindTex(6, s.whiteTex);
    glDrawElements(GL_TRIANGLES, GLsizei(m.indexCount), GL_UNSIGNED_INT, nullptr);
  } else {
    const ModelMaterial fallback;  // 0.8 grey, roughness 0.5, two-sided, opaque
    for (const MeshData::Part& part : m.parts) {
      const bool known = part.material >= 0 && size_t(part.material) < m.materials.size();
      SetPartMaterial(u, s, m, known ? m.materials[size_t(part.material)] : fallback);
      // Summed in 64 bits so that a large firstIndex plus the count cannot wrap round and pass the
      // check.
      const uint64_t end = uint64_t(part.firstIndex) + part.indexCount;
      if (part.indexCount == 0 || end > m.indexCount) continue;  // never past the buffer
      // With an index buffer bound the pointer is a byte offset, at four bytes an index:
      // firstIndex 300 becomes 1200.
      glDrawElements(GL_TRIANGLES, GLsizei(part.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(uintptr_t(part.firstIndex) * 4));
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace dvk
