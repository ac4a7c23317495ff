#version 410 core
// Prefilters a latitude-longitude environment for one roughness (GGX,
// importance sampled, reading coarser source levels for wider lobes).
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform float uSrcSize;    // source width in texels
uniform float uSrcMaxLod;  // highest source level to read
uniform float uRough;      // 0 copies level 0

const int kSamples = 96;

float radicalInverse(uint i) { return float(bitfieldReverse(i)) * 2.3283064365386963e-10; }

void main() {
  if (uRough < 0.001) {
    fragColor = vec4(textureLod(uSrc, vUV, 0.0).rgb, 1.0);
    return;
  }
  vec3 N = equirectToDir(vUV);
  vec3 up = abs(N.y) < 0.999 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);
  vec3 T = normalize(cross(up, N));
  vec3 B = cross(N, T);
  float a = max(0.002, uRough * uRough);
  float a2 = a * a;
  float texelSolidAngle = 4.0 * PI / (0.5 * uSrcSize * uSrcSize);

  vec3 sum = vec3(0.0);
  float weight = 0.0;
  for (int i = 0; i < kSamples; ++i) {
    vec2 xi = vec2(float(i) / float(kSamples), radicalInverse(uint(i)));
    float phi = 2.0 * PI * xi.x;
    float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a2 - 1.0) * xi.y));
    float sinTheta = sqrt(max(0.0, 1.0 - cosTheta * cosTheta));
    vec3 H = normalize(T * sinTheta * cos(phi) + B * sinTheta * sin(phi) + N * cosTheta);
    vec3 L = reflect(-N, H);
    float NoL = dot(N, L);
    if (NoL <= 0.0) continue;
    float NoH = max(dot(N, H), 0.0);
    float t = NoH * NoH * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * t * t);
    float pdf = D / 4.0 + 1e-4;
    float sampleSolidAngle = 1.0 / (float(kSamples) * pdf);
    float lod = clamp(0.5 * log2(sampleSolidAngle / texelSolidAngle) + 1.0, 0.0, uSrcMaxLod);
    sum += textureLod(uSrc, dirToEquirect(L), lod).rgb * NoL;
    weight += NoL;
  }
  fragColor = vec4(sum / max(weight, 1e-4), 1.0);
}
