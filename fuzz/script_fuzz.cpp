// The sequence script on any input. The bytes are taken two ways:
// - as script text for kalv-pack's assembler: it either reports an error
//   line or gives commands whose disassembly assembles to the same bytes;
// - as the script slot of a headless engine, whose interpreter runs steps
//   on a moving clock: every step must end, inside the slot, with the
//   engine's records in range.
// Any failure of these is a crash (abort) for the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "effects/script/script_commands.h"
#include "effects/script/script_step.h"
#include "platform/backend/backend.h"
#include "shell/engine.h"
#include "shell/script_host.h"
#include "tools/kalv_pack/script_assembler.h"

namespace {

using namespace kalv;

void CheckAssembler(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pack::ScriptAssembly a = pack::AssembleScript(text);
  if (!a.ok) {
    if (a.error.empty() || a.error_line == 0) std::abort();
    return;
  }
  if (a.bytes.size() > kScriptBytes || a.bytes.size() % kScriptCommandBytes != 0) std::abort();
  std::vector<uint8_t> proper = a.bytes;
  proper.resize(kScriptBytes, 0);
  const pack::ScriptAssembly again = pack::AssembleScript(pack::DisassembleScript(proper));
  std::vector<uint8_t> back = again.bytes;
  back.resize(kScriptBytes, 0);
  if (!again.ok || back != proper) std::abort();
}

void CheckInterpreter(const uint8_t* data, size_t size) {
  static std::unique_ptr<Engine> e = [] {
    auto made = std::make_unique<Engine>();
    InitPlatform(made->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
    if (!OpenFullScreen(made->platform, 32, 24, 32, "fuzz")) std::abort();  // the fuzzer needs its screen
    made->settings.ScreenWidth = 32;
    made->settings.ScreenHeight = 24;
    made->settings.MusicOn = 1;
    return made;
  }();
  std::span<uint8_t> slot = e->demo.SlotBytes(slot::SequenceScript);
  std::fill(slot.begin(), slot.end(), 0);
  std::copy_n(data, std::min(size, slot.size()), slot.begin());
  ResetScript(e->demo, e->script);
  e->timeline.tick = 0;
  e->timeline.tick_ms = 25;
  e->layers = LayerTable{};
  for (int k = 0; k < kLayerCount; ++k) {
    e->layers[static_cast<size_t>(k)].order = k;
    e->layers[static_cast<size_t>(k)].allowed = 1;
  }
  e->fade = ScreenFade{};
  e->fade.fader = Fader{-5, 255, 255};
  for (int step = 0; step < 64 && !e->script.halted; ++step) {
    e->timeline.next_tick_ms = Milliseconds(e->platform) + 25;
    RunScriptStep(*e, e->script, ScriptHostOf(*e));
    if (e->script.position >= kScriptBytes || e->script.position % kScriptCommandBytes != 0) std::abort();
    if (e->script.call_depth < 0 || e->script.call_depth > kScriptCallDepth) std::abort();
    if (e->music.record.volume < 0 || e->music.record.volume > 100) std::abort();
    SleepMs(e->platform, 30);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckAssembler(data, size);
  CheckInterpreter(data, size);
  return 0;
}
