#version 410 core
// Star streaks: each arm gathers the glint sources along a line through the
// pixel in both directions, fading with the distance.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uSrcOff;
uniform vec2 uSrcMin;
uniform vec2 uSrcMax;
uniform vec2 uUVScale;
uniform float uGain;
uniform float uCenter;
uniform float uFalloff;
uniform int uSteps;
uniform int uArms;
uniform int uSpectral;
uniform vec3 uTint;
uniform vec4 uArm[4];  // uv step, length share, brightness

vec3 bright(vec2 uv) { return texture(uSrc, clamp(uv, uSrcMin, uSrcMax)).rgb; }

vec3 hue(float t) {
  return clamp(abs(fract(t + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
  vec2 uv = vUV * uUVScale + uSrcOff;
  vec3 acc = bright(uv) * uCenter;
  int arms = min(uArms, 4);
  for (int a = 0; a < arms; ++a) {
    vec4 arm = uArm[a];
    int n = max(1, int(floor(float(uSteps) * arm.z + 0.5)));
    int count = min(n, 48);
    for (int i = 1; i <= count; ++i) {
      float tt = float(i) / float(n + 1);
      float w = pow(max(1.0 - tt, 0.0), uFalloff) * arm.w;
      vec2 d = arm.xy * float(i);
      vec3 sm = bright(uv + d) + bright(uv - d);
      if (uSpectral == 1)
        sm *= mix(vec3(1.0), hue(tt * 0.8 + 0.05) * 1.7, smoothstep(0.04, 0.3, tt));
      acc += sm * w;
    }
  }
  fragColor = vec4(acc * uGain * uTint, 0.0);
}
