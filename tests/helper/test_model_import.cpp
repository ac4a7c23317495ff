// Model import: real files from Assimp's test models and small generated
// ones, read in process and through the built tvximport program, and the
// mesh cache file it writes read back by the core reader.
#include <assimp/scene.h>
#include <assimp/types.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/Files.h"
#include "core/MeshCache.h"
#include "core/Paths.h"
#include "helper/MemCap.h"
#include "helper/ModelImport.h"
#include "helper/ModelTextures.h"
#include "tests/helper/ToolRun.h"
#include "tests/support/TestSupport.h"
#include "tools/common/PngIO.h"

namespace dvk {
namespace {

using test::RunTool;
using test::Slurp;

const std::string kModels = "/usr/share/assimp/models/";

// One file stands for the whole package; tests that need the models skip themselves without it.
bool HaveModels() { return FileExists(kModels + "OBJ/spider.obj"); }

size_t Triangles(const MeshData& m) { return m.indices.size() / 3; }

// Parts tile the index list in material order and every index names a vertex.
void ExpectConsistent(const MeshData& m, const std::string& what) {
  // Each part must start where the one before ended: parts of 6 and 9 indices start at 0 and 6,
  // and the final 15 must equal the length of the index list. That rules out gaps, overlaps and
  // indices that belong to no part.
  uint32_t next = 0;
  for (const MeshData::Part& p : m.parts) {
    EXPECT_EQ(p.firstIndex, next) << what;
    EXPECT_EQ(p.indexCount % 3, 0u) << what;
    EXPECT_GE(p.material, 0) << what;
    EXPECT_LT(size_t(p.material), m.materials.size()) << what;
    next += p.indexCount;
  }
  EXPECT_EQ(next, m.indices.size()) << what;
  // Fatal, so a broken mesh reports its first bad index and not thousands of them.
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size()) << what;
  for (const Vertex& v : m.vertices) {
    EXPECT_EQ(v.region, 3.0f);
    // The squared length is compared, which is 1 for a unit normal, so no root is needed.
    EXPECT_NEAR(v.nrm[0] * v.nrm[0] + v.nrm[1] * v.nrm[1] + v.nrm[2] * v.nrm[2], 1.0f, 1e-3f);
    // The fourth tangent component is a sign, so 0 or a blend of the two signs is a failure.
    EXPECT_TRUE(v.tan[3] == 1.0f || v.tan[3] == -1.0f);
  }
  for (const RGBAImage& t : m.textures)
    EXPECT_EQ(t.pixels.size(), size_t(t.width) * t.height * 4) << what;
}

TEST(ModelImport, RealFilesRoundTripThroughTheMeshCache) {
  if (!HaveModels()) GTEST_SKIP() << "assimp-testmodels not installed";
  const std::string dir = test::MakeTempDir("roundtrip");
  struct Case {
    const char* file;
    size_t minTextures;
  } cases[] = {
      {"OBJ/spider.obj", 4},
      {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 1},
      {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1},  // embedded picture
      {"FBX/spider.fbx", 0},
      {"PLY/cube.ply", 0},
      {"STL/Spider_binary.stl", 0},
  };
  for (const Case& c : cases) {
    const std::string in = kModels + c.file, out = dir + "/m.dvkm";
    // The cases share one output path, so without this a run that wrote nothing could pass on the
    // previous case's file.
    RemoveFile(out);
    std::string err;
    ASSERT_EQ(RunTool({"--in", in, "--out", out}, &err), 0) << c.file << " " << err;
    const std::string bytes = Slurp(out);
    MeshData read;
    std::string error;
    ASSERT_TRUE(DeserializeMesh(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read,
                                error))
        << c.file << ": " << error;
    EXPECT_TRUE(read.isModel);
    // The size worked out from the mesh must match the bytes on disk, which ties the size formula
    // to the writer.
    EXPECT_EQ(MeshCacheFileSize(read), bytes.size()) << c.file;
    EXPECT_GE(read.textures.size(), c.minTextures) << c.file;
    ExpectConsistent(read, c.file);

    MeshData direct;
    // Imports the same file again in this process. Any difference from the mesh read back then
    // comes from the program's settings or from writing and reading the cache.
    ASSERT_TRUE(ImportScene(in, FileExt(in) == "stl", 3000000, direct, error)) << error;
    EXPECT_EQ(read.vertices.size(), direct.vertices.size()) << c.file;
    EXPECT_EQ(read.indices, direct.indices) << c.file;
    EXPECT_EQ(read.textures.size(), direct.textures.size()) << c.file;
    if (c.minTextures > 0) {
      // Goes through the first part, so the material checked is one that triangles really use.
      EXPECT_GE(read.materials[size_t(read.parts[0].material)].texBase, 0) << c.file;
    }
  }
}

TEST(ModelImport, TriangleBudgetHolds) {
  if (!HaveModels()) GTEST_SKIP() << "assimp-testmodels not installed";
  struct Case {
    const char* file;
    uint64_t budget;
  } cases[] = {
      {"STL/Wuson.stl", 1000},                                   // welded, one material
      {"PLY/Wuson.ply", 1000},                                   // every face on its own vertices
      {"OBJ/spider.obj", 1000},                                  // several materials
      {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 5000},
  };
  for (const Case& c : cases) {
    MeshData full, reduced;
    std::string error;
    // A budget of 50 million is meant to leave the model whole, as the yardstick for the reduced
    // one.
    ASSERT_TRUE(ImportScene(kModels + c.file, false, 50000000, full, error)) << error;
    // A model already within its budget would not test the reduction at all.
    ASSERT_GT(Triangles(full), c.budget) << c.file;
    ASSERT_TRUE(ImportScene(kModels + c.file, false, c.budget, reduced, error)) << error;
    // The result may overshoot by a twentieth and must keep at least a quarter: a budget of 1,000
    // accepts 250 to 1,050 triangles. The lower bound catches a reduction that throws away far too
    // much.
    EXPECT_LE(Triangles(reduced), c.budget + c.budget / 20) << c.file;
    EXPECT_GE(Triangles(reduced), c.budget / 4) << c.file;
    EXPECT_EQ(reduced.parts.size(), full.parts.size()) << c.file;  // every material keeps its part
    // Reduction shortens the index list only; vertices that no triangle uses any more stay in
    // place.
    EXPECT_EQ(reduced.vertices.size(), full.vertices.size()) << c.file;
    ExpectConsistent(reduced, c.file);
  }
}

TEST(ModelImport, BudgetPerMaterialList) {
  // 4,000 triangles in one list, budget 1,000: the list aims at 3,000 indices.
  MeshData m;
  const int n = 41;  // a 40 x 40 grid of quads gives 3,200 triangles; two layers 6,400
  for (int layer = 0; layer < 2; ++layer)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        Vertex v{};
        v.pos[0] = float(x);
        v.pos[1] = float(y);
        // A ripple of at most 0.01 gives the layers some shape, so the reduction works on more
        // than two flat planes.
        v.pos[2] = float(layer) + 0.01f * std::sin(float(x * y));
        m.vertices.push_back(v);
      }
  std::vector<std::vector<uint32_t>> lists(3);
  for (int layer = 0; layer < 2; ++layer)
    for (int y = 0; y + 1 < n; ++y)
      for (int x = 0; x + 1 < n; ++x) {
        // Vertices were pushed layer by layer and row by row, so layer 1 starts at 41 x 41 = 1681,
        // and a + n is the vertex one row up.
        const uint32_t a = uint32_t(layer * n * n + y * n + x);
        // The position in lists is the material number. List 1 stays empty on purpose, so the
        // parts must carry materials 0 and 2 and not be renumbered.
        std::vector<uint32_t>& l = lists[layer == 0 ? 0 : 2];
        // Two triangles with the same winding, sharing the diagonal from a + 1 to a + n.
        l.insert(l.end(), {a, a + 1, a + uint32_t(n), a + 1, a + uint32_t(n) + 1, a + uint32_t(n)});
      }
  BuildParts(lists, 1600, m);  // 6,400 triangles: a quarter of each list
  ASSERT_EQ(m.parts.size(), 2u);  // the empty list gives no part
  EXPECT_EQ(m.parts[0].material, 0);
  EXPECT_EQ(m.parts[1].material, 2);
  // A layer has 3,200 triangles, or 9,600 indices. The budget is 1,600 of 6,400 triangles, so a
  // quarter, 2,400 indices, is the aim, and 120 is the twentieth allowed on top.
  EXPECT_LE(m.parts[0].indexCount, 2400u + 120u);
  EXPECT_LE(m.parts[1].indexCount, 2400u + 120u);
  EXPECT_EQ(m.parts[1].firstIndex, m.parts[0].indexCount);
}

