#version 410 core
// Procedural environment: a sky gradient with a horizon glow and up to 16
// light panels, drawn over a latitude-longitude target.
in vec2 vUV;
out vec4 fragColor;

uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform float uHorizonWidth;
uniform int uNumRects;
uniform vec4 uRectA[16];  // azimuth, elevation, half width, half height
uniform vec4 uRectB[16];  // r, g, b, softness
uniform vec4 uRectC[16];  // shape (0 rectangle, 1 ellipse), gradient

float wrapPi(float a) { return mod(a + PI, 2.0 * PI) - PI; }

// smoothstep with falling edges, written out: smoothstep needs edge0 < edge1.
float fallOff(float s, float x) { return 1.0 - smoothstep(1.0 - s, 1.0 + s, x); }

void main() {
  vec3 d = equirectToDir(vUV);
  float el = asin(clamp(d.y, -1.0, 1.0));
  float az = atan(d.x, d.z);

  vec3 c = el >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(sat(el / (PI * 0.5)), 0.55))
                     : mix(uSkyHorizon, uGround, pow(sat(-el / (PI * 0.5)), 0.35));
  float h = el / max(0.001, uHorizonWidth);
  c += uSkyHorizon * 0.5 * exp(-h * h);

  for (int i = 0; i < 16; ++i) {
    if (i >= uNumRects) break;
    vec4 a = uRectA[i];
    float dz = wrapPi(az - a.x) * cos(el);
    float de = el - a.y;
    vec2 q = vec2(dz / max(1e-4, a.z), de / max(1e-4, a.w));
    float s = max(0.02, uRectB[i].w);
    float m = uRectC[i].x > 0.5 ? fallOff(s, length(q)) : fallOff(s, abs(q.x)) * fallOff(s, abs(q.y));
    float g = mix(1.0, 0.55 + 0.45 * sat(0.5 * q.y + 0.5), uRectC[i].y);
    c += uRectB[i].rgb * m * g;
  }
  fragColor = vec4(c, 1.0);
}
