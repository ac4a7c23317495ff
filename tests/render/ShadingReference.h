// C++ twins of the mesh shader's pure functions (render/shaders/meshlib.glsl),
// written from the same formulas, for the probe tests.
#pragma once

namespace dvk::ref {

struct V3 {
  float x, y, z;
};

float RoundSlope(float t);
float RoundH(float t);
float ProfileSlope(int id, float t);
float ProfileHeight(int id, float t);
V3 Hash33(V3 p);
float Hash13(V3 p);
float VNoise(V3 p);
float Fbm(V3 p);
V3 Voronoi(float x, float y);  // nearest point distance, edge distance, cell id
void EnvBrdf(float rough, float NoV, float& a, float& b);
float GgxSpec(V3 N, V3 V, V3 L, float rough);

}  // namespace dvk::ref
