// The letter layers on fuzzed blocks and texts: the text pager and text
// objects (layer 13), the figure-eight (18), the path letters (21) and the
// flying text (22), over the default intro's character sets on a small
// headless screen, for a few frames.
//
// Input: one byte of the number of frames (1-64), then records of
//   target (1 byte, modulo 10), length (2 bytes, little-endian), that many
//   bytes
// each written at the start of the target's item (cut at its capacity):
// 0 Layer13Params, 1 Layer13ObjectParams, 2 Layer13Text, 3 Layer18Params,
// 4 Layer18ParamsMore (its text), 5 Layer21Params, 6 Layer21Text,
// 7 Layer21Data (the path), 8 the flying text's 36-byte block, 9 Layer22Text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "demos/default_demo.h"
#include "platform/backend/backend.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/engine.h"
#include "shell/frame_loop.h"
#include "shell/initialise.h"
#include "shell/layer_dispatch.h"

namespace {

const std::vector<uint8_t>& DefaultIntro() {
  static const std::vector<uint8_t> block = [] {
    kalv::Jcalg1Result r = kalv::Jcalg1Decode(kalv::DefaultDemoPacked());
    if (!r.ok) std::abort();
    return r.data;
  }();
  return block;
}

struct Target {
  uint32_t offset, capacity;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalv;
  if (size < 1) return 0;
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(DefaultIntro());
  DemoDescription& d = e->demo;
  for (const SettingField& f : {setting::Layer13On, setting::Layer18On, setting::Layer21On, setting::Layer22On}) {
    d.WriteInt(f, 1);
  }
  d.WriteInt(setting::LateEffectOn, 0);
  d.WriteInt(setting::MusicOn, 0);
  d.WriteInt(setting::Width, 160);
  d.WriteInt(setting::Height, 120);
  // The four layers take part in the timeline from its start.
  namespace entry = field::TimelineEntries::Entry;
  for (uint32_t k = 0; k < entry::kRun.count; ++k) {
    const int32_t id = d.ReadInt(entry::Layer, k);
    if (id == 13 || id == 18 || id == 21 || id == 22) {
      d.WriteInt(entry::TakesPart, 1, k);
      d.WriteInt(entry::StartTick, 0, k);
    }
  }
  const Target targets[] = {
      {slot::Layer13Params.offset, slot::Layer13Params.capacity},
      {slot::Layer13ObjectParams.offset, slot::Layer13ObjectParams.capacity},
      {slot::Layer13Text.offset, slot::Layer13Text.capacity},
      {slot::Layer18Params.offset, slot::Layer18Params.capacity},
      {slot::Layer18ParamsMore.offset, slot::Layer18ParamsMore.capacity},
      {slot::Layer21Params.offset, slot::Layer21Params.capacity},
      {slot::Layer21Text.offset, slot::Layer21Text.capacity},
      {slot::Layer21Data.offset, slot::Layer21Data.capacity},
      {slot::Layer22Params.offset, slot::kLayer22ParamsBlockSize},
      {slot::Layer22Text.offset, slot::Layer22Text.capacity},
  };
  const int frames = 1 + data[0] % 64;
  size_t at = 1;
  while (at + 3 <= size) {
    const Target& t = targets[data[at] % 10];
    const size_t length = data[at + 1] | (size_t{data[at + 2]} << 8);
    at += 3;
    const size_t n = std::min(length, size - at);
    std::memcpy(d.bytes.data() + t.offset, data + at, std::min<size_t>(n, t.capacity));
    at += n;
  }
  InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
  if (InitialiseEngine(*e)) {
    PrepareEffects(*e);
    SetUpFrameLoop(*e);
    for (int f = 0; f < frames && e->fade.state != kFadeEnd; ++f) RunFrame(*e);
    ReleaseLayers(*e);
  }
  ShutdownPlatform(e->platform);
  return 0;
}
