#version 410 core
// The rendered HDR scene plus bloom, star streaks and light rays, tone-mapped
// to premultiplied 8-bit colour, over its edge glow and drop shadow.
in vec2 vUV;
out vec4 fragColor;

uniform vec4 uRegion;
uniform sampler2D uHdr;
uniform vec2 uHdrScale;
uniform vec4 uHdrClamp;
uniform vec4 uPostXf;
uniform int uBloomMode;  // 0 none, 1 summed level 0, 2 sum the levels here
uniform sampler2D uB0;
uniform sampler2D uB1;
uniform sampler2D uB2;
uniform sampler2D uB3;
uniform sampler2D uB4;
uniform sampler2D uB5;
uniform vec4 uBXf[6];
uniform vec4 uBClamp[6];
uniform vec2 uBSize[6];
uniform int uLevels;
uniform float uCap;
uniform sampler2D uStreak;
uniform int uGlints;
uniform sampler2D uRays;
uniform vec4 uStreakXf;
uniform vec4 uRaysXf;
uniform vec4 uStreakClamp;
uniform vec4 uRaysClamp;
uniform float uBloomAmt;
uniform float uGlintAmt;
uniform float uExposure;
uniform float uContrast;
uniform float uSaturation;
uniform vec3 uGlowColor;
uniform vec2 uShadowOffset;
uniform float uGlowAmt;
uniform float uShadowAmt;
uniform float uRaysAmt;

vec4 capped(vec4 c) {
  return c * min(1.0, uCap / max(max(c.r, max(c.g, c.b)), 1e-4));
}

// Cubic B-spline reconstruction from four bilinear taps, each clamped to the tile.
vec4 bspline(sampler2D tex, vec2 uv, vec2 size, vec4 lim) {
  vec2 st = uv * size - 0.5;
  vec2 i = floor(st);
  vec2 f = st - i;
  vec2 f2 = f * f;
  vec2 f3 = f2 * f;
  vec2 w0 = (-f3 + 3.0 * f2 - 3.0 * f + 1.0) / 6.0;
  vec2 w1 = (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0;
  vec2 w2 = (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0;
  vec2 w3 = f3 / 6.0;
  vec2 g0 = w0 + w1;
  vec2 g1 = w2 + w3;
  vec2 p0 = clamp((i - 0.5 + w1 / g0) / size, lim.xy, lim.zw);
  vec2 p1 = clamp((i + 1.5 + w3 / g1) / size, lim.xy, lim.zw);
  return g0.y * (g0.x * texture(tex, vec2(p0.x, p0.y)) + g1.x * texture(tex, vec2(p1.x, p0.y))) +
         g1.y * (g0.x * texture(tex, vec2(p0.x, p1.y)) + g1.x * texture(tex, vec2(p1.x, p1.y)));
}

vec4 level0(vec2 p) {
  return texture(uB0, clamp(p * uBXf[0].xy + uBXf[0].zw, uBClamp[0].xy, uBClamp[0].zw));
}

vec4 bloomAt(vec2 p) {
  if (uBloomMode == 0) return vec4(0.0);
  if (uBloomMode == 1) return level0(p);
  vec4 s = capped(level0(p));
  if (uLevels > 1) s += capped(bspline(uB1, p * uBXf[1].xy + uBXf[1].zw, uBSize[1], uBClamp[1]));
  if (uLevels > 2) s += capped(bspline(uB2, p * uBXf[2].xy + uBXf[2].zw, uBSize[2], uBClamp[2]));
  if (uLevels > 3) s += capped(bspline(uB3, p * uBXf[3].xy + uBXf[3].zw, uBSize[3], uBClamp[3]));
  if (uLevels > 4) s += capped(bspline(uB4, p * uBXf[4].xy + uBXf[4].zw, uBSize[4], uBClamp[4]));
  if (uLevels > 5) s += capped(bspline(uB5, p * uBXf[5].xy + uBXf[5].zw, uBSize[5], uBClamp[5]));
  return s;
}

vec3 aces(vec3 x) { return sat3(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14)); }

void main() {
  vec2 uv = (vUV - uRegion.xy) / max(uRegion.zw - uRegion.xy, vec2(1e-6));
  vec2 pu = max(uv * uPostXf.xy + uPostXf.zw, vec2(0.0));
  vec4 hdr = texture(uHdr, clamp(uv * uHdrScale, uHdrClamp.xy, uHdrClamp.zw));
  vec4 bl = bloomAt(pu);

  vec3 add = bl.rgb * uBloomAmt;
  if (uGlints == 1)
    add += texture(uStreak, clamp(pu * uStreakXf.xy + uStreakXf.zw, uStreakClamp.xy,
                                  uStreakClamp.zw)).rgb * uGlintAmt;
  if (uRaysAmt > 0.0)
    add += texture(uRays, clamp(pu * uRaysXf.xy + uRaysXf.zw, uRaysClamp.xy, uRaysClamp.zw)).rgb *
           uRaysAmt * (1.0 - 0.65 * hdr.a);

  vec3 tm = aces((hdr.rgb + add) * uExposure);
  tm = toGamma(tm);
  tm = mix(vec3(lum(tm)), tm, uSaturation);
  tm = sat3((tm - 0.5) * uContrast + 0.5);

  float addA = sat(max(add.r, max(add.g, add.b)) * uExposure * 0.9);
  float outA = sat(hdr.a + addA * (1.0 - hdr.a));
  vec3 rgb = outA > 0.0 ? tm : vec3(0.0);
  rgb = min(rgb, vec3(outA));

  float ga = sat(bl.a * uGlowAmt * 1.8);
  vec4 under = vec4(toGamma(uGlowColor) * ga, ga);
  if (uShadowAmt > 0.0) {
    float sa = sat(bloomAt(max(pu - uShadowOffset * uPostXf.xy, vec2(0.0))).a * uShadowAmt * 1.4);
    under += vec4(0.0, 0.0, 0.0, sa) * (1.0 - under.a);
  }
  vec4 o = vec4(rgb, outA);
  fragColor = o + under * (1.0 - o.a);
}