// A small OBJ scene in dir: a quad per material, materials named in mtl.
void WriteObj(const std::string& dir, const std::string& name, const std::string& mtl,
              const std::vector<std::string>& materials) {
  std::string obj = mtl.empty() ? "" : "mtllib " + name + ".mtl\n";
  // OBJ indices start at 1 and run on through the whole file, so each quad moves the base by 4:
  // the second one uses 5 to 8.
  int base = 1;
  // Without materials one quad is still written, so the file always has a face.
  for (size_t i = 0; i < std::max<size_t>(1, materials.size()); ++i) {
    // Quads are 1 wide and start 2 apart, so neighbours share no corner that could be welded.
    const float x = float(i) * 2.0f;
    for (const char* corner : {"0 0", "1 0", "1 1", "0 1"}) {
      float cx = 0, cy = 0;
      std::sscanf(corner, "%f %f", &cx, &cy);
      obj += "v " + std::to_string(x + cx) + " " + std::to_string(cy) + " 0.5\n";
      obj += "vt " + std::string(corner) + "\n";
    }
    if (!materials.empty()) obj += "usemtl " + materials[i] + "\n";
    obj += "f";
    // Every v line is followed by its vt line, so one number serves for both position and texture
    // coordinate.
    for (int k = 0; k < 4; ++k) obj += " " + std::to_string(base + k) + "/" + std::to_string(base + k);
    obj += "\n";
    base += 4;
  }
  test::WriteText(dir + "/" + name + ".obj", obj);
  if (!mtl.empty()) test::WriteText(dir + "/" + name + ".mtl", mtl);
}

