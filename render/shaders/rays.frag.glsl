#version 410 core
// One radial blur pass toward the ray centre. Eight taps at log-spaced scales;
// three passes with growing steps compose to 512 effective taps.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uUVScale;
uniform vec2 uSrcOff;
uniform vec2 uSrcMin;
uniform vec2 uSrcMax;
uniform vec2 uCenter;
uniform float uLogStep;
uniform float uDecay;

void main() {
  vec2 r = vUV - uCenter;
  vec3 acc = vec3(0.0);
  float wsum = 0.0;
  float w = 1.0;
  for (int i = 0; i < 8; ++i) {
    vec2 q = uCenter + r * exp(-float(i) * uLogStep);
    acc += texture(uSrc, clamp(q * uUVScale + uSrcOff, uSrcMin, uSrcMax)).rgb * w;
    wsum += w;
    w *= uDecay;
  }
  fragColor = vec4(acc / wsum, 1.0);
}
