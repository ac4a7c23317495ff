#version 410 core
// Glint sources: the point-like highlights of one bloom level. A bright texel
// keeps only what lies above the threshold, and only as far as it stands out
// from a ring around it, so flat bright areas do not grow stars.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uSrcScale;
uniform vec2 uSrcOff;
uniform vec2 uSrcMin;
uniform vec2 uSrcMax;
uniform vec2 uSrcSize;
uniform float uThreshold;
uniform vec2 uIso;
uniform int uPeaks;  // 0 every texel, 1 peaks only, 2 peaks plus 30 % of the rest
uniform float uTwinkle;
uniform float uTime;

vec3 at(vec2 uv) { return texture(uSrc, clamp(uv, uSrcMin, uSrcMax)).rgb; }
float maxc(vec3 c) { return max(c.r, max(c.g, c.b)); }

float hash12(vec2 p) {
  vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

void main() {
  vec2 su = clamp(vUV * uSrcScale + uSrcOff, uSrcMin, uSrcMax);
  vec2 tx = 1.0 / uSrcSize;
  vec3 c = at(su);
  float b = maxc(c);
  if (b <= uThreshold) {
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec3 sum = c;
  if (uPeaks >= 1) {
    // One texel per highlight becomes its source; the later texel of a tie
    // wins, so an even plateau still yields exactly one.
    bool peak = true;
    vec3 around = vec3(0.0);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        vec3 n = at(su + vec2(dx, dy) * tx);
        float bn = maxc(n);
        bool after = dy > 0 || (dy == 0 && dx > 0);
        if (bn > b || (after && bn == b)) peak = false;
        around += n;
      }
    }
    float keep = uPeaks >= 2 ? 0.3 : 0.0;
    sum = peak ? c + around * (1.0 - keep) : c * keep;
  }
  float ring = 0.0;
  for (int k = 0; k < 8; ++k) {
    float a = float(k) * 0.7853982;
    ring += maxc(at(su + vec2(cos(a), sin(a)) * 2.0 * tx));
  }
  ring *= 0.125;
  float iso = smoothstep(uIso.x, uIso.y, b / max(ring, 1e-4));
  vec3 o = sum * (max(0.0, b - uThreshold) / b) * iso;
  if (uTwinkle > 0.0) {
    float r = hash12(floor((su - uSrcOff) * uSrcSize * 0.25));
    float tw = 0.5 + 0.5 * sin(uTime * (2.3 + 3.4 * r) + 31.4 * r);
    o *= mix(1.0, tw * tw * 1.8, uTwinkle);
  }
  fragColor = vec4(min(o, vec3(256.0)), 1.0);
}
