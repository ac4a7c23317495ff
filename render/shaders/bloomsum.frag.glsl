#version 410 core
// Sums the bloom levels once at level-0 size: level 0 bilinear, the coarser
// levels through a cubic B-spline so their blocks do not show.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uB0;
uniform sampler2D uB1;
uniform sampler2D uB2;
uniform sampler2D uB3;
uniform sampler2D uB4;
uniform sampler2D uB5;
uniform vec4 uBScale[6];  // used share xy, upper sample limit zw
uniform vec2 uBSize[6];
uniform int uLevels;
uniform float uCap;

// Cubic B-spline from four bilinear taps.
vec4 bspline(sampler2D t, vec2 uv, vec2 size, vec2 mx) {
  vec2 st = uv * size - 0.5;
  vec2 i = floor(st);
  vec2 f = st - i;
  vec2 f2 = f * f, f3 = f2 * f;
  vec2 w0 = (-f3 + 3.0 * f2 - 3.0 * f + 1.0) / 6.0;
  vec2 w1 = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
  vec2 w3 = f3 / 6.0;
  vec2 g0 = w0 + w1, g1 = w2 + w3;
  vec2 p0 = min((i - 0.5 + w1 / g0) / size, mx);
  vec2 p1 = min((i + 1.5 + w3 / g1) / size, mx);
  return g0.y * (g0.x * texture(t, vec2(p0.x, p0.y)) + g1.x * texture(t, vec2(p1.x, p0.y))) +
         g1.y * (g0.x * texture(t, vec2(p0.x, p1.y)) + g1.x * texture(t, vec2(p1.x, p1.y)));
}

vec4 capped(vec4 c) { return c * min(1.0, uCap / max(max(c.r, max(c.g, c.b)), 1e-4)); }

vec4 level(sampler2D t, int i) {
  return capped(bspline(t, vUV * uBScale[i].xy, uBSize[i], uBScale[i].zw));
}

void main() {
  vec4 s = capped(texture(uB0, min(vUV * uBScale[0].xy, uBScale[0].zw)));
  if (uLevels > 1) s += level(uB1, 1);
  if (uLevels > 2) s += level(uB2, 2);
  if (uLevels > 3) s += level(uB3, 3);
  if (uLevels > 4) s += level(uB4, 4);
  if (uLevels > 5) s += level(uB5, 5);
  fragColor = s;
}
