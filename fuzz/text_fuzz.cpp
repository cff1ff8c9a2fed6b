// The text machinery on fuzzed text pages and scroll texts: the default
// intro (with its character sets and colour bars) on a small headless
// screen, text pages switched on, for a few frames.
//
// Input: one byte of the number of frames (1-64), then records of
//   target (1 byte: 0-7 a text page, 8 and 9 the wave scrollers' slots,
//   modulo 10), length (2 bytes, little-endian), that many bytes
// each written at the start of the target's slot (cut at its capacity).
// A page's first 28 bytes are its seven integers, then its text with its
// control codes; a scroller's first 20 bytes are its five integers.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalv;
  if (size < 1) return 0;
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(DefaultIntro());
  DemoDescription& d = e->demo;
  d.WriteInt(setting::Layer10On, 1);
  d.WriteInt(setting::LateEffectOn, 0);
  d.WriteInt(setting::MusicOn, 0);
  d.WriteInt(setting::Layer1On, 0);
  d.WriteInt(setting::Layer23On, 0);
  d.WriteInt(setting::Width, 160);
  d.WriteInt(setting::Height, 120);
  const int frames = 1 + data[0] % 64;
  size_t at = 1;
  while (at + 3 <= size) {
    const int target = data[at] % 10;
    const size_t length = data[at + 1] | (size_t{data[at + 2]} << 8);
    at += 3;
    const size_t n = std::min(length, size - at);
    uint32_t offset = 0, capacity = 0;
    if (target < 8) {
      offset = slot::TextPageTexts.offset + static_cast<uint32_t>(target) * slot::kTextPageSize;
      capacity = slot::kTextPageSize;
    } else {
      const SlotInfo& s = target == 8 ? slot::WaveScroller1 : slot::WaveScroller2;
      offset = s.offset;
      capacity = s.capacity;
    }
    std::memcpy(d.bytes.data() + offset, data + at, std::min<size_t>(n, capacity));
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
