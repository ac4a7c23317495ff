/*
 * Takes one plug-in instance through its life in the current GL context, with a padded input
 * texture that exists before the instance and is deleted after it. Each frame sends settings, time
 * and beat, resets the GL state, lets the plug-in draw, checks the state, and only then reads
 * events, Info text and pixels. A failed draw or state check is counted and the run goes on. A
 * refused instantiation, an unusable setting or a picture that cannot be read or written sets
 * error and ends the run, but an instance once made is still de-instantiated.
 */
#include "tools/ffhost/HostRun.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tools/common/PngIO.h"
#include "tools/ffhost/HostGlState.h"

namespace dvk {

namespace {

// Hosts allocate textures larger than the picture; the spare area is filled
// with opaque magenta so a plug-in that samples past the picture shows it.
struct InputTexture {
  // 0 means there is no input; RunInstance tests this before passing or deleting the texture.
  GLuint name = 0;
  FFGLTextureStruct record = {};
};

// Strictly larger, so even a power of two gets spare area: 640 gives 1024, and 512 gives 1024 as
// well.
unsigned int LargerPowerOfTwo(unsigned int n) {
  unsigned int p = 1;
  while (p <= n) p <<= 1;
  return p;
}

// rgba: w x h pixels, top row first.
void UploadInputTexture(int w, int h, const std::vector<unsigned char>& rgba, InputTexture& out) {
  const unsigned int hw = LargerPowerOfTwo(unsigned(w)), hh = LargerPowerOfTwo(unsigned(h));
  std::vector<unsigned char> fill(size_t(hw) * hh * 4);
  for (size_t i = 0; i < fill.size(); i += 4) {
    fill[i] = 255;
    fill[i + 1] = 0;
    fill[i + 2] = 255;
    fill[i + 3] = 255;
  }
  // GL rows run bottom-up: the picture's last row goes first.
  for (int y = 0; y < h; ++y)
    std::copy(rgba.begin() + size_t(h - 1 - y) * w * 4, rgba.begin() + size_t(h - y) * w * 4,
              fill.begin() + size_t(y) * hw * 4);
  glGenTextures(1, &out.name);
  glBindTexture(GL_TEXTURE_2D, out.name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(hw), GLsizei(hh), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, fill.data());
  // The default minifying filter needs mipmaps. With level 0 alone the texture would be incomplete
  // and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Picture size first, then allocated size. A 640x360 picture sits in 1024x512, so its right edge
  // is at texture coordinate 640/1024 = 0.625.
  out.record = {unsigned(w), unsigned(h), hw, hh, out.name};
}

bool CreateInputTexture(const std::string& path, InputTexture& out) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  if (!ReadPng(path, w, h, rgba)) {
    std::fprintf(stderr, "ffhost: cannot read %s\n", path.c_str());
    return false;
  }
  // The same limit as --size; it keeps the padded texture within 16384 on a side.
  if (w > 8192 || h > 8192) {
    std::fprintf(stderr, "ffhost: %s is larger than 8192 pixels on a side\n", path.c_str());
    return false;
  }
  UploadInputTexture(w, h, rgba, out);
  return true;
}

// What an effect gets without --input, as a host always has a layer picture
// to give: an opaque frame-sized gradient, red across, green down.
void CreateDefaultInput(int w, int h, InputTexture& out) {
  std::vector<unsigned char> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      // Integer ramp from 0 to 255: with w = 640, x = 320 gives 81600/639 = 127 and x = 639 gives
      // 255. A side of one pixel would divide by zero, so it gets 0.
      p[0] = static_cast<unsigned char>(w > 1 ? 255 * x / (w - 1) : 0);
      p[1] = static_cast<unsigned char>(h > 1 ? 255 * y / (h - 1) : 0);
      p[2] = 128;
      p[3] = 255;
    }
  }
  UploadInputTexture(w, h, rgba, out);
}

// Passed checks are only counted, failed ones are printed too. when names the plug-in call that
// came before.
void Tally(RunTally& t, const std::vector<StateCheck>& checks, const std::string& when) {
  for (const StateCheck& c : checks) {
    if (c.ok) {
      ++t.passed;
    } else {
      ++t.failed;
      std::printf("%s: %s check failed: %s\n", when.c_str(), c.name.c_str(), c.detail.c_str());
    }
  }
}

// Searches by index and not by position, because DescribePlugin leaves out parameters without a
// readable type and the two can then differ. The -1 of FindParam ends in null here.
const ParamDesc* FindDesc(const PluginDesc& desc, int index) {
  for (const ParamDesc& p : desc.params)
    if (int(p.index) == index) return &p;
  return nullptr;
}

