
#version 410 core
// The host picture as an 8-bit coverage mask, or as a colour thumbnail. The
// picture is read upside down so that every read-back buffer starts with its top row.
in vec2 vUV;
out vec4 fragColor;

uniform sampler2D uInput;
uniform vec2 uInputMaxUV;
uniform int uKeyMode;  // 0 alpha, 1 luma, 2 inverted luma
uniform int uThumb;
uniform vec4 uRect;    // u0, t0, u1, t1; t from the top

void main() {
  vec4 r = (uThumb == 1 || uRect.z <= uRect.x) ? vec4(0.0, 0.0, 1.0, 1.0) : uRect;
  vec2 p = vec2(mix(r.x, r.z, vUV.x), 1.0 - mix(r.y, r.w, vUV.y)) * uInputMaxUV;
  vec4 c = texture(uInput, p);
  if (uThumb == 1) {
    fragColor = c;
    return;
  }
  float m;
  if (uKeyMode == 1) {
    m = lum(c.rgb);
  } else if (uKeyMode == 2) {
    vec3 straight = c.a > 0.0 ? c.rgb / c.a : vec3(1.0);
    m = (1.0 - lum(straight)) * c.a;
  } else {
    m = c.a;
  }
  fragColor = vec4(m, m, m, 1.0);
}