void WritePicture(const std::string& path, int w, int h, uint8_t red) {
  // All channels start at 255, so the picture is opaque and only red tells one from another.
  std::vector<uint8_t> px(size_t(w) * h * 4, 255);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = red;
  // A fatal failure leaves only this helper; the calling test runs on.
  ASSERT_TRUE(WritePng(path, w, h, px.data()));
}

TEST(ModelImport, TexturesFoundByLastComponentAndShared) {
  const std::string dir = test::MakeTempDir("tex");
  MakeDirs(dir + "/textures");
  MakeDirs(dir + "/tex");
  WritePicture(dir + "/textures/wood.png", 4, 2, 10);
  WritePicture(dir + "/tex/metal.png", 2, 2, 200);
  // Neither picture lies where its material says. Only the last component, wood.png or metal.png,
  // can be found, in the textures and tex folders beside the model. The backslashes must count as
  // separators here too.
  WriteObj(dir, "shared",
           "newmtl a\nKd 1 1 1\nmap_Kd C:\\Users\\art\\maps\\wood.png\n"
           "newmtl b\nKd 1 0 0\nmap_Kd C:\\Users\\art\\maps\\wood.png\nmap_Ks /no/such/missing.png\n"
           "newmtl c\nKd 0 1 0\nmap_Kd /no/such/missing.png\nmap_Ke other/metal.png\n",
           {"a", "b", "c"});
  MeshData m;
  std::string error;
  ASSERT_TRUE(ImportScene(dir + "/shared.obj", false, 3000000, m, error)) << error;
  ASSERT_EQ(m.materials.size(), 3u);  // obj's default material dropped as unused
  EXPECT_EQ(m.materials[0].texBase, 0);
  EXPECT_EQ(m.materials[1].texBase, 0);  // the same path shares one picture
  EXPECT_EQ(m.materials[2].texBase, -1);
  // Pictures are numbered in the order they are loaded: wood.png took 0, and the missing files
  // took no number.
  EXPECT_EQ(m.materials[2].texEmissive, 1);
  EXPECT_EQ(m.materials[2].emissive[0], 1.0f);  // an emissive map lights a black emission
  ASSERT_EQ(m.textures.size(), 2u);
  EXPECT_EQ(m.textures[0].width, 4);
  // The red value 10 shows that the picture is wood.png and not metal.png, which has 200.
  EXPECT_EQ(m.textures[0].pixels[0], 10);
  // Green is 0 in b's Kd, so the colour factor is kept beside the picture and not reset to white.
  EXPECT_EQ(m.materials[1].baseColor[1], 0.0f);
}

