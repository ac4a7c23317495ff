#version 410 core
// Raises the flat, stepped caps of a shape into the chosen bevel and depth;
// passes model vertices through.
#include "meshlib.glsl"

layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNrm;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aTan;  // caps: inset distance, outward direction xy, 1
layout(location = 4) in vec4 aCol;
layout(location = 5) in float aRegion;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uDepth;
uniform float uBevelW;
uniform int uBevelProfile;
uniform vec3 uLiftAxis;

out vec3 vWorld;
out vec3 vNrm;
out vec3 vObj;
out vec3 vObjN;
out vec2 vUV;
out vec4 vTan;
out vec4 vCol;
out vec3 vBev;
flat out float vRegion;

void main() {
  int region = int(aRegion + 0.5);
  vec3 p = aPos;
  vec3 n = aNrm;
  bool cap = region <= 1;
  if (region <= 2) p.z *= uDepth;
  if (cap && uBevelW > 1e-6) {
    float t = clamp(aTan.x / uBevelW, 0.0, 1.0);
    float h = uBevelW * profileHeight(uBevelProfile, t);
    float s = profileSlope(uBevelProfile, t);
    float fz = region == 0 ? 1.0 : -1.0;
    p.z += fz * h;
    // The raised front cap moves toward the viewer; pulling it toward the lift
    // centre cancels the perspective growth that would make it overhang the walls.
    if (region == 0) p.xy = uLiftAxis.xy + (p.xy - uLiftAxis.xy) * (1.0 - h * uLiftAxis.z);
    n = normalize(vec3(aTan.y * s, aTan.z * s, fz));
  }
  vec4 w = uModel * vec4(p, 1.0);
  vWorld = w.xyz;
  vObj = p;
  vObjN = n;
  vNrm = normalize(uNormalMat * aNrm);
  vec3 tn = uNormalMat * aTan.xyz;
  vTan = vec4(dot(tn, tn) > 1e-20 ? normalize(tn) : vec3(0.0), aTan.w);
  vUV = aUV;
  vCol = aCol;
  vBev = cap ? aTan.xyz : vec3(0.0);
  vRegion = aRegion;
  gl_Position = uViewProj * w;
}
