#version 410 core
// One bloom down-sample level. Level 0 reads the full-size scene with a 13-tap
// filter and keeps only what lies above the threshold; deeper levels read the
// level above with a wide 4 x 4 bilinear tent that softens the pyramid.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uSrcTexel;
uniform vec2 uSrcOff;
uniform vec2 uSrcMin;
uniform vec2 uSrcMax;
uniform vec2 uUVScale;
uniform float uThreshold;  // < 0: no threshold
uniform float uKnee;
uniform float uCap;
uniform int uWide;

// A scene texel that overflowed or went NaN must not poison the whole pyramid.
vec4 finite(vec4 c) { return mix(clamp(c, -65504.0, 65504.0), vec4(0.0), isnan(c)); }

vec4 tap(vec2 uv, vec2 o) {
  return finite(texture(uSrc, clamp(uv + o * uSrcTexel, uSrcMin, uSrcMax)));
}

vec4 wideFilter(vec2 uv) {
  const float w[4] = float[4](1.0, 3.0, 3.0, 1.0);
  const float o[4] = float[4](-3.0, -1.0, 1.0, 3.0);
  vec4 s = vec4(0.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) s += tap(uv, vec2(o[x], o[y])) * (w[x] * w[y]);
  return s / 64.0;
}

vec4 thirteenTap(vec2 uv) {
  vec4 a = tap(uv, vec2(-2.0, -2.0)), b = tap(uv, vec2(0.0, -2.0)), c = tap(uv, vec2(2.0, -2.0));
  vec4 d = tap(uv, vec2(-1.0, -1.0)), e = tap(uv, vec2(1.0, -1.0));
  vec4 f = tap(uv, vec2(-2.0, 0.0)), g = tap(uv, vec2(0.0, 0.0)), h = tap(uv, vec2(2.0, 0.0));
  vec4 i = tap(uv, vec2(-1.0, 1.0)), j = tap(uv, vec2(1.0, 1.0));
  vec4 k = tap(uv, vec2(-2.0, 2.0)), l = tap(uv, vec2(0.0, 2.0)), m = tap(uv, vec2(2.0, 2.0));
  return (d + e + i + j) * 0.125 +
         (a + b + f + g + b + c + g + h + f + g + k + l + g + h + l + m) * 0.03125;
}

void main() {
  vec2 uv = vUV * uUVScale + uSrcOff;
  vec4 s = uWide == 1 ? wideFilter(uv) : thirteenTap(uv);
  if (uThreshold >= 0.0) {
    float br = max(s.r, max(s.g, s.b));
    float soft = clamp(br - uThreshold + uKnee, 0.0, 2.0 * uKnee);
    soft = soft * soft / (4.0 * uKnee + 1e-4);
    s.rgb *= max(soft, br - uThreshold) / max(br, 1e-4);
    // Guards the pyramid against a single extreme pixel.
    s.rgb *= min(1.0, uCap / max(max(s.r, max(s.g, s.b)), 1e-4));
  }
  fragColor = s;
}
