#version 410 core
// Layered, physically based shading of the object: three material layers
// (face, bevel, side) or a model's own materials, lit by the prefiltered
// environment, a key and a rim light, a light sweep and a face shine band.
#include "meshlib.glsl"

in vec3 vWorld;
in vec3 vNrm;
in vec3 vObj;
in vec3 vObjN;
in vec2 vUV;
in vec4 vTan;
in vec4 vCol;
in vec3 vBev;
flat in float vRegion;
out vec4 fragColor;

uniform mat3 uObjToWorldDir;
uniform float uObjScale;
uniform float uTime;
uniform vec3 uCamPos;
uniform sampler2D uEnv;
uniform float uEnvMaxLod;
uniform float uEnvRot;
uniform float uEnvIntensity;
uniform vec3 uEnvTint;
uniform vec3 uKeyDir;
uniform vec3 uKeyColor;
uniform vec3 uRimDir;
uniform vec3 uRimColor;
uniform vec3 uSweepN;
uniform vec3 uSweepColor;
uniform float uSweepWidth;
uniform vec4 uShine;
uniform vec3 uShineColor;
uniform vec3 uAlbedo[3];
uniform vec4 uMatA[3];
uniform vec4 uMatB[3];
uniform vec4 uMatC[3];
uniform vec4 uMatD[3];
uniform vec4 uMatE[3];
uniform sampler2D uSDF;
uniform vec2 uSdfTexel;
uniform vec4 uSdfXf;
uniform float uSdfTexelObj;
uniform int uHasSdf;
uniform int uMeshBevel;
uniform float uBevelW;
uniform int uBevelProfile;
uniform sampler2D uInput;
uniform vec2 uInputMaxUV;
uniform int uHasInput;
uniform int uModelOverride;
uniform vec4 uBaseColor;
uniform vec4 uMRE;  // metallic, roughness, has normal map, alpha cut-off
uniform vec3 uEmissive;
uniform ivec4 uTexFlags;
uniform sampler2D uTexBase;
uniform sampler2D uTexMR;
uniform sampler2D uTexNormal;
uniform sampler2D uTexEmissive;
uniform float uOpacity;
// Features some layer of this frame uses: coat 1, iridescence 2, transmission 4,
// dispersion 8, thin film 16, flakes 32, input colour 128; 64 a model mesh.
uniform int uFeatures;

// A program specialised for one frame's materials defines MESH_PATTERNS (bit
// per pattern id in use) and MESH_FEATURES as constants, so that unused
// patterns and features are compiled out: a software rasteriser runs every
// branch it keeps, taken or not. The generic program decides per pixel.
#ifndef MESH_PATTERNS
#define MESH_PATTERNS 0xFFFF
#define MESH_FEATURES uFeatures
#endif
#define HAS_PATTERN(id) ((MESH_PATTERNS & (1 << (id))) != 0)
#define HAS_FEATURE(bit) ((MESH_FEATURES & (bit)) != 0)

struct Mat {
  vec3 albedo;
  float metal, rough, coat, irid, trans;
  vec3 emis;
  float aniso, disp, film, flakes, ior;
};

Mat mixMat(Mat a, Mat b, float t) {
  Mat m;
  m.albedo = mix(a.albedo, b.albedo, t);
  m.metal = mix(a.metal, b.metal, t);
  m.rough = mix(a.rough, b.rough, t);
  m.coat = mix(a.coat, b.coat, t);
  m.irid = mix(a.irid, b.irid, t);
  m.trans = mix(a.trans, b.trans, t);
  m.emis = mix(a.emis, b.emis, t);
  m.aniso = mix(a.aniso, b.aniso, t);
  m.disp = mix(a.disp, b.disp, t);
  m.film = mix(a.film, b.film, t);
  m.flakes = mix(a.flakes, b.flakes, t);
  m.ior = mix(a.ior, b.ior, t);
  return m;
}

