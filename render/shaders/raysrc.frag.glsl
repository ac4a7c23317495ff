#version 410 core
// Ray sources: the bright parts of the scene, reduced 4 x 4 to the ray buffer.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uUVScale;
uniform vec2 uSrcMax;
uniform vec2 uSrcTexel;
uniform float uThreshold;

vec3 tap(vec2 uv) {
  vec3 c = texture(uSrc, clamp(uv, vec2(0.0), uSrcMax)).rgb;
  return mix(clamp(c, 0.0, 65504.0), vec3(0.0), isnan(c));  // overflowed scene texels
}

void main() {
  vec2 uv = vUV * uUVScale;
  vec3 c = (tap(uv + vec2(-1.0, -1.0) * uSrcTexel) + tap(uv + vec2(1.0, -1.0) * uSrcTexel) +
            tap(uv + vec2(-1.0, 1.0) * uSrcTexel) + tap(uv + vec2(1.0, 1.0) * uSrcTexel)) *
           0.25;
  c *= smoothstep(0.4 * uThreshold, 1.6 * uThreshold, max(c.r, max(c.g, c.b)));
  fragColor = vec4(min(c, vec3(24.0)), 1.0);
}
