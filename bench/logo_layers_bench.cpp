// Frame cost of the logo (layer 9) in each of its 16 styles, animated from a
// 16-frame sheet of 480 x 120 frames zoomed to fill most of the screen's
// width, and of the function-key display with all twelve lines, against
// copying one whole frame of the same size: each case is "ours/<case>" and
// "ref/<case>", and main_bench.cpp prints their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/frame_copy.h"
#include "effects/function_key_display.h"
#include "effects/logo.h"
#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/render/raster2d.h"
#include "shell/engine.h"
#include "shell/layer_modules.h"
#include "shell/layer_hooks.h"

namespace kalv {
namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{640, 480}, {1920, 1080}};
constexpr int kFrameW = 480, kFrameH = 120, kSheetFrames = 16;

void PutImage(DemoDescription& d, const SlotInfo& slot, const Surface& s) {
  const std::vector<uint8_t> png = EncodePng(s);
  if (png.size() <= d.SlotBytes(slot).size()) std::copy(png.begin(), png.end(), d.SlotBytes(slot).begin());
}

// 16 frames in two rows of 8: colour bars that move from frame to frame,
// a white band across the middle (for styles 14 and 15) and black holes.
Surface LogoSheet() {
  Surface s(kFrameW * 8, kFrameH * 2);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const int frame = (y / kFrameH) * 8 + x / kFrameW;
      const int fx = x % kFrameW, fy = y % kFrameH;
      Pixel p = PixelRGB(static_cast<uint32_t>((fx * 3 + frame * 16) & 0xFF), static_cast<uint32_t>(fy * 2),
                         static_cast<uint32_t>(200 - frame * 8));
      if (fy > 50 && fy < 70) p = PixelRGB(255, 255, 255);
      if ((fx / 24 + fy / 24) % 5 == 0) p = 0;
      s.Row(y)[x] = p;
    }
  return s;
}

Surface Picture() {
  Surface s(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.Row(y)[x] = PixelRGB(static_cast<uint32_t>(x * 4), 80, static_cast<uint32_t>(y * 4));
  return s;
}

// An 8-pixel character set whose cells are solid blocks.
Surface Font() {
  Surface s(320, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 320; ++x)
      if (x % 8 < 7 && y % 8 < 7) s.Row(y)[x] = PixelRGB(250, 200, static_cast<uint32_t>(x & 0xFF));
  return s;
}

std::unique_ptr<Engine> OpenScreen(Size size) {
  auto e = std::make_unique<Engine>();
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (!OpenFullScreen(e->platform, size.w, size.h, 32, "bench")) std::abort();  // nothing to measure
  e->settings.ScreenWidth = size.w;
  e->settings.ScreenHeight = size.h;
  InstallLayerHooks(*e);
  return e;
}

void PrepareLogoStyle(Engine& e, Size size, int32_t style) {
  namespace f = field::Layer9Params;
  e.settings.Layer9On = 1;
  e.layers[9].visible = 1;
  e.demo.WriteInt(f::Style, style);
  e.demo.WriteInt(f::X, -1);
  e.demo.WriteInt(f::Y, -1);
  e.demo.WriteInt(f::HorizontalSwing, size.w / 20);
  e.demo.WriteInt(f::VerticalSwing, size.h / 20);
  e.demo.WriteInt(f::Tempo, 1);
  e.demo.WriteInt(f::FrameCount, kSheetFrames);
  e.demo.WriteInt(f::FrameDelay, 1);
  // The quad about 80 percent of the screen's width.
  e.demo.WriteInt(f::Zoom, size.w * 80 / (kFrameW + 2 * kLogoMargin));
  PutImage(e.demo, slot::Layer9Image, LogoSheet());
  PutImage(e.demo, slot::Layer9Picture, Picture());
  Logo& l = e.layer_states.Get<Logo>();
  PrepareLogo(e, l);
  SetUpLogoBeforeFirstFrame(e, l);
}

void RunLogo(benchmark::State& state, Size size, int32_t style) {
  auto e = OpenScreen(size);
  PrepareLogoStyle(*e, size, style);
  Logo& l = e->layer_states.Get<Logo>();
  if (!l.Prepared) state.SkipWithError("the logo was not prepared");
  Begin3DScene(e->platform);
  for (auto _ : state) {
    DrawLogo(*e, l);
    benchmark::DoNotOptimize(e->platform.back_buffer.pixels.data());
  }
}

void RunFunctionKeys(benchmark::State& state, Size size) {
  auto e = OpenScreen(size);
  e->settings.FunctionKeysOn = 1;
  PutImage(e->demo, slot::FunctionKeyFont, Font());
  e->demo.WriteInt(field::FunctionKeyParams::X, size.w / 2);
  e->demo.WriteInt(field::FunctionKeyParams::Y, size.h / 4);
  e->demo.WriteInt(field::FunctionKeyParams::LineSpacing, 12);
  std::span<uint8_t> table = e->demo.SlotBytes(slot::FunctionKeyTable);
  for (uint32_t i = 0; i < slot::kFunctionKeyCount; ++i) {
    const std::string text = "F" + std::to_string(i + 1) + " THIRTY ONE LETTERS OF TEXT.";
    std::memcpy(table.data() + i * slot::kFunctionKeyEntrySize, text.data(), std::min<size_t>(text.size(), 31));
  }
  FunctionKeyDisplay& d = e->layer_states.Get<FunctionKeyDisplay>();
  PrepareFunctionKeyDisplay(*e, d);
  Begin3DScene(e->platform);
  for (auto _ : state) {
    DrawFunctionKeyDisplay(*e, d);
    benchmark::DoNotOptimize(e->platform.back_buffer.pixels.data());
  }
}

void Register(const std::string& name, Size size, std::function<void(benchmark::State&)> ours) {
  const std::string sized = name + "_" + std::to_string(size.w) + "x" + std::to_string(size.h);
  benchmark::RegisterBenchmark(("ours/" + sized).c_str(), ours)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("ref/" + sized).c_str(), [size](benchmark::State& s) { FrameCopy(s, size.w, size.h); })
      ->Unit(benchmark::kMicrosecond);
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const Size size : kSizes) {
    for (int32_t style = 0; style < kLogoStyles; ++style) {
      Register("logo_style" + std::to_string(style), size,
               [size, style](benchmark::State& s) { RunLogo(s, size, style); });
    }
    Register("function_keys_12", size, [size](benchmark::State& s) { RunFunctionKeys(s, size); });
  }
  return true;
}();

}  // namespace
}  // namespace kalv