// --- Light ---
vec3 envSample(vec3 d, float rough) {
  vec3 c = textureLod(uEnv, dirToEquirect(rotY(d, -uEnvRot)), rough * uEnvMaxLod).rgb;
  c *= uEnvTint * uEnvIntensity;
  float w = uSweepWidth + 0.6 * rough;
  float q = dot(d, uSweepN) / max(1e-3, w);
  return c + uSweepColor * exp(-q * q) * uSweepWidth / max(1e-3, w);
}

vec3 directLight(vec3 N, vec3 V, vec3 L, vec3 col, vec3 diffCol, vec3 F0, float rough) {
  float NoL = dot(N, L);
  if (NoL <= 0.0) return vec3(0.0);
  vec3 H = normalize(V + L);
  vec3 F = F0 + (1.0 - F0) * pow(1.0 - sat(dot(V, H)), 5.0);
  return (diffCol / PI * NoL + ggxSpec(N, V, L, rough) * F) * col;
}

// Through the front surface and out of the parallel flat back face.
vec3 refractEnv(vec3 V, vec3 N, vec3 Nf, float ior, float rough) {
  vec3 T1 = refract(-V, N, 1.0 / ior);
  if (dot(T1, T1) < 1e-4) T1 = reflect(-V, N);
  vec3 T2 = refract(T1, Nf, ior);
  if (dot(T2, T2) < 1e-4) T2 = reflect(T1, Nf);
  return envSample(normalize(T2), rough);
}