// Sends one --set / --at value. False when the setting cannot be read.
bool ApplySetting(const ParamSetting& s, const PluginLibrary& lib, const PluginDesc& desc,
                  void* instance) {
  const int index = FindParam(desc, s.name);
  const ParamDesc* p = FindDesc(desc, index);
  if (!p) {
    std::fprintf(stderr, "ffhost: no parameter %s\n", s.name.c_str());
    return false;
  }
  SetParameterStruct sp{};
  sp.ParameterNumber = p->index;
  if (IsTextType(p->type)) {
    // The text belongs to the HostOptions, which outlive the instance, so the pointer stays valid
    // for the whole run.
    sp.NewParameterValue.PointerValue = const_cast<char*>(s.value.c_str());
  } else {
    char* end = nullptr;
    // A number wins over an element name: if an option has an element called "2", the text "2"
    // sends the value 2, not that element's value.
    float v = std::strtof(s.value.c_str(), &end);
    bool ok = !s.value.empty() && *end == '\0';
    for (size_t k = 0; !ok && k < p->elementNames.size(); ++k) {
      if (p->elementNames[k] == s.value) {
        v = p->elementValues[k];
        ok = true;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "ffhost: %s wants a number, not %s\n", p->name.c_str(),
                   s.value.c_str());
      return false;
    }
    sp.NewParameterValue = FloatBits(v);
  }
  // A refusal by the plug-in is only reported. False is kept for settings the host itself cannot
  // make sense of, and those end the run.
  if (IsFail(CallPlugin(lib, FF_SET_PARAMETER, &sp, instance)))
    std::printf("setting %s failed\n", p->name.c_str());
  return true;
}

// Sends the frame's settings in command-line order, so a parameter given twice is set twice. The
// first unusable one stops the rest.
bool ApplySettings(int frame, const HostOptions& o, const PluginLibrary& lib,
                   const PluginDesc& desc, void* instance) {
  for (const ParamSetting& s : o.settings)
    if (s.frame == frame && !ApplySetting(s, lib, desc, instance)) return false;
  return true;
}

// As hosts built with the SDK do: ask how many events are pending, then fetch
// them into a buffer of that size.
void ReadEvents(int frame, bool print, const PluginLibrary& lib, void* instance) {
  ParamEventsStruct count{0, nullptr};
  if (IsFail(CallPlugin(lib, FF_GET_PARAMETER_EVENTS, &count, instance)) || count.numEvents == 0)
    return;
  std::vector<ParamEventStruct> buf(count.numEvents);
  // numEvents goes in as the buffer's capacity and is read back as the number delivered. The loop
  // is also bounded by the buffer, in case the plug-in reports more. The events are fetched even
  // when print is false.
  ParamEventsStruct events{count.numEvents, buf.data()};
  if (IsFail(CallPlugin(lib, FF_GET_PARAMETER_EVENTS, &events, instance))) return;
  for (uint32_t k = 0; k < events.numEvents && k < buf.size() && print; ++k)
    std::printf("frame %d: event %u flags 0x%llx\n", frame, buf[k].ParameterNumber,
                static_cast<unsigned long long>(buf[k].eventFlags));
}

bool WriteFrame(const EglContext& ctx, const std::string& path) {
  std::vector<unsigned char> rgba(size_t(ctx.width) * ctx.height * 4);
  ReadPixelsTopDown(ctx, ctx.fbo, rgba.data());
  if (WritePng(path, ctx.width, ctx.height, rgba.data())) return true;
  std::fprintf(stderr, "ffhost: cannot write %s\n", path.c_str());
  return false;
}

// The Info text, or null when the plug-in has no Info text parameter.
const ParamDesc* InfoParam(const PluginDesc& desc) {
  // An absent "Info" and one that is not text both give null.
  const ParamDesc* p = FindDesc(desc, FindParam(desc, "Info"));
  return p && IsTextType(p->type) ? p : nullptr;
}

void PrintInfo(const PluginLibrary& lib, const PluginDesc& desc, void* instance) {
  const ParamDesc* p = InfoParam(desc);
  if (!p) {
    std::printf("Info: (no Info parameter)\n");
    return;
  }
  std::printf("Info: %s\n", TextOf(CallPlugin(lib, FF_GET_PARAMETER, p->index, instance)).c_str());
}

// Notes a change of the Info text (printed with print); true when it changed.
bool TraceInfo(int frame, bool print, const PluginLibrary& lib, const PluginDesc& desc,
               void* instance, std::string& last) {
  const ParamDesc* p = InfoParam(desc);
  if (!p) return false;
  std::string text = TextOf(CallPlugin(lib, FF_GET_PARAMETER, p->index, instance));
  // last starts out empty, so the first text that is not empty counts as a change, while a plug-in
  // that begins with no text causes none.
  if (text == last) return false;
  if (print) {
    std::printf("frame %d: Info: %s\n", frame, text.c_str());
    // Makes the line appear at once when output goes to a pipe or file.
    std::fflush(stdout);
  }
  last = std::move(text);
  return true;
}

}  // namespace