TEST(ModelImport, MaterialFactors) {
  const std::string dir = test::MakeTempDir("mat");
  // glTF: the PBR factors as given, roughness kept off zero, blending, one side.
  std::string bin(44, '\0');
  // The buffer holds 36 bytes of positions (9 floats), then 6 bytes of indices (3 of 16 bits),
  // then 2 bytes of padding up to 44. The bufferViews below repeat these offsets and lengths, so
  // they must change together.
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint16_t idx[3] = {0, 1, 2};
  std::memcpy(&bin[0], pos, 36);
  std::memcpy(&bin[36], idx, 6);
  test::WriteText(dir + "/t.bin", bin);
  WritePicture(dir + "/mr.png", 2, 2, 0);
  test::WriteText(dir + "/t.gltf", R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,1],"metallicFactor":0.3,"roughnessFactor":0.01,
"metallicRoughnessTexture":{"index":0}},"emissiveFactor":[0.2,0,0],"alphaMode":"BLEND","doubleSided":false}],
"textures":[{"source":0}],"images":[{"uri":"mr.png"}],"buffers":[{"uri":"t.bin","byteLength":44}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})");
  MeshData g;
  std::string error;
  ASSERT_TRUE(ImportScene(dir + "/t.gltf", false, 3000000, g, error)) << error;
  ASSERT_EQ(g.materials.size(), 1u);
  const ModelMaterial& pbr = g.materials[0];
  EXPECT_FLOAT_EQ(pbr.baseColor[1], 0.5f);
  EXPECT_FLOAT_EQ(pbr.metallic, 0.3f);
  // The file says 0.01, which is raised to the floor of 0.02.
  EXPECT_FLOAT_EQ(pbr.roughness, 0.02f);
  EXPECT_FLOAT_EQ(pbr.emissive[0], 0.2f);
  EXPECT_TRUE(pbr.blend);
  EXPECT_FALSE(pbr.twoSided);
  EXPECT_EQ(pbr.texMR, 0);
  EXPECT_EQ(pbr.texBase, -1);

  // Classic: roughness from the Phong exponent, a bright specular on a glossy
  // surface reads as metal, dissolve below 1 blends.
  WriteObj(dir, "phong", "newmtl p\nKd 0.2 0.4 0.6\nKs 1 1 1\nNs 200\nd 0.5\n", {"p"});
  MeshData o;
  ASSERT_TRUE(ImportScene(dir + "/phong.obj", false, 3000000, o, error)) << error;
  ASSERT_EQ(o.materials.size(), 1u);
  const ModelMaterial& phong = o.materials[0];
  // The exponent Ns becomes sqrt(2 / (Ns + 2)): 200 gives sqrt(2 / 202), about 0.0995.
  EXPECT_NEAR(phong.roughness, std::sqrt(2.0f / 202.0f), 1e-5f);
  EXPECT_FLOAT_EQ(phong.metallic, 0.6f);
  EXPECT_FLOAT_EQ(phong.baseColor[2], 0.6f);
  // The alpha of the base colour is the dissolve value from the d line.
  EXPECT_FLOAT_EQ(phong.baseColor[3], 0.5f);
  EXPECT_TRUE(phong.blend);
}

