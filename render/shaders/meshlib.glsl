// Pure functions of the mesh shading, shared by both mesh stages and by the
// probe tests that compare them with their C++ twins. No uniforms here.

// --- Bevel profiles: t = inset distance / bevel width, 0 at the outline ---
float roundSlope(float t) {
  float u = 1.0 - clamp(t, 0.003, 1.0);
  return u / sqrt(max(1e-5, 1.0 - u * u));
}

float roundH(float t) {
  t = clamp(t, 0.0, 1.0);
  return sqrt(max(0.0, t * (2.0 - t)));
}

// Height per distance; 0 on the flat face (t >= 1). Unknown ids are Round.
float profileSlope(int id, float t) {
  if (t >= 1.0) return 0.0;
  if (id == 1) return 1.0;
  if (id == 2) return min(3.0, 0.45 * roundSlope(t));
  if (id == 3) return min(6.0, t < 0.5 ? roundSlope(2.0 * t) : 0.6 * roundSlope(2.0 * t - 1.0));
  if (id == 4) {
    if (t < 0.45) return min(8.0, roundSlope(t / 0.45));
    if (t < 0.62) return -1.2;
    if (t < 0.8) return 1.2;
    return 0.0;
  }
  return min(6.0, roundSlope(t));
}

// Height in bevel widths: the integral of profileSlope.
float profileHeight(int id, float t) {
  t = clamp(t, 0.0, 1.0);
  if (id == 1) return t;
  if (id == 2) return 0.45 * roundH(t);
  if (id == 3) return t < 0.5 ? 0.5 * roundH(2.0 * t) : 0.5 + 0.3 * roundH(2.0 * t - 1.0);
  if (id == 4) {
    if (t < 0.45) return 0.45 * roundH(t / 0.45);
    if (t < 0.62) return 0.45 - 1.2 * (t - 0.45);
    if (t < 0.8) return 0.246 + 1.2 * (t - 0.62);
    return 0.462;
  }
  return roundH(t);
}

// --- Hashes and noise: exact formulas, the looks depend on their values ---
vec3 hash33(vec3 p) {
  p = fract(p * vec3(443.897, 441.423, 437.195));
  p += dot(p, p.yxz + 19.19);
  return fract((p.xxy + p.yxx) * p.zyx);
}

float hash13(vec3 p) {
  p = fract(p * 0.1031);
  p += dot(p, p.zyx + 31.32);
  return fract((p.x + p.y) * p.z);
}

float vnoise(vec3 p) {
  vec3 i = floor(p);
  vec3 f = fract(p);
  vec3 u = f * f * (3.0 - 2.0 * f);
  float a = hash13(i);
  float b = hash13(i + vec3(1.0, 0.0, 0.0));
  float c = hash13(i + vec3(0.0, 1.0, 0.0));
  float d = hash13(i + vec3(1.0, 1.0, 0.0));
  float e = hash13(i + vec3(0.0, 0.0, 1.0));
  float g = hash13(i + vec3(1.0, 0.0, 1.0));
  float h = hash13(i + vec3(0.0, 1.0, 1.0));
  float k = hash13(i + vec3(1.0, 1.0, 1.0));
  float lo = mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
  float hi = mix(mix(e, g, u.x), mix(h, k, u.x), u.y);
  return mix(lo, hi, u.z);
}

float fbm(vec3 p) {
  float s = 0.0;
  float a = 0.5;
  for (int i = 0; i < 4; ++i) {
    s += a * vnoise(p);
    p = 2.03 * p + vec3(1.7, 9.2, 3.1);
    a *= 0.5;
  }
  return s;
}

// (distance to the nearest feature point, distance to the nearest cell edge, cell id)
vec3 voronoi(vec2 x) {
  vec2 n = floor(x);
  vec2 f = fract(x);
  float md = 8.0;
  vec2 mr = vec2(0.0);
  vec2 mg = vec2(0.0);
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      vec2 g = vec2(float(i), float(j));
      vec2 r = g + hash33(vec3(n + g, 7.0)).xy - f;
      float d = dot(r, r);
      if (d < md) {
        md = d;
        mr = r;
        mg = g;
      }
    }
  float id = hash13(vec3(n + mg, 3.0));
  float ed = 8.0;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      vec2 g = mg + vec2(float(i), float(j));
      vec2 r = g + hash33(vec3(n + g, 7.0)).xy - f;
      vec2 dr = mr - r;
      if (dot(dr, dr) > 1e-5) ed = min(ed, dot(0.5 * (mr + r), normalize(r - mr)));
    }
  return vec3(sqrt(md), ed, id);
}

// --- Lighting terms ---
// Analytic split-sum environment BRDF: (scale, bias) of F0.
vec2 envBRDF(float rough, float NoV) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = rough * c0 + c1;
  float a = min(r.x * r.x, exp2(-9.28 * NoV)) * r.x + r.y;
  return vec2(-1.04 * a + r.z, 1.04 * a + r.w);
}

// GGX lobe with Schlick-Smith visibility, NoL included. The lobe keeps a
// minimum width so that a point light on a mirror stays within half floats.
float ggxSpec(vec3 N, vec3 V, vec3 L, float rough) {
  float NoL = sat(dot(N, L));
  if (NoL <= 0.0) return 0.0;
  vec3 H = normalize(V + L);
  float NoH = sat(dot(N, H));
  float NoV = max(1e-3, dot(N, V));
  float a = max(0.0036, rough * rough);
  float a2 = a * a;
  float q = NoH * NoH * (a2 - 1.0) + 1.0;
  float D = a2 / (PI * q * q);
  float k = a * 0.5;
  float G = NoL / (NoL * (1.0 - k) + k) * NoV / (NoV * (1.0 - k) + k);
  return D * G / max(1e-4, 4.0 * NoV);
}

// Reflectance of a thin film (index 1.38) of the given thickness in nm.
vec3 thinFilm(float cosI, float thickness) {
  float cosT = sqrt(max(0.0, 1.0 - (1.0 - cosI * cosI) / (1.38 * 1.38)));
  vec3 phase = 4.0 * PI * 1.38 * thickness * cosT / vec3(650.0, 532.0, 450.0);
  return 0.5 - 0.5 * cos(phase);
}
