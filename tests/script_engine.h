// Engines for tests of the sequence script: scripts written into the
// script slot as (opcode, argument) pairs, and an engine whose script steps
// a test runs one by one.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "effects/mirrored_picture.h"
#include "effects/script/script_commands.h"
#include "effects/script/script_step.h"
#include "shell/engine.h"
#include "shell/script_host.h"
#include "tests/test_engine.h"

namespace kalv {

using Script = std::vector<std::pair<int32_t, int32_t>>;

constexpr int32_t R(int r) { return kScriptFirstRegister + r; }

inline void WriteCommand(DemoDescription& d, uint32_t at, int32_t opcode, int32_t argument) {
  std::span<uint8_t> slot = d.SlotBytes(slot::SequenceScript);
  const auto o = static_cast<uint16_t>(opcode), a = static_cast<uint16_t>(argument);
  slot[at] = static_cast<uint8_t>(o);
  slot[at + 1] = static_cast<uint8_t>(o >> 8);
  slot[at + 2] = static_cast<uint8_t>(a);
  slot[at + 3] = static_cast<uint8_t>(a >> 8);
}

inline void WriteScript(DemoDescription& d, const Script& script) {
  uint32_t at = 0;
  for (const auto& [o, a] : script) {
    WriteCommand(d, at, o, a);
    at += 4;
  }
}

// An engine on a small headless screen whose script steps the tests run
// themselves; the next clock tick lies far ahead, so only commands end a
// step.
struct StepEngine {
  std::unique_ptr<Engine> e = std::make_unique<Engine>();

  explicit StepEngine(const Script& script, int32_t tick_ms = 100) {
    EXPECT_TRUE(OpenTestScreen(*e, 64, 48));
    WriteScript(e->demo, script);
    ResetScript(e->demo, e->script);
    e->timeline.tick_ms = tick_ms;
    Ahead();
  }
  void Ahead() { e->timeline.next_tick_ms = Milliseconds(e->platform) + 1000000; }
  void Step() { RunScriptStep(*e, e->script, ScriptHostOf(*e)); }
  MirroredPicture& Layer1() { return StateOf<MirroredPicture>(*e); }
  bool Yielded() const { return e->timeline.next_tick_ms == 0; }
};

}  // namespace kalv