TEST(ModelImport, TextureCacheRemembersAnswers) {
  const std::string dir = test::MakeTempDir("cache");
  WritePicture(dir + "/a.png", 2, 2, 1);
  std::vector<RGBAImage> textures;
  TexCache cache;
  cache.folder = dir;
  // The cache only points at the list; the pictures belong to the caller, whose vector must
  // outlive it.
  cache.textures = &textures;
  EXPECT_EQ(LoadTexture(cache, aiString("a.png")), 0);
  EXPECT_EQ(LoadTexture(cache, aiString("b.png")), -1);
  // The file exists from here on, so the -1 that follows can only be the remembered answer.
  WritePicture(dir + "/b.png", 2, 2, 1);
  EXPECT_EQ(LoadTexture(cache, aiString("b.png")), -1);  // a failed path is not retried
  // Answers are kept by the path as written, so the same file under a second path is loaded again
  // and takes the next number.
  EXPECT_EQ(LoadTexture(cache, aiString("x\\y\\a.png")), 1);  // another path, the same file
  EXPECT_EQ(LoadTexture(cache, aiString("")), -1);
  // Two pictures of 2 x 2 pixels at 4 bytes are 16 bytes each; failed lookups add nothing.
  EXPECT_EQ(cache.totalBytes, 32u);
  EXPECT_EQ(BaseName("C:\\a/b\\c.png"), "c.png");
  EXPECT_EQ(BaseName("c.png"), "c.png");
  // A bare file name gives ".", so joining a picture's name to the folder still yields a usable
  // path.
  EXPECT_EQ(ModelFolder("m.obj"), ".");
  EXPECT_EQ(ModelFolder("d\\m.obj"), "d");
}

TEST(ModelImport, RawEmbeddedTextures) {
  aiScene scene;
  scene.mNumTextures = 2;
  // The scene's destructor deletes the array, both textures and their texels, so all of them must
  // come from new and nothing is freed here.
  scene.mTextures = new aiTexture*[2];
  // 2 x 2 texels in the file's BGRA, top row first.
  aiTexture* small = scene.mTextures[0] = new aiTexture();
  small->mWidth = 2;
  small->mHeight = 2;
  small->pcData = new aiTexel[4];
  for (unsigned i = 0; i < 4; ++i) {
    // Channels lie 10 apart and texels 1 apart, so each output byte can be traced: 22 is the red
    // of texel 2.
    small->pcData[i].b = uint8_t(i);
    small->pcData[i].g = uint8_t(10 + i);
    small->pcData[i].r = uint8_t(20 + i);
    small->pcData[i].a = uint8_t(30 + i);
  }
  aiTexture* wide = scene.mTextures[1] = new aiTexture();
  // One texel past the limit, and only one row high, so it is the side length that gets refused
  // and not the amount of memory.
  wide->mWidth = kMaxRawTextureSide + 1;
  wide->mHeight = 1;
  wide->pcData = new aiTexel[wide->mWidth];
  std::vector<RGBAImage> textures;
  TexCache cache;
  cache.scene = &scene;
  cache.textures = &textures;
  // A name of '*' and a number picks an embedded texture by its index.
  ASSERT_EQ(LoadTexture(cache, aiString("*0")), 0);
  EXPECT_EQ(LoadTexture(cache, aiString("*1")), -1);  // wider than 8192
  EXPECT_EQ(LoadTexture(cache, aiString("*7")), -1);  // no such texture, no such file
  ASSERT_EQ(textures.size(), 1u);
  // RGBA, rows from the bottom: texels 2, 3 then 0, 1.
  EXPECT_EQ(textures[0].pixels, (std::vector<uint8_t>{22, 12, 2, 32, 23, 13, 3, 33,
                                                      20, 10, 0, 30, 21, 11, 1, 31}));
}

