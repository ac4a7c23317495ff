#include "render/EnvironmentTables.h"

namespace dvk {

namespace {
constexpr float kRect = 0.0f;
constexpr float kEllipse = 1.0f;
}  // namespace

// Lights: {azimuth, elevation, half width, half height, {r, g, b}, softness, shape, gradient}.
const EnvEntry kEnvs[kBuiltinEnvCount] = {
    {"Studio Strips", {0.07f, 0.075f, 0.085f}, {0.025f, 0.025f, 0.028f}, {0.004f, 0.004f, 0.005f}, 0.1f, 8,
     {{0.0f, 0.55f, 0.65f, 0.22f, {3.0f, 3.0f, 3.1f}, 0.12f, kRect, 0.6f},
      {-0.95f, 0.05f, 0.05f, 0.95f, {4.5f, 4.5f, 4.5f}, 0.2f, kRect, 0.0f},
      {0.95f, 0.05f, 0.05f, 0.95f, {4.5f, 4.5f, 4.5f}, 0.2f, kRect, 0.0f},
      {0.0f, -0.28f, 1.3f, 0.03f, {3.0f, 3.0f, 3.0f}, 0.3f, kRect, 0.0f},
      {0.0f, 1.3f, 0.6f, 0.22f, {5.0f, 5.0f, 5.0f}, 0.2f, kRect, 0.0f},
      {3.14f, 0.3f, 0.9f, 0.05f, {4.0f, 4.0f, 4.0f}, 0.2f, kRect, 0.0f},
      {-2.2f, 0.4f, 0.25f, 0.5f, {2.0f, 2.0f, 2.2f}, 0.4f, kRect, 0.0f},
      {2.2f, 0.4f, 0.25f, 0.5f, {2.0f, 2.0f, 2.2f}, 0.4f, kRect, 0.0f}}},
    // Large warm softboxes: a key front-left, a weaker fill, a top panel, two rims and a beauty dish.
    {"Softbox Warm", {0.06f, 0.045f, 0.03f}, {0.05f, 0.035f, 0.022f}, {0.012f, 0.009f, 0.006f}, 0.15f, 6,
     {{-0.6f, 0.45f, 0.45f, 0.4f, {4.0f, 3.0f, 1.9f}, 0.5f, kRect, 0.4f},
      {0.7f, 0.3f, 0.35f, 0.35f, {1.6f, 1.25f, 0.85f}, 0.6f, kRect, 0.3f},
      {0.0f, 1.2f, 0.5f, 0.25f, {2.5f, 2.0f, 1.4f}, 0.5f, kRect, 0.0f},
      {-2.5f, 0.3f, 0.2f, 0.5f, {3.0f, 2.2f, 1.3f}, 0.4f, kRect, 0.0f},
      {2.5f, 0.3f, 0.2f, 0.5f, {3.0f, 2.2f, 1.3f}, 0.4f, kRect, 0.0f},
      {0.1f, 0.05f, 0.25f, 0.25f, {1.5f, 1.1f, 0.7f}, 0.6f, kEllipse, 0.0f}}},
    // Near-black with very bright, thin, hard-edged strips.
    {"Black Room", {0.004f, 0.004f, 0.0045f}, {0.002f, 0.002f, 0.0022f}, {0.001f, 0.001f, 0.001f}, 0.05f, 5,
     {{-0.8f, 0.2f, 0.025f, 0.8f, {12.0f, 12.0f, 12.0f}, 0.1f, kRect, 0.0f},
      {0.8f, 0.2f, 0.025f, 0.8f, {12.0f, 12.0f, 12.0f}, 0.1f, kRect, 0.0f},
      {0.0f, 0.9f, 0.9f, 0.02f, {10.0f, 10.0f, 10.5f}, 0.1f, kRect, 0.0f},
      {3.14f, 0.2f, 0.03f, 0.7f, {8.0f, 8.0f, 8.0f}, 0.1f, kRect, 0.0f},
      {0.0f, -0.15f, 1.0f, 0.015f, {6.0f, 6.0f, 6.0f}, 0.15f, kRect, 0.0f}}},
    // Dark blue night sky over a line of street lights, with neon signs in saturated colours.
    {"Night City", {0.005f, 0.007f, 0.02f}, {0.03f, 0.02f, 0.045f}, {0.006f, 0.005f, 0.008f}, 0.12f, 6,
     {{-0.7f, 0.15f, 0.3f, 0.05f, {4.0f, 0.3f, 2.5f}, 0.3f, kRect, 0.0f},
      {0.6f, 0.25f, 0.04f, 0.35f, {0.2f, 2.5f, 4.0f}, 0.3f, kRect, 0.0f},
      {0.0f, -0.05f, 1.6f, 0.02f, {3.0f, 1.6f, 0.4f}, 0.4f, kRect, 0.0f},
      {2.3f, 0.3f, 0.06f, 0.5f, {0.3f, 0.8f, 4.5f}, 0.3f, kRect, 0.0f},
      {-2.2f, 0.2f, 0.25f, 0.06f, {4.0f, 0.3f, 0.2f}, 0.3f, kRect, 0.0f},
      {3.14f, 0.1f, 1.2f, 0.15f, {0.5f, 0.25f, 0.1f}, 0.9f, kRect, 0.0f}}},
    // Dark club with saturated red, green, blue, magenta and cyan strips and a yellow spot above.
    {"Club RGB", {0.01f, 0.004f, 0.015f}, {0.015f, 0.005f, 0.02f}, {0.003f, 0.002f, 0.004f}, 0.1f, 6,
     {{-0.9f, 0.3f, 0.05f, 0.6f, {6.0f, 0.2f, 0.3f}, 0.2f, kRect, 0.0f},
      {0.0f, 0.6f, 0.7f, 0.05f, {0.2f, 6.0f, 0.5f}, 0.2f, kRect, 0.0f},
      {0.9f, 0.3f, 0.05f, 0.6f, {0.3f, 0.4f, 7.0f}, 0.2f, kRect, 0.0f},
      {2.4f, 0.4f, 0.05f, 0.5f, {5.0f, 0.2f, 5.0f}, 0.2f, kRect, 0.0f},
      {-2.4f, 0.4f, 0.05f, 0.5f, {0.2f, 4.5f, 5.0f}, 0.2f, kRect, 0.0f},
      {0.0f, 1.35f, 0.25f, 0.25f, {5.0f, 4.0f, 0.3f}, 0.3f, kEllipse, 0.0f}}},
    {"Sunset", {0.12f, 0.1f, 0.3f}, {1.1f, 0.45f, 0.18f}, {0.05f, 0.025f, 0.035f}, 0.25f, 3,
     {{0.4f, 0.12f, 0.07f, 0.07f, {30.0f, 15.0f, 6.0f}, 0.4f, kEllipse, 0.0f},
      {0.4f, 0.1f, 0.6f, 0.25f, {2.0f, 0.8f, 0.3f}, 0.9f, kRect, 0.0f},
      {-2.5f, 0.5f, 0.6f, 0.3f, {0.4f, 0.4f, 1.2f}, 0.8f, kRect, 0.0f}}},
    // Bright icy sky over snow: a pale sun with its halo and glare off the snow.
    {"Arctic", {0.35f, 0.55f, 0.9f}, {0.85f, 0.92f, 1.0f}, {0.7f, 0.78f, 0.85f}, 0.2f, 3,
     {{-0.5f, 0.35f, 0.06f, 0.06f, {20.0f, 20.0f, 19.0f}, 0.4f, kEllipse, 0.0f},
      {-0.5f, 0.35f, 0.35f, 0.3f, {1.0f, 1.05f, 1.1f}, 0.9f, kEllipse, 0.0f},
      {0.8f, -0.1f, 1.0f, 0.08f, {1.2f, 1.3f, 1.4f}, 0.8f, kRect, 0.0f}}},
    // Red-black sky over a glowing lava floor, with pillars of fire and embers above.
    {"Inferno", {0.08f, 0.015f, 0.005f}, {0.9f, 0.25f, 0.04f}, {0.35f, 0.06f, 0.01f}, 0.3f, 5,
     {{0.0f, -0.4f, 2.5f, 0.3f, {4.0f, 1.0f, 0.1f}, 0.8f, kRect, 0.0f},
      {-0.8f, 0.15f, 0.12f, 0.45f, {8.0f, 2.5f, 0.3f}, 0.5f, kRect, 0.8f},
      {0.9f, 0.2f, 0.12f, 0.5f, {7.0f, 2.0f, 0.2f}, 0.5f, kRect, 0.8f},
      {2.8f, 0.25f, 0.3f, 0.4f, {6.0f, 1.5f, 0.2f}, 0.6f, kEllipse, 0.0f},
      {0.0f, 0.9f, 0.8f, 0.3f, {1.5f, 0.3f, 0.05f}, 0.9f, kEllipse, 0.0f}}},
    // Warm golden hall: four small, very bright chandeliers, lit wall panels and a ceiling glow.
    {"Gold Hall", {0.12f, 0.08f, 0.03f}, {0.3f, 0.2f, 0.08f}, {0.08f, 0.05f, 0.02f}, 0.2f, 7,
     {{-0.6f, 0.6f, 0.04f, 0.04f, {40.0f, 30.0f, 14.0f}, 0.3f, kEllipse, 0.0f},
      {0.6f, 0.6f, 0.04f, 0.04f, {40.0f, 30.0f, 14.0f}, 0.3f, kEllipse, 0.0f},
      {-2.4f, 0.6f, 0.04f, 0.04f, {40.0f, 30.0f, 14.0f}, 0.3f, kEllipse, 0.0f},
      {2.4f, 0.6f, 0.04f, 0.04f, {40.0f, 30.0f, 14.0f}, 0.3f, kEllipse, 0.0f},
      {0.0f, 0.25f, 0.8f, 0.25f, {1.2f, 0.85f, 0.35f}, 0.7f, kRect, 0.5f},
      {3.14f, 0.25f, 0.8f, 0.25f, {1.0f, 0.7f, 0.3f}, 0.7f, kRect, 0.5f},
      {0.0f, 1.3f, 0.9f, 0.3f, {1.6f, 1.1f, 0.5f}, 0.8f, kEllipse, 0.0f}}},
    // Even bright grey sky, a little brighter toward the zenith, over dull ground.
    {"Overcast", {0.9f, 0.92f, 0.95f}, {0.7f, 0.72f, 0.74f}, {0.18f, 0.18f, 0.17f}, 0.25f, 1,
     {{0.0f, 1.5708f, 3.1416f, 0.7f, {0.5f, 0.5f, 0.52f}, 1.0f, kEllipse, 0.0f}}},
    // Six spectrum-coloured vertical strips across the front and a white ellipse above.
    {"Holo Spectrum", {0.02f, 0.02f, 0.03f}, {0.03f, 0.03f, 0.045f}, {0.01f, 0.01f, 0.015f}, 0.1f, 7,
     {{-1.25f, 0.2f, 0.08f, 0.7f, {5.0f, 0.3f, 0.3f}, 0.25f, kRect, 0.4f},
      {-0.75f, 0.2f, 0.08f, 0.7f, {4.5f, 3.5f, 0.3f}, 0.25f, kRect, 0.4f},
      {-0.25f, 0.2f, 0.08f, 0.7f, {0.3f, 5.0f, 0.5f}, 0.25f, kRect, 0.4f},
      {0.25f, 0.2f, 0.08f, 0.7f, {0.3f, 4.0f, 5.0f}, 0.25f, kRect, 0.4f},
      {0.75f, 0.2f, 0.08f, 0.7f, {0.5f, 0.8f, 6.0f}, 0.25f, kRect, 0.4f},
      {1.25f, 0.2f, 0.08f, 0.7f, {4.0f, 0.4f, 5.5f}, 0.25f, kRect, 0.4f},
      {0.0f, 1.2f, 0.4f, 0.4f, {3.0f, 3.0f, 3.3f}, 0.4f, kEllipse, 0.0f}}},
};

const HdriEntry kHdris[kHdriCount] = {
    {"HDRI Studio", "studio.hdr", 2, 0.45f},    {"HDRI Warehouse", "warehouse.hdr", 1, 0.8f},
    {"HDRI Lobby", "lobby.hdr", 8, 0.8f},       {"HDRI Apartment", "apartment.hdr", 1, 0.8f},
    {"HDRI City", "city.hdr", 9, 0.8f},         {"HDRI Bridge", "bridge.hdr", 9, 0.8f},
    {"HDRI Sunset", "sunset.hdr", 5, 0.8f},     {"HDRI Dawn", "dawn.hdr", 5, 0.8f},
    {"HDRI Park", "park.hdr", 9, 0.8f},         {"HDRI Night", "night.hdr", 3, 1.0f},
};

const char* EnvName(int index) {
  if (index >= 0 && index < kBuiltinEnvCount) return kEnvs[index].name;
  if (index >= kBuiltinEnvCount && index < kEnvCount) return kHdris[index - kBuiltinEnvCount].name;
  return nullptr;
}

}  // namespace dvk
