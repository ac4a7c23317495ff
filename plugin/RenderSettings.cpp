#include "plugin/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/Dravik.h"
#include "plugin/LookParams.h"
#include "plugin/Motion.h"
#include "plugin/ParamTable.h"
#include "plugin/Styles.h"
#include "plugin/Visibility.h"
#include "render/EnvironmentTables.h"
#include "render/MeshShading.h"
#include "render/RenderFrame.h"

namespace dvk {

const float kGlintLenMul[kGlintStyleCount] = {1, 1.25f, 1, 1, 0.8f, 3, 1.2f};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Turns (radians) added to the rotation of each HDR photograph, by kHdris row.
// Faces that look at the camera reflect the part of the environment behind
// it; the studio photograph has its black curtain there and its lit backdrop
// a quarter turn away, which left every chrome style on it black-faced.
const double kHdriFacing[kHdriCount] = {kPi / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The whole frame geometry is worked out in double precision and stored as
// floats at the end.
struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(V3 a) { return std::sqrt(Dot(a, a)); }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalize(V3 a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : V3{};
}

// Column-major 4 x 4, as GL takes it: element (row r, column c) at c * 4 + r.
struct M4 {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double& At(int r, int c) { return m[c * 4 + r]; }
  double At(int r, int c) const { return m[c * 4 + r]; }
};
M4 operator*(const M4& a, const M4& b) {
  M4 p;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(r, k) * b.At(k, c);
      p.At(r, c) = s;
    }
  }
  return p;
}
// M times (p, w); the result's fourth component in w.
V3 Transform(const M4& a, V3 p, double& w) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double o[4];
  for (int r = 0; r < 4; ++r) o[r] = a.At(r, 0) * v[0] + a.At(r, 1) * v[1] + a.At(r, 2) * v[2] + a.At(r, 3) * v[3];
  w = o[3];
  return {o[0], o[1], o[2]};
}
M4 Translation(V3 t) {
  M4 a;
  a.At(0, 3) = t.x;
  a.At(1, 3) = t.y;
  a.At(2, 3) = t.z;
  return a;
}
M4 Scaling(double s) {
  M4 a;
  a.At(0, 0) = a.At(1, 1) = a.At(2, 2) = s;
  return a;
}
// Rotation about axis 0 (x), 1 (y) or 2 (z), counter-clockwise looking down the axis.
M4 Rotation(int axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  M4 a;
  a.At(i, i) = c;
  a.At(i, j) = -s;
  a.At(j, i) = s;
  a.At(j, j) = c;
  return a;
}
// A matrix whose columns are the axes.
M4 Basis(V3 x, V3 y, V3 z) {
  M4 a;
  const V3 cols[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    a.At(0, c) = cols[c].x;
    a.At(1, c) = cols[c].y;
    a.At(2, c) = cols[c].z;
  }
  return a;
}
void Store16(const M4& a, float* out) {
  for (int k = 0; k < 16; ++k) out[k] = static_cast<float>(a.m[k]);
}
// The upper 3 x 3, times s.
void Store9(const M4& a, double s, float* out) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = static_cast<float>(a.At(r, c) * s);
  }
}
void Store3(V3 v, float* out) {
  out[0] = static_cast<float>(v.x);
  out[1] = static_cast<float>(v.y);
  out[2] = static_cast<float>(v.z);
}
void Set3(float* out, const float* a, const float* b, float s) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] * b[k] * s;
}

// Where the object stands and how it is turned.
struct Placement {
  double w = 0, h = 0, dz = 0;  // bounds extents
  V3 pivot;                     // object point that the transform centres
  double depth = 1;
  double scale = 1;  // S
  V3 position;       // P
  M4 rotation;       // Rz Ry Rx
  M4 model;
};

// The camera of the frame and its projection.
struct Camera {
  double distance = 1;  // D: the frame is one unit high at this distance
  double tanHalf = 1;   // vertical
  V3 pos, target;
  V3 right, up, back;
  double lensShift[2] = {0, 0};
  M4 viewProj;
};

