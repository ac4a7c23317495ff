#version 410 core
// One 2 x 2 reduction of the glint sources: four bilinear taps cover a 4 x 4
// block of the finer level.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uSrc;
uniform vec2 uScale;
uniform vec2 uOff;
uniform vec2 uMin;
uniform vec2 uMax;
uniform vec2 uTexel;

void main() {
  vec2 c = vUV * uScale + uOff;
  vec4 s = texture(uSrc, clamp(c + uTexel * vec2(-1.0, -1.0), uMin, uMax)) +
           texture(uSrc, clamp(c + uTexel * vec2(1.0, -1.0), uMin, uMax)) +
           texture(uSrc, clamp(c + uTexel * vec2(-1.0, 1.0), uMin, uMax)) +
           texture(uSrc, clamp(c + uTexel * vec2(1.0, 1.0), uMin, uMax));
  fragColor = s * 0.25;
}
