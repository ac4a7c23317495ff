
#version 410 core
// The cached premultiplied picture over the chosen background.
in vec2 vUV;
out vec4 fragColor;

uniform int uShowCache;
uniform sampler2D uCache;
uniform vec4 uCacheRect;
uniform vec2 uCacheScale;
uniform vec2 uCacheMax;
uniform int uBgMode;  // 0 transparent, 1 input, 2 environment, 3 black
uniform sampler2D uInput;
uniform vec2 uInputMaxUV;
uniform sampler2D uEnv;
uniform float uEnvRot;
uniform vec3 uEnvTint;
uniform float uEnvIntensity;
uniform float uEnvMaxLod;
uniform mat3 uViewRotInv;
uniform vec2 uTanHalf;
uniform vec2 uLensShift;

// A program specialised for one background defines OUTPUT_BG, so that the
// other backgrounds are compiled out (a software rasteriser runs every branch
// it keeps). The generic program reads uBgMode.
#ifndef OUTPUT_BG
#define OUTPUT_BG uBgMode
#endif

void main() {
  vec4 o = vec4(0.0);
  if (uShowCache == 1) {
    vec2 cu = (vUV - uCacheRect.xy) / max(uCacheRect.zw - uCacheRect.xy, vec2(1e-6));
    if (all(greaterThanEqual(cu, vec2(0.0))) && all(lessThanEqual(cu, vec2(1.0))))
      o = textureLod(uCache, min(cu * uCacheScale, uCacheMax), 0.0);  // inside a divergent branch
  }
  vec4 bg = vec4(0.0);
  if (OUTPUT_BG == 1) {
    bg = texture(uInput, vUV * uInputMaxUV);
  } else if (OUTPUT_BG == 2) {
    vec3 d = normalize(uViewRotInv * vec3((vUV.x * 2.0 - 1.0 - uLensShift.x) * uTanHalf.x,
                                          (vUV.y * 2.0 - 1.0 - uLensShift.y) * uTanHalf.y,
                                          -1.0));
    vec3 c = textureLod(uEnv, dirToEquirect(rotY(d, -uEnvRot)), uEnvMaxLod * 0.6).rgb;
    c *= uEnvTint * uEnvIntensity;
    c = c / (1.0 + c);
    bg = vec4(toGamma(c), 1.0);
  } else if (OUTPUT_BG == 3) {
    bg = vec4(0.0, 0.0, 0.0, 1.0);
  }
  fragColor = o + bg * (1.0 - o.a);
}