Placement PlaceObject(const float* params, int32_t mode, const MeshInfo& mesh, double aspect,
                      const MotionPose& motion) {
  Placement p;
  const V3 lo{mesh.boundsMin[0], mesh.boundsMin[1], mesh.boundsMin[2]};
  const V3 hi{mesh.boundsMax[0], mesh.boundsMax[1], mesh.boundsMax[2]};
  p.w = std::max(hi.x - lo.x, 1e-4);
  p.h = std::max(hi.y - lo.y, 1e-4);
  p.dz = std::max(hi.z - lo.z, 1e-4);
  const V3 centre = (lo + hi) * 0.5;

  double fit;
  if (mesh.isModel) {
    p.depth = 1;
    p.pivot = centre;
    fit = 0.78 / std::max({0.6 * p.dz, p.h, p.w / aspect});
  } else {
    // The front cap lies at z = 0 and the back cap at -depth.
    p.depth = std::max(0.8 * UnitParam(params, kParamThickness), 0.002) * p.h;
    p.pivot = {centre.x, centre.y, -p.depth / 2};
    fit = std::min(0.8 * aspect / p.w, 0.62 / p.h);
  }
  V3 base;
  if (mode == kSourceClip && OptionParam(params, kParamPlacement, 0, 1) == 1) {
    // Composition: the object stays where it is in the picture, whose height
    // fills the frame.
    fit = 1;
    base = p.pivot;
  }
  p.scale = fit * std::exp2(4.0 * UnitParam(params, kParamScale) - 2.0) * motion.scale;
  p.position = base + V3{(UnitParam(params, kParamPositionX) - 0.5) * aspect + motion.offset[0],
                         (UnitParam(params, kParamPositionY) - 0.5) + motion.offset[1], 0};

  double angles[3];
  for (int k = 0; k < 3; ++k) {
    angles[k] = WrapAngle(kTwoPi * (UnitParam(params, kParamRotationX + k) - 0.5) + motion.rotation[k]);
  }
  p.rotation = Rotation(2, angles[2]) * Rotation(1, angles[1]) * Rotation(0, angles[0]);
  p.model = Translation(p.position) * p.rotation * Scaling(p.scale) * Translation(p.pivot * -1.0);
  return p;
}

