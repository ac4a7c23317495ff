// Shared by every stage: inserted right after the "#version" line.
const float PI = 3.14159265358979;

float sat(float x) { return clamp(x, 0.0, 1.0); }
vec3 sat3(vec3 x) { return clamp(x, vec3(0.0), vec3(1.0)); }
float lum(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 toGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }

// Direction to latitude-longitude uv; v = 1 is straight up, u = 0.5 is +z.
vec2 dirToEquirect(vec3 d) {
  return vec2(atan(d.x, d.z) / (2.0 * PI) + 0.5, asin(clamp(d.y, -1.0, 1.0)) / PI + 0.5);
}

vec3 equirectToDir(vec2 uv) {
  float az = (uv.x - 0.5) * 2.0 * PI;
  float el = (uv.y - 0.5) * PI;
  return vec3(cos(el) * sin(az), sin(el), cos(el) * cos(az));
}

// Rotation about the vertical axis.
vec3 rotY(vec3 d, float a) {
  float c = cos(a), s = sin(a);
  return vec3(c * d.x + s * d.z, d.y, -s * d.x + c * d.z);
}