// --- Patterns ---
vec2 rot2(vec2 v, float a) {
  float c = cos(a), s = sin(a);
  return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Patterns on a plane (tri-planar): q the plane point, d the in-plane normal
// offset, o a 3-D normal offset.
void flatPattern(int id, vec2 q, vec3 p, float det, vec3 c2, inout Mat m, out vec2 d,
                 out vec3 o) {
  d = vec2(0.0);
  o = vec3(0.0);
  if (HAS_PATTERN(5) && id == 5) {
    float s = 0.0;
    for (int k = 0; k < 3; ++k) {
      vec2 r = rot2(q, 1.3 * float(k)) * vec2(1.0, 28.0);
      s = max(s, smoothstep(0.92, 1.0, vnoise(vec3(r.x, r.y, 5.0 * float(k)))));
    }
    m.rough = mix(m.rough, m.rough + 0.25, s * det);
    m.albedo *= 1.0 - 0.2 * s * det;
  } else if (HAS_PATTERN(7) && id == 7) {
    vec2 b = q * vec2(2.0, 4.0);
    if (mod(b.y, 2.0) >= 1.0) b.x += 0.5;
    vec2 f = fract(b);
    float e = min(0.5 * min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    float mortar = 1.0 - smoothstep(0.0, 0.06, e);
    vec3 brick = m.albedo * (0.8 + 0.4 * hash13(vec3(floor(b), 1.0))) * (0.9 + 0.2 * fbm(9.0 * p));
    m.albedo = mix(brick, c2, mortar);
    m.rough = mix(m.rough, 0.95, mortar);
  } else if (HAS_PATTERN(8) && id == 8) {
    vec2 b = 24.0 * q;
    float checker = mod(floor(b.x) + floor(b.y), 2.0);
    vec2 f = fract(b);
    float w = checker > 0.5 ? sin(PI * f.x) : sin(PI * f.y);
    m.albedo *= 0.55 + 0.45 * w;
    m.rough = mix(m.rough, 0.6 * m.rough, w);
  } else if (HAS_PATTERN(9) && id == 9) {
    vec2 b = 3.0 * q;
    vec2 c = floor(b);
    vec2 f = fract(b);
    float along = mod(c.x + c.y, 2.0) > 0.5 ? f.x : f.y;
    float grain = fbm(vec3(20.0 * along, 7.0 * c.x, 7.0 * c.y));
    m.albedo = mix(c2, m.albedo, 0.55 + 0.45 * grain) * (0.85 + 0.3 * hash13(vec3(c, 2.0)));
    float e = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    float gap = 1.0 - smoothstep(0.0, 0.03, e);
    m.albedo *= 1.0 - 0.6 * gap;
  } else if (HAS_PATTERN(10) && id == 10) {
    vec3 v = voronoi(6.0 * q);
    d = (hash33(vec3(91.0 * v.z)).xy - 0.5) * 0.35 * det;
  } else if (HAS_PATTERN(12) && id == 12) {
    vec3 v = voronoi(3.0 * q);
    vec3 h = hash33(vec3(57.0 * v.z)) - 0.5;
    o = 0.9 * det * h;
    m.albedo *= 0.9 + 0.2 * h.x;
  } else if (HAS_PATTERN(14) && id == 14) {
    vec3 v = voronoi(3.0 * q + fbm(2.0 * p));
    float crack = 1.0 - smoothstep(0.0, 0.08 + 0.06 * det, v.y);
    float pulse = 0.75 + 0.25 * sin(1.7 * uTime + 20.0 * v.z);
    m.emis += c2 * crack * 3.0 * pulse;
    m.albedo = mix(m.albedo, vec3(0.02), crack);
    m.rough = mix(m.rough, 0.9, crack);
  }
}

bool isFlatPattern(int id) {
  return id == 5 || id == 7 || id == 8 || id == 9 || id == 10 || id == 12 || id == 14;
}

// Patterns in space; they change the normal directly.
void solidPattern(int id, vec3 p, float det, vec3 c2, inout Mat m, inout vec3 normal) {
  if (HAS_PATTERN(1) && id == 1) {
    float r = length(p.xz * vec2(1.0, 0.35) + 1.2 * fbm(0.7 * p));
    float ring = fract(6.0 * r + 0.6 * fbm(3.0 * p));
    float g = smoothstep(0.0, 0.5, ring) * smoothstep(1.0, 0.6, ring);
    m.albedo = mix(c2, m.albedo, 0.8 * g + 0.2 * fbm(12.0 * p));
    m.rough = mix(m.rough, m.rough + 0.15, g);
  } else if (HAS_PATTERN(2) && id == 2) {
    float v = abs(sin(3.0 * p.x + 1.5 * p.y + 1.2 * p.z + 6.0 * fbm(1.5 * p)));
    float vein = pow(max(1.0 - v, 0.0), 8.0);
    float fine = 0.5 * pow(max(1.0 - abs(sin(7.0 * p.x - 5.0 * p.y + 7.0 * fbm(3.1 * p + 4.0))), 0.0), 14.0);
    m.albedo = mix(m.albedo * (0.94 + 0.08 * fbm(5.0 * p)), c2, sat(1.1 * vein + fine));
    m.rough = mix(m.rough, 0.6 * m.rough, vein);
  } else if (HAS_PATTERN(3) && id == 3) {
    float n = fbm(2.0 * p);
    float r = smoothstep(0.45 - 0.25 * det, 0.62 - 0.2 * det, n + 0.15 * fbm(9.0 * p));
    m.albedo = mix(m.albedo, c2 * (0.7 + 0.6 * fbm(14.0 * p)), r);
    m.metal = mix(m.metal, 0.0, r);
    m.rough = mix(m.rough, 0.85, r);
    normal += (hash33(floor(40.0 * p)) - 0.5) * 0.25 * r;
  } else if (HAS_PATTERN(4) && id == 4) {
    float r = smoothstep(0.5, 0.75, fbm(1.6 * p + 3.0));
    m.albedo = mix(m.albedo * (0.75 + 0.3 * fbm(8.0 * p)), c2, r * det);
    m.rough = mix(m.rough, 0.7, r * det);
    m.metal = mix(m.metal, 0.2, r * det);
    m.rough = clamp(m.rough + 0.15 * (fbm(12.0 * p) - 0.5), 0.05, 1.0);
  } else if (HAS_PATTERN(6) && id == 6) {
    float b = vnoise(vec3(2.0 * p.x, 160.0 * p.y, 2.0 * p.z));
    m.rough = clamp(m.rough + 0.12 * det * (b - 0.5), 0.02, 1.0);
    m.albedo *= 0.94 + 0.08 * b;
  } else if (HAS_PATTERN(11) && id == 11) {
    vec3 q3 = 1.4 * p + vec3(0.0, 0.0, 0.35 * uTime);
    normal.xy += vec2(fbm(q3) - 0.5, fbm(q3 + vec3(5.2, 1.3, 2.7)) - 0.5) * 1.4 * det;
  } else if (HAS_PATTERN(13) && id == 13) {
    vec3 cell = floor(90.0 * p);
    float s = hash13(cell) >= 0.92 ? 1.0 : 0.0;
    normal += (hash33(cell) - 0.5) * 1.6 * s * det;
    m.rough = mix(m.rough, 0.05, s);
  } else if (HAS_PATTERN(15) && id == 15) {
    float b = fract(1.5 * dot(p, vec3(0.6, 0.8, 0.3)) + 0.4 * fbm(2.0 * p));
    m.albedo = 0.6 + 0.4 * cos(2.0 * PI * (vec3(0.0, 0.33, 0.67) + b));
    vec3 cell = floor(60.0 * p);
    float s = hash13(cell) >= 0.95 ? 1.0 : 0.0;
    normal += (hash33(cell) - 0.5) * 0.8 * s * det;
  }
}

// The input picture at a mesh uv, un-premultiplied and linear. Explicit
// gradients: this runs in branches that differ within a pixel quad.
vec3 inputColor(vec2 uv, vec2 dx, vec2 dy) {
  vec4 c = textureGrad(uInput, clamp(uv, 0.0, 1.0) * uInputMaxUV, dx * uInputMaxUV,
                       dy * uInputMaxUV);
  return c.a > 0.003 ? toLinear(c.rgb / c.a) : vec3(0.0);
}

Mat evalLayer(int i, vec3 objPos, vec3 nFlat, inout vec3 normal, vec2 uv, vec2 dx, vec2 dy,
              float edgeGlow) {
  Mat m;
  m.albedo = uAlbedo[i];
  m.metal = uMatA[i].x;
  m.rough = uMatA[i].y;
  m.coat = uMatA[i].z;
  m.irid = uMatA[i].w;
  m.trans = uMatB[i].w;
  m.emis = uMatC[i].rgb * (i == 0 ? edgeGlow : 1.0);
  m.aniso = uMatD[i].w;
  m.disp = uMatE[i].x;
  m.film = uMatE[i].y;
  m.flakes = uMatE[i].z;
  m.ior = uMatE[i].w > 0.0 ? uMatE[i].w : 1.5;
  int id = int(uMatB[i].x + 0.5);
  vec3 p = objPos * uMatB[i].y / max(1e-4, uObjScale);
  float det = uMatB[i].z;
  vec3 c2 = uMatD[i].rgb;
  if (HAS_FEATURE(128) && uMatC[i].w > 0.5 && uHasInput == 1) m.albedo = inputColor(uv, dx, dy);
  if (id <= 0 || !HAS_PATTERN(id)) return m;
  if ((MESH_PATTERNS & 0x57A0) == 0 || !isFlatPattern(id)) {  // 0x57A0: the flat ids
    solidPattern(id, p, det, c2, m, normal);
    return m;
  }
  vec3 w = pow(abs(nFlat), vec3(8.0));
  w /= max(w.x + w.y + w.z, 1e-5);
  Mat acc = m;
  float sum = 0.0;
  vec3 off = vec3(0.0);
  vec2 d;
  vec3 o;
  if (w.z > 0.02) {
    Mat k = m;
    flatPattern(id, p.xy, p, det, c2, k, d, o);
    sum += w.z;
    acc = mixMat(acc, k, w.z / sum);
    off += w.z * (vec3(d.x, d.y, 0.0) + o);
  }
  if (w.x > 0.02) {
    Mat k = m;
    flatPattern(id, p.zy + vec2(17.3, 0.0), p, det, c2, k, d, o);
    sum += w.x;
    acc = mixMat(acc, k, w.x / sum);
    off += w.x * (vec3(0.0, d.y, d.x) + o);
  }
  if (w.y > 0.02) {
    Mat k = m;
    flatPattern(id, p.xz + vec2(0.0, 31.7), p, det, c2, k, d, o);
    sum += w.y;
    acc = mixMat(acc, k, w.y / sum);
    off += w.y * (vec3(d.x, 0.0, d.y) + o);
  }
  normal += off / max(sum, 1e-4);
  return acc;
}

float sdfAt(vec2 fuv) { return textureLod(uSDF, fuv, 0.0).r; }

void main() {
  // Every derivative is taken here, in control flow that all fragments of a
  // pixel quad share.
  vec2 uvDx = dFdx(vUV);
  vec2 uvDy = dFdy(vUV);
  int region = int(vRegion + 0.5);
  bool cap = region <= 1;
  float fz = region == 1 ? -1.0 : 1.0;
  vec3 ngObj = normalize(vObjN);
  vec3 nFlat = cap ? vec3(0.0, 0.0, fz) : ngObj;
  vec3 nObj = ngObj;

  // Distance field and bevel position.
  vec2 fuv = vUV * uSdfXf.xy + uSdfXf.zw;
  float dField = sdfAt(fuv);
  float d0 = (uHasSdf == 1 || uMeshBevel == 0) ? dField : vBev.x;
  float ew = max(1.5 * uBevelW, 0.02 * uObjScale);
  float edgeGlow = cap ? mix(0.09, 1.0, exp(-max(d0, 0.0) / ew)) : 1.0;

  bool bevelled = cap && uBevelW > 1e-5;
  float bw = max(uBevelW, 1e-5);
  float t = clamp(vBev.x / bw, 0.0, 1.0);
  if (bevelled) {
    nObj = normalize(vec3(vBev.yz * profileSlope(uBevelProfile, t), fz));
    if (uHasSdf == 1) {
      vec3 nMesh = nObj;
      float ts = clamp(dField / bw, 0.0, 1.0);
      vec2 g = vec2(sdfAt(fuv + vec2(uSdfTexel.x, 0.0)) - sdfAt(fuv - vec2(uSdfTexel.x, 0.0)),
                    sdfAt(fuv + vec2(0.0, uSdfTexel.y)) - sdfAt(fuv - vec2(0.0, uSdfTexel.y)));
      float gl = length(g);
      vec2 outward = gl > 1e-7 ? -g / gl : vec2(0.0);
      float s = profileSlope(uBevelProfile, ts);
      vec3 nSdf = normalize(vec3(outward * s, fz));
      float w = max(1.0 - smoothstep(0.75, 2.5, dField / max(uSdfTexelObj, 1e-7)),
                    smoothstep(1.0, 2.5, s));
      nObj = uMeshBevel == 1 ? normalize(mix(nSdf, nMesh, w)) : nSdf;
      t = ts;
    }
  }
  float aa = max(fwidth(t), 0.02);
  float wB = bevelled ? 1.0 - smoothstep(1.0 - 1.5 * aa, 1.0, t) : 0.0;

  // Material by region.
  bool model = region >= 3;
  bool ownModel = model && uModelOverride == 0;
  Mat m;
  vec3 normal = nObj;
  float alphaCut = 0.0;
  float baseAlpha = 1.0;
  if (HAS_FEATURE(64) && ownModel) {
    vec4 base = uBaseColor * vCol;
    if (uTexFlags.x != 0) {
      vec4 t4 = textureGrad(uTexBase, vUV, uvDx, uvDy);
      base *= vec4(toLinear(t4.rgb), t4.a);
    }
    baseAlpha = base.a;
    alphaCut = uMRE.w;
    m.albedo = base.rgb;
    m.metal = uMRE.x;
    m.rough = uMRE.y;
    if (uTexFlags.y != 0) {
      vec4 mr = textureGrad(uTexMR, vUV, uvDx, uvDy);
      m.metal *= mr.b;
      m.rough *= mr.g;
    }
    m.emis = uEmissive;
    if (uTexFlags.w != 0) m.emis *= toLinear(textureGrad(uTexEmissive, vUV, uvDx, uvDy).rgb);
    m.coat = 0.0;
    m.irid = 0.0;
    m.trans = 0.0;
    m.aniso = 0.0;
    m.disp = 0.0;
    m.film = 0.0;
    m.flakes = 0.0;
    m.ior = 1.5;
  } else {
    // One call serves the side wall (layer 2), an overridden model and the
    // face (layer 0): a software rasteriser runs every call site a pixel
    // does not take, so each one costs every pixel the whole layer.
    vec3 nFace = nObj;
    Mat face = evalLayer(region == 2 ? 2 : 0, vObj, nFlat, nFace, vUV, uvDx, uvDy, edgeGlow);
    m = face;
    normal = nFace;
    if (wB > 0.001) {
      vec3 nBevel = nObj;
      Mat bevel = evalLayer(1, vObj, nFlat, nBevel, vUV, uvDx, uvDy, edgeGlow);
      m = mixMat(face, bevel, wB);
      normal = normalize(mix(nFace, nBevel, wB));
    }
  }

  // Surface directions in world space.
  vec3 N = normalize(uObjToWorldDir * normalize(normal));
  vec3 Nb = normalize(uObjToWorldDir * nFlat);
  if (HAS_FEATURE(64) && model) {
    N = normalize(vNrm);
    Nb = N;
    if (ownModel && uTexFlags.z != 0 && uMRE.z > 0.5) {
      vec3 T = vTan.xyz - N * dot(N, vTan.xyz);
      if (dot(T, T) > 1e-12) {
        T = normalize(T);
        vec3 B = cross(N, T) * vTan.w;
        vec3 tn = textureGrad(uTexNormal, vUV, uvDx, uvDy).xyz * 2.0 - 1.0;
        N = normalize(T * tn.x + B * tn.y + N * tn.z);
      }
    } else if (!ownModel) {
      N = normalize(N + uObjToWorldDir * (normal - ngObj));
    }
  }
  vec3 V = normalize(uCamPos - vWorld);
  if (!gl_FrontFacing) {
    N = -N;
    Nb = -Nb;
  }

  // Specular anti-aliasing from the curvature on screen.
  vec3 dNx = dFdx(N);
  vec3 dNy = dFdy(N);
  float nVar = min(0.5 * (dot(dNx, dNx) + dot(dNy, dNy)), 0.25);
  float NoV = clamp(dot(N, V), 1e-3, 1.0);
  float rough = clamp(m.rough, 0.02, 1.0);
  rough = sqrt(min(1.0, rough * rough + 0.5 * nVar));

  // Reflectance.
  float ior = max(m.ior, 1.0);
  float f0 = (ior - 1.0) / (ior + 1.0);
  vec3 F0 = mix(vec3(f0 * f0), m.albedo, m.metal);
  if (HAS_FEATURE(16) && m.film > 0.0) {
    float thick = 260.0 + 460.0 * fbm(vObj * 1.6 / max(1e-4, uObjScale) + vec3(3.1, 7.7, 1.3));
    vec3 tf = thinFilm(NoV, thick);
    vec3 Ff = mix(0.32 * tf, sat3(1.2 * tf + 0.06) * mix(vec3(1.0), m.albedo, 0.3), m.metal);
    F0 = mix(F0, Ff, 0.85 * m.film);
  }
  if (HAS_FEATURE(2) && m.irid > 0.0) {
    vec3 fc = 0.5 + 0.5 * cos(2.0 * PI * (vec3(0.0, 0.33, 0.67) + 2.2 * (1.0 - NoV) + 0.15));
    F0 = mix(F0, fc * mix(vec3(1.0), m.albedo, 0.35), m.irid);
  }

  // Image-based and direct light.
  vec3 diffCol = m.albedo * (1.0 - m.metal) * (1.0 - m.trans);
  vec3 R = reflect(-V, N);
  vec2 AB = envBRDF(rough, NoV);
  vec3 specW = F0 * AB.x + AB.y;
  vec3 comp = 1.0 + F0 * (1.0 / max(AB.x + AB.y, 0.1) - 1.0);
  float hz = sat(1.0 + 1.3 * dot(R, Nb));
  float horizon = hz * hz;
  vec3 spec = envSample(R, rough) * specW * comp * horizon;
  vec3 col = spec + envSample(N, 1.0) * diffCol;
  col += directLight(N, V, uKeyDir, uKeyColor, diffCol, F0, rough);
  col += directLight(N, V, uRimDir, uRimColor, diffCol, F0, rough);

  if (HAS_FEATURE(32) && m.flakes > 0.0) {
    vec3 cell = floor(vObj * 420.0 / max(1e-4, uObjScale));
    vec3 r = hash33(cell) - 0.5;
    float lit = hash13(cell + 7.0) >= 0.72 ? 1.0 : 0.0;
    vec3 Nf = normalize(N + 0.7 * r);
    vec3 Rf = reflect(-V, Nf);
    vec3 fcol = mix(vec3(0.75), 1.6 * m.albedo + 0.1, 0.55);
    vec3 fl = envSample(Rf, 0.12) * sat(1.0 + 1.3 * dot(Rf, Nb)) +
              0.5 * (ggxSpec(Nf, V, uKeyDir, 0.08) * uKeyColor +
                     ggxSpec(Nf, V, uRimDir, 0.08) * uRimColor);
    col += fl * fcol * lit * m.flakes * 0.10;
  }
  if (HAS_FEATURE(1) && m.coat > 0.0) {
    float Fc = 0.04 + 0.96 * pow(1.0 - NoV, 5.0);
    vec3 cl = envSample(R, 0.03) * horizon + ggxSpec(N, V, uKeyDir, 0.04) * uKeyColor +
              ggxSpec(N, V, uRimDir, 0.04) * uRimColor;
    col = col * (1.0 - Fc * m.coat) + cl * Fc * m.coat;
  }
  if (uShine.w > 0.0) {
    float sd = (dot(vObj.xy, uShine.xy) - uShine.z) / uShine.w;
    col += uShineColor * exp(-sd * sd) * (0.35 + 0.65 * m.metal) * (region == 2 ? 0.5 : 1.0);
  }
  float alpha = 1.0;
  if (HAS_FEATURE(4) && m.trans > 0.0) {
    vec3 Fr = F0 + (1.0 - F0) * pow(1.0 - NoV, 5.0);
    float rr = max(0.8 * rough + 0.01, 0.05);
    vec3 refr;
    if (HAS_FEATURE(8) && m.disp > 0.0) {
      float dl = 0.045 * m.disp * (ior - 1.0);
      refr = vec3(refractEnv(V, N, Nb, ior - dl, rr).r, refractEnv(V, N, Nb, ior, rr).g,
                  refractEnv(V, N, Nb, ior + dl, rr).b);
    } else {
      refr = refractEnv(V, N, Nb, ior, rr);
    }
    refr /= 1.0 + 0.3 * lum(refr);
    vec3 tAbs = pow(max(m.albedo, vec3(0.002)), vec3(1.0 + 2.5 * (1.0 - abs(dot(V, Nb)))));
    float see = (1.0 - lum(Fr)) * lum(tAbs);
    vec3 glass = col + refr * tAbs * (1.0 - Fr) * 0.35;
    col = mix(col, glass, m.trans);
    float glow = sat(1.5 * lum(spec) + 0.6 * lum(Fr));
    alpha = 1.0 - 0.62 * m.trans * see * (1.0 - glow);
  }
  col += m.emis * (ownModel ? 1.0 : 1.0 + 0.25 * pow(1.0 - NoV, 1.5));

  // Nothing unbounded leaves: one bad pixel would spread through the bloom.
  col = max(col, vec3(0.0));
  if (any(isnan(col)) || any(isinf(col))) col = vec3(0.0);
  col = min(col, vec3(4096.0));
  alpha = (isnan(alpha) || isinf(alpha)) ? 1.0 : clamp(alpha, 0.0, 1.0);
  if (ownModel && baseAlpha < alphaCut) discard;
  fragColor = vec4(col * uOpacity, alpha * uOpacity);
}