TEST(ModelImport, CombinedMetalRoughness) {
  RGBAImage metal, rough;
  metal.width = 2;
  metal.height = 1;
  metal.pixels = {10, 0, 0, 255, 20, 0, 0, 255};
  rough.width = 1;
  rough.height = 1;
  rough.pixels = {99, 0, 0, 255};
  const RGBAImage both = CombineMetalRoughness(&metal, &rough);
  // Green takes the roughness and blue the metalness, each from the red channel of its source. The
  // 1 x 1 roughness picture is spread over the 2 x 1 result, so 99 appears in both pixels.
  EXPECT_EQ(both.pixels, (std::vector<uint8_t>{255, 99, 10, 255, 255, 99, 20, 255}));
  // A missing picture fills its channel with 255, which changes nothing when the channel is
  // multiplied by a factor.
  const RGBAImage roughOnly = CombineMetalRoughness(nullptr, &rough);
  EXPECT_EQ(roughOnly.pixels, (std::vector<uint8_t>{255, 99, 255, 255}));
}

TEST(ModelImport, ZUpFormatsAreTurned) {
  const std::string dir = test::MakeTempDir("zup");
  // The same triangle goes into both files, lying flat at z = 2, so a difference in the results
  // comes from the format alone.
  const std::string facet =
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 2\nvertex 1 0 2\nvertex 0 1 2\n"
      "endloop\nendfacet\nendsolid t\n";
  test::WriteText(dir + "/t.stl", facet);
  test::WriteText(dir + "/t.obj", "v 0 0 2\nv 1 0 2\nv 0 1 2\nf 1 2 3\n");
  for (const char* name : {"t.stl", "t.obj"}) {
    const std::string out = dir + "/" + name + ".dvkm";
    ASSERT_EQ(RunTool({"--in", dir + "/" + name, "--out", out}), 0) << name;
    const std::string bytes = Slurp(out);
    MeshData m;
    std::string error;
    ASSERT_TRUE(DeserializeMesh(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m,
                                error));
    ASSERT_EQ(m.materials.size(), 1u);  // no materials of its own: one default
    const bool turned = std::string(name) == "t.stl";
    // Turning maps (x, y, z) to (x, z, -y). The corner (0, 1, 2) becomes (0, 2, -1), which gives
    // the STL its highest y of 2 and lowest z of -1, while the OBJ keeps 1 and 2.
    EXPECT_FLOAT_EQ(m.boundsMax[1], turned ? 2.0f : 1.0f) << name;
    EXPECT_FLOAT_EQ(m.boundsMin[2], turned ? -1.0f : 2.0f) << name;
    // The normal has to turn with the points, from the z axis to y. Its sign is left open.
    EXPECT_NEAR(std::fabs(m.vertices[0].nrm[turned ? 1 : 2]), 1.0f, 1e-5f) << name;
  }
}

