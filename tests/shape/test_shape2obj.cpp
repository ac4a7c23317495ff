/*
 * Checks the shape2obj command-line tool from outside, running it through the shell. One test
 * builds a mesh in process from the text and font the tool is given, then parses the vertex lines
 * of the OBJ file and compares coordinates in vertex order. The other runs the tool once per
 * option value and judges it by exit status and captured stderr. Both need the tool already built
 * under DVK_BINARY_DIR.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "core/FontSet.h"
#include "core/TextContours.h"
#include "shape/ShapeBuilder.h"
#include "tests/support/TestSupport.h"

namespace dvk {
namespace {

// The OBJ file shape2obj writes reads back to the very floats of the mesh it
// built, read as floats or as doubles: rounded positions flipped or flattened
// thin cap triangles.
TEST(Shape2Obj, PositionsReadBackExactly) {
  // Holds a real line break, while the command below passes a backslash and an n inside single
  // quotes. Text and font row must change in both places together, or the two meshes are no longer
  // comparable.
  const char* const text = "Sy\nxx";
  const int row = 13;
  std::vector<Ring> rings;
  std::string error;
  ASSERT_TRUE(BuildTextContours(kFonts[row].data, kFonts[row].size, kFonts[0].data,
                                kFonts[0].size, text, 0.0f, 0.0f, 0, rings, error))
      << error;
  MeshData mesh;
  ASSERT_TRUE(BuildShapeFromPolys(rings, ShapeOptions(), mesh)) << mesh.error;

  const std::string obj = test::MakeTempDir("shape2obj") + "/roundtrip.obj";
  const std::string command = std::string(DVK_BINARY_DIR) +
                              "/tools/shape2obj/shape2obj --text 'Sy\\nxx' --font 13 --obj " + obj +
                              " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::ifstream in(obj);
  std::vector<float> read;
  std::vector<double> readDouble;
  std::string line;
  while (std::getline(in, line)) {
    // The blank after v keeps out other records such as vn and vt.
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string x, y, z;
    fields >> x >> y >> z;
    for (const std::string* s : {&x, &y, &z}) {
      read.push_back(std::strtof(s->c_str(), nullptr));
      readDouble.push_back(std::strtod(s->c_str(), nullptr));
    }
  }
  // Must stop on a mismatch: the loop below indexes by vertex and would run past the end of a
  // shorter list.
  ASSERT_EQ(read.size(), mesh.vertices.size() * 3);
  size_t differ = 0, differDouble = 0;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      // Compares bytes, so 0.0 read back as -0.0 counts as a difference.
      differ += std::memcmp(&read[i * 3 + k], &mesh.vertices[i].pos[k], 4) != 0;
      // Stricter than the float check: 0.1f is about 0.10000000149, so the text 0.1 gives back the
      // same float but another double.
      differDouble += readDouble[i * 3 + k] != double(mesh.vertices[i].pos[k]);
    }
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(differDouble, 0u);
  std::remove(obj.c_str());
}

// Every numeric option takes a finite number written out in full; anything
// else ends the tool with status 2 and names the option, before any work.
TEST(Shape2Obj, NumbersMustBeFinite) {
  const std::string dir = test::MakeTempDir("shape2obj");
  const std::string tool = std::string(DVK_BINARY_DIR) + "/tools/shape2obj/shape2obj";
  const struct {
    const char* option;
    const char* value;
    bool ok;
  } cases[] = {
      {"--smooth", "nan", false},   {"--smooth", "-nan", false}, {"--smooth", "inf", false},
      {"--smooth", "-inf", false},  {"--smooth", "NAN", false},  {"--smooth", "infinity", false},
      {"--smooth", "1e39", false},  {"--smooth", "", false},     {"--smooth", "0.2x", false},
      {"--smooth", "x", false},     {"--smooth", "0.3", true},   {"--level", "nan", false},
      {"--level", "-inf", false},   {"--level", "0.5 ", false},  {"--level", "0.4", true},
      {"--font", "nan", false},     {"--font", "1.5", false},    {"--font", "", false},
      {"--font", "99999999999", false}, {"--font", "2", true},
  };
  for (const auto& c : cases) {
    const std::string err = dir + "/err.txt";
    const std::string source = std::string(c.option) == "--level" ? "--mask @logo" : "--text Hi";
    // The quotes let an empty value arrive as an argument of its own and keep the trailing blank
    // of "0.5 ".
    const std::string command = tool + " " + source + " " + c.option + " '" + c.value +
                                "' --obj " + dir + "/out.obj > /dev/null 2> " + err;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so WEXITSTATUS is meaningful only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.ok) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << command << "\n" << text;
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 2) << command;
    EXPECT_NE(text.find(std::string("shape2obj: ") + c.option + " needs a"), std::string::npos)
        << command << "\n" << text;
  }
}

}  // namespace
}  // namespace dvk