RunTally RunInstance(const HostOptions& o, const PluginLibrary& lib, const PluginDesc& desc,
                     const EglContext& ctx) {
  RunTally t;
  InputTexture input;
  if (!o.input.empty() && !CreateInputTexture(o.input, input)) {
    t.error = true;
    return t;
  }
  // Only effects get the gradient; other types run without an input unless --input names one.
  if (o.input.empty() && desc.type == FF_EFFECT) CreateDefaultInput(ctx.width, ctx.height, input);

  PrepareHostState(ctx.fbo, ctx.width, ctx.height);
  FFGLViewportStruct viewport{0, 0, unsigned(ctx.width), unsigned(ctx.height)};
  const FFMixed made = CallPlugin(lib, FF_INSTANTIATE_GL, &viewport);
  if (!IsPointer(made)) {
    std::fprintf(stderr, "ffhost: the plug-in refused to instantiate\n");
    // This early return skips the cleanup at the end, so the texture is deleted here.
    if (input.name) glDeleteTextures(1, &input.name);
    t.error = true;
    return t;
  }
  void* instance = made.PointerValue;
  Tally(t, CheckHostState(ctx.fbo, ctx.width, ctx.height), "instantiate");

  SetHostinfoStruct host{"ffhost", "1.0"};
  CallPlugin(lib, FF_SET_HOSTINFO, &host, instance);
  // From here on there is an instance, so errors are noted in t.error and not returned: the frame
  // loop is skipped, but de-instantiation still happens.
  t.error = !ApplySettings(0, o, lib, desc, instance);

  FFGLTextureStruct* inputs[1] = {&input.record};
  ProcessOpenGLStruct frameData{input.name ? 1u : 0u, input.name ? inputs : nullptr, ctx.fbo};
  const auto start = std::chrono::steady_clock::now();
  std::string lastInfo;
  int untilSeen = 0;
  int lastFrame = o.frames;  // moves up once the --until-info text is seen
  for (int f = 1; f <= lastFrame && !t.error; ++f) {
    if (o.realtime) {
      // Due times count from start and not from the previous frame, so delays do not add up. At 60
      // fps frame 61 is due after 1 second; a late frame starts without waiting.
      std::this_thread::sleep_until(start + std::chrono::duration<double>((f - 1) / o.fps));
    }
    if (!ApplySettings(f, o, lib, desc, instance)) {
      t.error = true;
      break;
    }
    double time = (f - 1) / o.fps;
    const double beats = time * o.bpm / 60.0;
    // The bar position runs from 0 to below 1 over four beats. At 120 bpm and 60 fps, frame 31 is
    // at 0.5 s, which is beat 1 and position 0.25.
    SetBeatinfoStruct beat{float(o.bpm), float(std::fmod(beats / 4.0, 1.0))};
    CallPlugin(lib, FF_SET_TIME, &time, instance);
    CallPlugin(lib, FF_SET_BEATINFO, &beat, instance);

    // Done after the setting, time and beat calls, so nothing they left bound is blamed on the
    // draw call. The clear below also relies on it for the right framebuffer.
    PrepareHostState(ctx.fbo, ctx.width, ctx.height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (IsFail(CallPlugin(lib, FF_PROCESS_OPENGL, &frameData, instance))) {
      ++t.framesFailed;
      std::printf("frame %d: ProcessOpenGL failed\n", f);
    }
    // Must come right after the draw, before other plug-in calls or the pixel readback can touch
    // the GL state.
    Tally(t, CheckHostState(ctx.fbo, ctx.width, ctx.height), "frame " + std::to_string(f));
    ReadEvents(f, o.events, lib, instance);
    // TraceInfo has to run before the comparison because it updates lastInfo. The rfind from
    // position 0 is a starts-with test.
    if ((o.infoChanges || !o.untilInfo.empty()) &&
        TraceInfo(f, o.infoChanges, lib, desc, instance, lastInfo) && !o.untilInfo.empty() &&
        lastInfo.rfind(o.untilInfo, 0) == 0) {
      // Equality lets only the N-th match move the end. With 100 frames, a match in frame 10 and
      // --until-extra 5, the last frame becomes 15; the minimum never extends the run.
      if (++untilSeen == o.untilTimes) lastFrame = std::min(lastFrame, f + o.untilExtra);
    }

    if (o.every > 0 && f % o.every == 0 && !WriteFrame(ctx, FramePath(o.out, f))) t.error = true;
    // Stands after the --until-info test, which may just have made this frame the last. With
    // --every 10 and 25 frames, 10 and 20 get numbered files and 25 the plain name.
    if (f == lastFrame && !o.out.empty() && !WriteFrame(ctx, o.out)) t.error = true;
  }
  // Needs the instance, so it comes before de-instantiation.
  if (o.info) PrintInfo(lib, desc, instance);

  PrepareHostState(ctx.fbo, ctx.width, ctx.height);
  if (IsFail(CallPlugin(lib, FF_DEINSTANTIATE_GL, 0u, instance)))
    std::printf("DEINSTANTIATE_GL failed\n");
  Tally(t, CheckHostState(ctx.fbo, ctx.width, ctx.height), "deinstantiate");
  if (input.name) glDeleteTextures(1, &input.name);
  return t;
}

}  // namespace dvk