TEST(ModelImport, VertexColoursAndDefaults) {
  const std::string dir = test::MakeTempDir("colour");
  test::WriteText(dir + "/c.ply",
                  "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                  "property float z\nproperty float red\nproperty float green\nproperty float blue\n"
                  "property float alpha\nelement face 1\nproperty list uchar int vertex_indices\n"
                  "end_header\n0 0 0 0.5 1.2 -0.1 0.25\n1 0 0 0.5 1.2 -0.1 0.25\n"
                  "0 1 0 0.5 1.2 -0.1 0.25\n3 0 1 2\n");
  test::WriteText(dir + "/p.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  MeshData c, p;
  std::string error;
  ASSERT_TRUE(ImportScene(dir + "/c.ply", false, 3000000, c, error)) << error;
  ASSERT_TRUE(ImportScene(dir + "/p.obj", false, 3000000, p, error)) << error;
  for (const Vertex& v : c.vertices) {
    // Colours are scaled by 255, rounded and clamped: 0.5 is 127.5 and becomes 128, 1.2 is held at
    // 255, -0.1 at 0, and 0.25 is 63.75 and becomes 64.
    EXPECT_EQ(v.col[0], 128);
    EXPECT_EQ(v.col[1], 255);
    EXPECT_EQ(v.col[2], 0);
    EXPECT_EQ(v.col[3], 64);
  }
  for (const Vertex& v : p.vertices) {
    // The bitwise AND is 255 only if all four channels are 255.
    EXPECT_EQ(v.col[0] & v.col[1] & v.col[2] & v.col[3], 255);  // no colours: white
    EXPECT_FLOAT_EQ(v.nrm[2], 1.0f);                             // smooth normals made
  }
}

TEST(ModelImport, RefusedAllocationNamesTheCause) {
  const std::string dir = test::MakeTempDir("cap");
  test::WriteText(dir + "/junk.fbx", "Kaydara FBX Binary  \x00\x1a\x00 truncated");
  MeshData m;
  std::string error;
  gMemCapHit = true;  // as if the cap had refused an allocation inside the importer
  EXPECT_FALSE(ImportScene(dir + "/junk.fbx", false, 3000000, m, error));
  // Cleared straight after the call, because the flag is shared by the whole process and would
  // change the messages of later tests.
  gMemCapHit = false;
  EXPECT_EQ(error, kMemCapMessage);
}

TEST(ModelImport, FailuresAndStatuses) {
  const std::string dir = test::MakeTempDir("fail");
  const std::string out = dir + "/out.dvkm", errFile = dir + "/e.err";
  // Every case but one names this file as its output. Its old content must survive all the
  // failures, which the last line of the test checks.
  test::WriteText(out, "previous");
  test::WriteText(dir + "/junk.fbx", "this is not a model file at all, only some words");
  // Holds line elements but no faces, so there is no triangle to import.
  test::WriteText(dir + "/lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n");
  // The triangle has corners, but they lie only 1e-10 apart, which counts as no size.
  test::WriteText(dir + "/tiny.obj", "v 0 0 0\nv 1e-10 0 0\nv 0 1e-10 0\nf 1 2 3\n");
  // A good model, so that the missing output folder is the only thing that can fail in its case.
  test::WriteText(dir + "/ok.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  test::WriteText(dir + "/scene.c4d", "not really");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // a prefix when it ends in '*'
  } cases[] = {
      {{"--out", out, "--err", errFile}, 3, "file not found"},
      {{"--in", dir + "/missing.obj", "--out", out, "--err", errFile}, 3, "file not found"},
      {{"--in", dir, "--out", out, "--err", errFile}, 3, "file not found"},
      {{"--in", dir + "/junk.fbx", "--out", out, "--err", errFile}, 12, "cannot read this file: *"},
      {{"--in", dir + "/lines.obj", "--out", out, "--err", errFile}, 12, "*"},
      {{"--in", dir + "/tiny.obj", "--out", out, "--err", errFile}, 12, "the model has no size (all points in one place)"},
      {{"--in", dir + "/ok.obj", "--out", dir + "/none/x.dvkm", "--err", errFile}, 14, "cannot write the cache folder (disk full?)"},
      {{"--in", dir + "/scene.c4d", "--out", out, "--err", errFile}, 10,
       "Cinema 4D file: export it from Cinema 4D as FBX or glTF (File > Export) and load that file - or install Cinema 4D on this computer"},
  };
  for (const Case& c : cases) {
    // Removed before each run, so a message left by the previous case cannot be taken for this
    // one's.
    RemoveFile(errFile);
    std::string err;
    // Runs without C4DPY_PATH, so a setting on the test machine cannot change the outcome of the
    // .c4d case.
    EXPECT_EQ(RunTool(c.args, &err, "-u C4DPY_PATH"), c.status) << c.message;
    const std::string got = Slurp(errFile);
    if (!c.message.empty() && c.message.back() == '*') {
      // Compares everything before the '*'. For a bare "*" that is zero characters, so any text
      // passes and the next two checks do the work: it must not be empty, nor longer than 300
      // bytes.
      EXPECT_EQ(got.compare(0, c.message.size() - 1, c.message, 0, c.message.size() - 1), 0) << got;
      EXPECT_FALSE(got.empty());
      EXPECT_LE(got.size(), 300u);
    } else {
      EXPECT_EQ(got, c.message);
    }
    // The same message goes to stderr, with the program's name before it and one newline after.
    EXPECT_EQ(err, "tvximport: " + got + "\n");
  }
  EXPECT_EQ(Slurp(out), "previous");
}

}  // namespace
}  // namespace dvk