// The camera looks straight at the object wherever Position puts it; the lens
// shift then moves the picture, so Position adds no perspective skew.
Camera PlaceCamera(double tanHalf, double aspect, const Placement& obj, const MotionPose& motion) {
  Camera cam;
  cam.tanHalf = tanHalf;
  cam.distance = 0.5 / tanHalf;
  const V3 P = obj.position;
  const V3 offset = motion.movesCamera
                        ? V3{motion.camera[0], motion.camera[1], motion.camera[2]}
                        : V3{0, 0, cam.distance};
  cam.target = {P.x + motion.target[0], P.y, motion.target[1]};
  cam.pos = V3{P.x, P.y, 0} + offset;

  cam.back = Normalize(cam.pos - cam.target);
  cam.right = Cross({0, 1, 0}, cam.back);
  // Straight up or down the basis has no right; any horizontal one will do.
  cam.right = Length(cam.right) > 1e-9 ? Normalize(cam.right) : V3{1, 0, 0};
  cam.up = Cross(cam.back, cam.right);
  cam.lensShift[0] = 2 * P.x / aspect;
  cam.lensShift[1] = 2 * P.y;

  M4 view;
  const V3 axes[3] = {cam.right, cam.up, cam.back};
  for (int r = 0; r < 3; ++r) {
    view.At(r, 0) = axes[r].x;
    view.At(r, 1) = axes[r].y;
    view.At(r, 2) = axes[r].z;
    view.At(r, 3) = -Dot(axes[r], cam.pos);
  }

  const double d = Length(cam.pos - cam.target);
  const double nearZ = std::max(0.02 * d, 0.005);
  const double farZ = 30 * d + 10;
  M4 proj;
  proj.At(0, 0) = 1 / (tanHalf * aspect);
  proj.At(1, 1) = 1 / tanHalf;
  proj.At(0, 2) = -cam.lensShift[0];
  proj.At(1, 2) = -cam.lensShift[1];
  proj.At(2, 2) = (farZ + nearZ) / (nearZ - farZ);
  proj.At(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
  proj.At(3, 2) = -1;
  proj.At(3, 3) = 0;
  cam.viewProj = proj * view;
  return cam;
}

// A direction given in camera axes (right, up, back), turned to world.
V3 CameraToWorld(const Camera& cam, V3 v) {
  return cam.right * v.x + cam.up * v.y + cam.back * v.z;
}

void SetLights(const float* params, const StyleEntry& style, const Camera& cam, RenderParams& out) {
  const double a = kTwoPi * UnitParam(params, kParamKeyAngle);
  float colour[3];
  Store3(CameraToWorld(cam, Normalize({-0.75 * std::cos(a), 0.75 * std::sin(a) + 0.25, 0.65})), out.keyDir);
  LinearColourParam(params, kParamKeyColor, colour);
  Set3(out.keyColor, colour, style.keyTint, 4 * UnitParam(params, kParamKeyLight));
  Store3(CameraToWorld(cam, Normalize({0.6 * std::cos(a), 0.55, -0.8})), out.rimDir);
  LinearColourParam(params, kParamRimColor, colour);
  Set3(out.rimColor, colour, style.rimTint, 5 * UnitParam(params, kParamRimLight));
}

// The light sweep and the shine band that crosses the face with it. Returns
// whether they run.
bool SetSweep(const float* params, double animTime, const MeshInfo& mesh, double h, const Camera& cam,
              RenderParams& out) {
  out.sweepWidth = 0.05f;
  const float amount = UnitParam(params, kParamLightSweep);
  if (!(amount > 0.001f)) return false;

  const double period = 8 * std::pow(1.0 / 12, UnitParam(params, kParamSweepSpeed));
  const double u = std::fmod(animTime / period, 1.0);
  const bool moving = u < 0.65;
  const double theta = moving ? 2.9 * u / 0.65 - 1.45 : 2.5;
  Store3(CameraToWorld(cam, Normalize({std::cos(theta), 0.18, std::sin(theta)})), out.sweepN);
  const float white[3] = {1, 1, 1};
  float colour[3];
  LinearColourParam(params, kParamSweepColor, colour);
  Set3(out.sweepColor, colour, white, 6 * amount);
  Set3(out.shineColor, out.sweepColor, white, 0.55f);

  // The band runs from two widths before the lower-left end of the bounds to
  // two widths past the upper-right end, then is parked far away.
  const double w = 0.07 * h;
  const double lo = 0.857 * mesh.boundsMin[0] + 0.514 * mesh.boundsMin[1];
  const double hi = 0.857 * mesh.boundsMax[0] + 0.514 * mesh.boundsMax[1];
  const double z = moving ? (lo - 2 * w) + (hi - lo + 4 * w) * u / 0.65 : 10000.0;
  out.shine[0] = 0.857f;
  out.shine[1] = 0.514f;
  out.shine[2] = static_cast<float>(z);
  out.shine[3] = static_cast<float>(w);
  return true;
}

// Bloom, stars, rays and the composite's look. Returns whether the stars twinkle.
bool SetPostEffects(const float* params, double animTime, RenderParams& out) {
  const bool hdr = out.envIndex >= kBuiltinEnvCount && out.envIndex < kEnvCount;
  const float b = hdr ? kHdris[out.envIndex - kBuiltinEnvCount].bloomScale : 1.0f;
  out.bloomAmt = 0.7f * UnitParam(params, kParamBloom) * b;
  out.bloomSize = UnitParam(params, kParamBloomSize);
  out.bloomThreshold = 2;

  out.glintAmt = 1.5f * UnitParam(params, kParamGlints) * b;
  out.glintStyle = OptionParam(params, kParamGlintStyle, 0, kGlintStyleCount - 1);
  out.glintSize = UnitParam(params, kParamGlintSize);
  out.glintSoftness = UnitParam(params, kParamGlintSoftness);
  out.twinkle = out.glintAmt > kGlintOnLevel ? UnitParam(params, kParamGlintTwinkle) : 0.0f;
  const float g = UnitParam(params, kParamGlintThreshold);
  out.glintThreshold = 46 * g * g + 0.5f;
  double angle = kPi * UnitParam(params, kParamGlintRotation);
  const bool twinkles = out.twinkle > 0.001f;
  if (twinkles) angle += 0.22 * out.twinkle * std::sin(0.9 * animTime);
  out.glintAngle = static_cast<float>(angle);
  LinearColourParam(params, kParamGlintColor, out.glintColor);

  out.raysAmt = 2 * UnitParam(params, kParamLightRays);
  out.raysLength = 0.15f + 0.5f * UnitParam(params, kParamRaysLength);

  out.exposure = std::exp2(3 * (UnitParam(params, kParamExposure) - 0.5f));
  out.contrast = 0.6f + 0.8f * UnitParam(params, kParamContrast);
  out.saturation = 2 * UnitParam(params, kParamSaturation);
  out.glowAmt = UnitParam(params, kParamEdgeGlow);
  LinearColourParam(params, kParamGlowColor, out.glowColor);
  for (float& c : out.glowColor) c *= 2;
  out.shadowAmt = UnitParam(params, kParamShadow);
  out.shadowOffset[0] = 0.01f;
  out.shadowOffset[1] = -0.016f;
  return twinkles;
}

// The part of the output the object and its effects can touch, the ray centre
// and the star length relative to that part.
void SetRegion(const Placement& obj, const Camera& cam, const MeshInfo& mesh, double bevelRise,
               int32_t viewportW, int32_t viewportH, RenderParams& out) {
  const double aspect = double(viewportW) / std::max(viewportH, 1);
  const double vh = std::max(viewportH, 1);
  const M4 toClip = cam.viewProj * obj.model;
  const double zLo = mesh.isModel ? mesh.boundsMin[2] : -(obj.depth + bevelRise);
  const double zHi = mesh.isModel ? mesh.boundsMax[2] : bevelRise;
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  bool behind = false;
  for (int k = 0; k < 8 && !behind; ++k) {
    const V3 corner{(k & 1) ? mesh.boundsMax[0] : mesh.boundsMin[0],
                    (k & 2) ? mesh.boundsMax[1] : mesh.boundsMin[1], (k & 4) ? zHi : zLo};
    double w;
    const V3 clip = Transform(toClip, corner, w);
    if (w <= 1e-4) {
      behind = true;
      break;
    }
    const double u = (clip.x / w + 1) / 2, v = (clip.y / w + 1) / 2;
    x0 = std::min(x0, u);
    x1 = std::max(x1, u);
    y0 = std::min(y0, v);
    y1 = std::max(y1, v);
  }
  // The ray centre of the corners seen so far; none seen: the origin.
  const bool seen = x1 >= x0;
  out.raysCenter[0] = seen ? static_cast<float>((x0 + x1) / 2) : 0.0f;
  out.raysCenter[1] = seen ? static_cast<float>((y0 + y1) / 2) : 0.0f;

  const double d = Length(cam.pos - cam.target);
  const double s = out.glintSize;
  const bool glints = out.glintAmt > kGlintOnLevel;
  // D h S / d: the share of the frame height the object covers.
  const double cover = std::clamp(cam.distance * obj.h * obj.scale / std::max(d, 1e-9), 0.02, 1.5);
  const double L = glints ? (0.142 * s * s + 0.355 * s + 0.003) * cover : 0.0;

  double region[4] = {0, 0, 1, 1};
  if (!behind) {
    double m = 0.04 * out.shadowAmt + 0.06 * out.glowAmt + 0.05;
    if (glints) m += std::max(kGlintLenMul[out.glintStyle] * L * 1.05, 0.03);
    // The bloom pyramid (also the edge glow and the shadow) spreads a fixed
    // number of render pixels, so its share of the output depends on the
    // output's size.
    if (out.bloomAmt > kPostOnLevel || out.glowAmt > kPostOnLevel || out.shadowAmt > kPostOnLevel) {
      const double longer = std::max((x1 - x0) * aspect, y1 - y0) * vh + 2 * m * vh;
      m += BloomReachOnScreen(out.bloomSize, static_cast<float>(longer), out.quality) / vh;
    }
    if (out.raysAmt > 0) {
      const double rho = out.raysLength;
      m = std::max(m, std::min(0.5 * std::max(y1 - y0, (x1 - x0) * aspect) * rho / (1 - rho), 1.5));
    }
    region[0] = x0 - m / aspect;
    region[1] = y0 - m;
    region[2] = x1 + m / aspect;
    region[3] = y1 + m;
  }
  for (int k = 0; k < 4; ++k) out.region[k] = static_cast<float>(std::clamp(region[k], 0.0, 1.0));
  out.glintLength = static_cast<float>(L / std::max(double(out.region[3] - out.region[1]), 0.001));
}

int32_t BackgroundMode(const float* params, bool sourceEdition) {
  if (!sourceEdition) return OptionParam(params, kParamBackground, 0, 3);
  // The source edition has no layer picture to show behind the object.
  switch (OptionParam(params, kParamBackground, -1, 3)) {
    case 1: return 2;
    case 2: return 3;
    default: return 0;
  }
}

}  // namespace

