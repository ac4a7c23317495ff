// The effect edition's layer picture as the logo: read back as a coverage
// mask (sharper around the logo when the frame had to be scaled down), kept,
// and turned into a shape on a mask job whenever it changed.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "plugin/Dravik.h"
#include "plugin/ParamTable.h"

namespace dvk {

namespace {

constexpr int32_t kMaxReadbackSide = 2048;
constexpr uint8_t kLogoLevel = 7;  // coverage that counts as logo for its box
constexpr float kBoxMargin = 0.02f;
constexpr int32_t kMinMarginPx = 3;
constexpr float kMinGain = 1.3f;
constexpr double kRereadSeconds = 0.35;

const char* const kWaitingText =
    "Waiting for the layer picture: put a logo (PNG with alpha, or white on black) on this "
    "layer";

// The frame rectangle (left, top, right, bottom) of the logo's box with its
// margin; false when no byte reaches the logo level.
bool LogoBox(const std::vector<uint8_t>& bytes, int32_t w, int32_t h, float rect[4]) {
  int32_t minX = w, maxX = -1, minY = h, maxY = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = &bytes[size_t(y) * size_t(w)];
    for (int32_t x = 0; x < w; ++x) {
      if (row[x] < kLogoLevel) continue;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return false;
  const int32_t m = std::max(
      kMinMarginPx, static_cast<int32_t>(kBoxMargin * float(std::max(maxX - minX, maxY - minY))));
  const int32_t x0 = std::max(0, minX - m), y0 = std::max(0, minY - m);
  const int32_t x1 = std::min(w, maxX + m + 1), y1 = std::min(h, maxY + m + 1);
  rect[0] = float(x0) / float(w);
  rect[1] = float(y0) / float(h);
  rect[2] = float(x1) / float(w);
  rect[3] = float(y1) / float(h);
  return true;
}

// How many more picture pixels per mask pixel a read-back of rect would get
// than the full-frame one of width w.
float CropGain(const float rect[4], const HostInput& input, int32_t w) {
  const float cw = (rect[2] - rect[0]) * float(input.width);
  const float ch = (rect[3] - rect[1]) * float(input.height);
  const float scale = std::min(float(kMaxReadbackSide) / std::max({cw, ch, 1.0f}), 1.0f);
  return scale * float(input.width) / float(std::max(w, 1));
}

}  // namespace

void Dravik::HandleEffectInput(const HostInput& input) {
  if (input.texture == 0) {
    if (!hasMesh && !job) SetInfo(kWaitingText);
    return;
  }
  const double now = NowSeconds();
  const int32_t key =
      std::clamp(static_cast<int32_t>(std::lroundf(params[kParamLogoKey])), 0, 2);

  if (params[kParamAutoUpdate] > 0.5f) {
    const int32_t stable = renderer.TrackInput(input);
    if (stable == 0 && mask) inputChangePending = true;
    if (inputChangePending && !renderer.maskPending && !job &&
        (stable > 1 || now - lastMaskRequest > kRereadSeconds)) {
      wantMask = true;
      inputChangePending = false;
    }
  }

  if (wantMask && !renderer.maskPending &&
      renderer.RequestMask(input, key, kMaxReadbackSide, nullptr)) {
    wantMask = false;
    lastMaskRequest = now;
    inputAspect = float(input.width) / float(std::max(input.height, 1));
    maskStage = 1;
    std::fill(pendingRect, pendingRect + 4, 0.0f);
    pendingRect[2] = pendingRect[3] = 1.0f;
  }

  std::vector<uint8_t> bytes;
  int32_t w = 0, h = 0;
  const bool arrived = renderer.PollMask(bytes, w, h);
  if (!arrived && maskStage != 0 && !renderer.maskPending) {
    // The read-back was lost (its buffer could not be mapped): ask again.
    maskStage = 0;
    wantMask = true;
  }
  if (arrived) {
    const int32_t stage = maskStage;
    maskStage = 0;
    if (stage == 1) {
      float rect[4];
      if (LogoBox(bytes, w, h, rect) && CropGain(rect, input, w) > kMinGain &&
          renderer.RequestMask(input, key, kMaxReadbackSide, rect)) {
        maskStage = 2;
        std::copy(rect, rect + 4, pendingRect);
        return;
      }
      std::fill(pendingRect, pendingRect + 4, 0.0f);
      pendingRect[2] = pendingRect[3] = 1.0f;
    }
    const bool unchanged = mask && w == maskWidth && h == maskHeight &&
                           std::equal(pendingRect, pendingRect + 4, maskRect) && *mask == bytes;
    mask = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    maskWidth = w;
    maskHeight = h;
    std::copy(pendingRect, pendingRect + 4, maskRect);
    if (!(unchanged && hasMesh)) maskDirty = true;
  }

  if (maskDirty && mask && !job) {
    StartMaskJob(mask, maskWidth, maskHeight, inputAspect, maskRect);
  }
}

}  // namespace dvk