void ComputeRenderParams(const float* params, const FrameInputs& frame, const MeshInfo& mesh,
                         const HostInput& input, RenderParams& out) {
  // Zero-filled first: no default survives into a frame, and the hash sees
  // only what is set here.
  std::memset(static_cast<void*>(&out), 0, sizeof(out));
  const int32_t mode = ShapeSourceMode(params[kParamShapeSource], frame.sourceEdition);
  const double aspect = double(frame.viewportW) / std::max(frame.viewportH, 1);

  // Materials.
  const LayerFlags flags = ResolveLayers(params, mode, mesh.hasPicture, out.layers);
  bool animated = flags.animated;
  out.useMeshPicture = mode == kSourceLogo && mesh.hasPicture;
  out.modelOverride = UnitParam(params, kParamFileMaterials) > 0.5f && mesh.isModel;
  const StyleEntry& style = kStyles[ChooseMaterials(params).style];

  // Environment.
  const int32_t env = OptionParam(params, kParamEnvironment, 0, kEnvCount);
  out.envIndex = env >= 1 ? env - 1 : style.env;
  out.envIntensity = 2 * UnitParam(params, kParamReflections);
  LinearColourParam(params, kParamEnvColor, out.envTint);
  for (int k = 0; k < 3; ++k) out.envTint[k] *= style.envTint[k];
  const double spin = UnitParam(params, kParamEnvSpin);
  const bool hdr = out.envIndex >= kBuiltinEnvCount && out.envIndex < kEnvCount;
  const double facing = hdr ? kHdriFacing[out.envIndex - kBuiltinEnvCount] : 0.0;
  // Wrapped like the motion angles: the clock grows without end.
  out.envRot = static_cast<float>(WrapAngle(kTwoPi * UnitParam(params, kParamEnvRotation) + facing +
                                            frame.animTime * 2 * spin * spin));
  if (spin > 0) animated = true;

  // Motion, placement and camera.
  const double fov = (72.0 * UnitParam(params, kParamPerspective) + 8.0) * kPi / 180.0;
  const double tanHalf = std::tan(fov / 2);
  const MotionPose motion = ComputeMotion(OptionParam(params, kParamMotion, 0, kNumMotions - 1),
                                          frame.motionPhase, UnitParam(params, kParamIntensity),
                                          0.5 / tanHalf);
  animated = animated || motion.animated;
  const Placement obj = PlaceObject(params, mode, mesh, aspect, motion);
  const Camera cam = PlaceCamera(tanHalf, aspect, obj, motion);

  Store16(obj.model, out.model);
  Store16(cam.viewProj, out.viewProj);
  Store9(obj.rotation, 1 / obj.scale, out.normalMat);
  Store9(obj.rotation, 1, out.objToWorldDir);
  Store9(Basis(cam.right, cam.up, cam.back), 1, out.viewRotInv);
  Store3(cam.pos, out.camPos);
  out.tanHalf[0] = static_cast<float>(tanHalf * aspect);
  out.tanHalf[1] = static_cast<float>(tanHalf);
  out.lensShift[0] = static_cast<float>(cam.lensShift[0]);
  out.lensShift[1] = static_cast<float>(cam.lensShift[1]);
  out.depth = static_cast<float>(obj.depth);
  out.objScale = static_cast<float>(obj.h);

  // Lights.
  SetLights(params, style, cam, out);
  if (SetSweep(params, frame.animTime, mesh, obj.h, cam, out)) animated = true;

  // Bevel and the pull of the raised front cap.
  double bevelRise = 0;
  const V3 centre{(mesh.boundsMin[0] + mesh.boundsMax[0]) / 2.0,
                  (mesh.boundsMin[1] + mesh.boundsMax[1]) / 2.0, 0};
  out.liftAxis[0] = static_cast<float>(centre.x);
  out.liftAxis[1] = static_cast<float>(centre.y);
  if (!mesh.isModel) {
    const double base = mesh.strokeHalfWidth > 0 ? mesh.strokeHalfWidth : 0.05 * obj.h;
    out.bevelW = static_cast<float>(base * UnitParam(params, kParamBevel));
    out.bevelProfile = OptionParam(params, kParamBevelShape, 0, kBevelProfileCount - 1);
    bevelRise = double(out.bevelW) * kBevelRise[out.bevelProfile];
    double w;
    const double faceDistance = Length(cam.pos - Transform(obj.model, centre, w));
    out.liftAxis[2] = static_cast<float>(obj.scale / std::max(faceDistance, 0.001));
  }
  out.cullBack = !mesh.isModel;

  // Post effects, background and quality.
  if (SetPostEffects(params, frame.animTime, out)) animated = true;
  out.bgMode = BackgroundMode(params, frame.sourceEdition);
  out.quality = OptionParam(params, kParamQuality, 0, 3);

  out.inputDependent = !frame.sourceEdition && input.texture != 0 &&
                       ((mode == kSourceClip && flags.usesInputColour) || out.bgMode == 1);
  out.animating = animated;
  out.time = animated ? static_cast<float>(std::fmod(frame.animTime, 10000.0)) : 0.0f;

  SetRegion(obj, cam, mesh, bevelRise, frame.viewportW, frame.viewportH, out);
  out.paramsHash = HashRenderParams(out, frame.viewportW, frame.viewportH);
}

void Dravik::BuildRenderParams(RenderParams& out, int32_t viewportW, int32_t viewportH,
                               const MeshInfo& mesh, const HostInput& input) {
  FrameInputs frame;
  frame.motionPhase = clock.motionPhase;
  frame.animTime = clock.animTime;
  frame.sourceEdition = sourceEdition;
  frame.viewportW = viewportW;
  frame.viewportH = viewportH;
  ComputeRenderParams(params, frame, mesh, input, out);
}

}  // namespace dvk
