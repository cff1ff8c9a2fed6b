/*
 * Runs the sequence script as a bytecode machine whose whole progress is kept in ScriptState, so a
 * script can pause and resume across frames. RunScriptStep first tests any pending wait, then
 * fetches commands, replaces register arguments by their values and passes them to Step::Execute
 * until one ends the step, the next tick falls due or the command budget is spent. Execute changes
 * the state directly, reaches the engine through ScriptHost and leaves property and item commands
 * to the selected target's table. ResetScript puts the state back to the start, which is also the
 * way out of a halt.
 */
#include "effects/script/script_step.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "base/value_helpers.h"
#include "effects/script/script_commands.h"
#include "effects/script/script_properties.h"

namespace kalv {
namespace {

constexpr int32_t kLabelOpcode = op::Label;

struct Command {
  int32_t opcode = 0;
  int32_t argument = 0;
};

// The cast through int16_t restores the sign: bytes F0 7F give 32752, FF FF give -1. The caller
// must make sure that both bytes lie inside the span.
int32_t Int16At(std::span<const uint8_t> b, uint32_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | b[at + 1] << 8));
}

Command ReadCommand(std::span<const uint8_t> script, uint32_t at) {
  return {Int16At(script, at), Int16At(script, at + 2)};
}

// True when the clock time `now` is later than `time` (wrap-aware).
bool Later(uint32_t now, uint32_t time) { return static_cast<int32_t>(now - time) > 0; }

std::string Offset(uint32_t at) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "@%04X", at);
  return buf;
}

// The argument arrives with registers already replaced, so the trace shows the value used, not the
// register's name.
std::string CommandText(int32_t opcode, int32_t argument) {
  if (IsScriptRegister(opcode)) {
    return "R" + std::to_string(opcode - kScriptFirstRegister) + " = " + std::to_string(argument);
  }
  const ScriptCommandName* name = FindScriptCommand(opcode);
  const std::string text = name != nullptr ? std::string(name->name) : "opcode " + std::to_string(opcode);
  return text + " " + std::to_string(argument);
}

// Everything one step works with.
struct Step {
  LayerContext& c;
  ScriptState& s;
  const ScriptHost& host;
  std::span<const uint8_t> script;  // the whole slot
  bool tracing;

  // Callers build the message before this test, so costly texts in the command loop are guarded by
  // `tracing` as well.
  void Trace(const std::string& message) const {
    if (tracing) TraceEvent(c.trace, "script", message);
  }
  uint32_t Now() const { return Milliseconds(c.platform); }
  int32_t Tick() const { return host.tick != nullptr ? *host.tick : 0; }

  void Switch(int32_t opcode, int32_t subject);
  void Jump(int32_t opcode, int32_t label);
  bool Condition(int32_t opcode, int32_t a);
  void Volume(int32_t opcode, int32_t a);
  bool Execute(int32_t opcode, int32_t a);  // true: the command ends the step
};

void Step::Switch(int32_t opcode, int32_t subject) {
  int32_t mode = 0;
  switch (opcode) {
    case op::On: mode = 1; break;
    case op::Off: mode = 0; break;
    case op::Toggle: mode = 2; break;
    default: mode = RandomInt(c.platform, 1); break;  // RANDOM: hide or show
  }
  // Set for any subject, even one that matches no branch below; the step itself goes on.
  s.yield = true;
  if ((subject >= 0 && subject < kScriptTargets) || subject == kScriptSubjectAllLayers) {
    if (host.set_layer != nullptr) host.set_layer(host.engine, subject, mode);
  } else if (subject == kScriptSubjectMusic) {
    if (host.music.switch_music != nullptr) host.music.switch_music(host.engine, mode);
  } else if (subject == kScriptSubjectFade) {
    if (host.switch_fade != nullptr) host.switch_fade(host.engine, mode);
  }
}

// GOTO and GOSUB: the first LABEL with this argument, searched from the
// script's first command up to and including the one at byte 5,120 (the
// slot's eight bytes after the script proper hold two more). A label that
// is not there leaves the position alone.
void Step::Jump(int32_t opcode, int32_t label) {
  for (uint32_t at = 0; at <= kScriptBytes && at + kScriptCommandBytes <= script.size(); at += kScriptCommandBytes) {
    const Command cmd = ReadCommand(script, at);
    // The label's argument is compared as stored, while `label` has had a register replaced by its
    // value, so GOTO can pick its destination at run time.
    if (cmd.opcode != kLabelOpcode || cmd.argument != label) continue;
    if (opcode == op::Gosub) {
      // The position already points behind the GOSUB, which is where RETURN must resume. A ninth
      // nested call still jumps but saves nothing, so the next RETURN uses the eighth call's
      // position.
      if (s.call_depth < kScriptCallDepth) {
        s.return_positions[static_cast<size_t>(s.call_depth)] = s.position;
        ++s.call_depth;
      } else {
        Trace("call stack full: the return position is not saved");
      }
    }
    s.last_label = label;
    s.position = at + kScriptCommandBytes;
    return;
  }
  Trace("no label " + std::to_string(label) + ": going on");
}

// Conditionals 61-81: seven values, each compared above (61-67), below
// (68-74) or equal (75-81). Targets without readouts (outside 0-24) read 0,
// and so do items of targets outside 0-25.
bool Step::Condition(int32_t opcode, int32_t a) {
  // Opcode 70, for example, gives index 9: value kind 2 (zoom) and relation 1 (below).
  const int32_t index = opcode - op::FirstCondition;
  const int32_t value_kind = index % 7;
  const int32_t relation = index / 7;  // 0 above, 1 below, 2 equal
  const int32_t t = s.target;
  const bool readouts = t >= 0 && t < kScriptTargets;
  // Index 0 is only a valid placeholder; the `readouts` test below keeps it from being read for a
  // target outside the range.
  const auto ti = static_cast<size_t>(readouts ? t : 0);
  auto compare_float = [&](float v) {
    // Equality is exact, so a readout of 10.5 does not equal 10.
    const float fa = static_cast<float>(a);
    return relation == 0 ? v > fa : relation == 1 ? v < fa : v == fa;
  };
  auto compare_int = [&](int64_t v) { return relation == 0 ? v > a : relation == 1 ? v < a : v == a; };
  switch (value_kind) {
    case 0: return compare_float(readouts ? s.readout_x[ti] : 0.0f);
    case 1: return compare_float(readouts ? s.readout_y[ti] : 0.0f);
    case 2: return compare_float(readouts ? s.readout_zoom[ti] : 0.0f);
    case 3: return compare_int(readouts ? s.readout_alpha[ti] : 0);
    case 4: return compare_int(Tick());
    case 5: return compare_int(t >= 0 && t < kScriptItemTargets ? s.item[static_cast<size_t>(t)] : 0);
    default: return compare_int(RandomInt(c.platform, 2 * a));  // 0 .. 2a, drawn anew
  }
}

void Step::Volume(int32_t opcode, int32_t a) {
  const ScriptMusic& m = host.music;
  const int64_t now = m.volume != nullptr ? m.volume(host.engine) : 0;
  // The sum is clamped, not wrapped: volume 90 with ADD_VOLUME 20 gives 110 and is stored as 100.
  const int64_t wanted = opcode == op::SetVolume ? a : now + a;
  const float clamped = ClampValue(static_cast<float>(wanted), 0.0f, 100.0f);
  const int32_t volume = RoundToInt32(clamped);
  if (m.set_volume != nullptr) m.set_volume(host.engine, volume);
}

// On entry s.position already points to the following command, so jumps simply overwrite it and a
// command that leaves it alone continues in sequence.
bool Step::Execute(int32_t opcode, int32_t a) {
  switch (opcode) {
    case op::On:
    case op::Off:
    case op::Random:
    case op::Toggle:
      Switch(opcode, a);
      return false;
    case op::Label: return false;
    case op::Goto:
    case op::Gosub:
      Jump(opcode, a);
      return false;
    case op::Return:
      if (s.call_depth > 0) {
        --s.call_depth;
        s.position = s.return_positions[static_cast<size_t>(s.call_depth)];
      }
      return false;
    case op::Loop:
      // The body runs once before NEXT first counts, so LOOP 3 runs it four times and LOOP 0 once.
      // There is a single loop record: an inner LOOP replaces the outer one.
      s.loop_start = s.position;
      s.loop_count = a;
      return false;
    case op::Next:
      if (s.loop_count <= 0) return false;
      --s.loop_count;
      s.loop_exit = s.position;
      s.loop_exit_set = true;
      s.position = s.loop_start;
      // Going back ends the step too, so a loop makes at most one pass per step.
      s.yield = true;
      return true;
    case op::Break:
      if (s.loop_count > 0) {
        s.loop_count = 0;
        if (s.loop_exit_set) s.position = s.loop_exit;
      }
      return false;
    case op::Wait: {
      // Waits longer than about 24 days are cut to that, so that the
      // clock comparison stays in order.
      const int64_t tick_ms = host.tick_ms != nullptr ? *host.tick_ms : 0;
      const int64_t delay = std::clamp<int64_t>(tick_ms * a, -INT32_MAX, INT32_MAX);
      // Unsigned addition may wrap past 2^32; the signed difference in RunScriptStep still orders
      // the times. With 25 ms ticks, WAIT 40 waits 1000 ms.
      s.wait_time_ms = Now() + static_cast<uint32_t>(static_cast<int32_t>(delay));
      s.waiting_for_time = true;
      if (a != 0) s.yield = true;
      Trace("waiting until " + std::to_string(s.wait_time_ms) + " ms");
      return true;
    }
    case op::WaitTick:
      // A value of 0 or less sets no wait, but the step still ends here.
      s.wait_tick = a;
      s.yield = true;
      Trace("waiting for tick " + std::to_string(a));
      return true;
    case op::SetTick:
      if (host.tick != nullptr) *host.tick = a;
      return false;
    case op::TickLength:
      // TICK_LENGTH 4 gives 100 ms. A WAIT already begun keeps its end time, since that is stored
      // as an absolute clock time.
      if (host.tick_ms != nullptr) *host.tick_ms = a * 25;
      return false;
    case op::Select:
      // Any number is accepted here; the code that uses the target checks its range.
      s.target = a;
      return false;
    case op::SetItem:
    case op::AddItem:
    case op::SwapLayer: {
      const int32_t t = s.target;
      const bool has_item = t >= 0 && t < kScriptItemTargets;
      if (has_item && opcode == op::SetItem) s.item[static_cast<size_t>(t)] = a;
      if (has_item && opcode == op::AddItem) {
        int32_t& item = s.item[static_cast<size_t>(t)];
        // Repeated ADD_ITEM commands accumulate, so the sum is formed in 64 bits and saturated.
        // The item must change before ApplyItemCommand, which acts on the new one.
        item = SaturateToInt32(int64_t{item} + a);
      }
      if (opcode == op::SwapLayer && host.swap_layers != nullptr) host.swap_layers(host.engine, a, t);
      return ApplyItemCommand(c, s, host, t, opcode, a);
    }
    case op::SetVolume:
    case op::AddVolume:
      Volume(opcode, a);
      return false;
    case op::FadeColour: {
      // Multiplying by 17 spreads 0-15 over 0-255. Colour 0xF80 gives red 255, green 136 and blue
      // 0, packed with red in the lowest byte as 0x0088FF.
      s.fade_red = ((a >> 8) & 15) * 17;
      s.fade_green = ((a >> 4) & 15) * 17;
      s.fade_blue = (a & 15) * 17;
      const auto colour = static_cast<uint32_t>(s.fade_red) | static_cast<uint32_t>(s.fade_green) << 8 |
                          static_cast<uint32_t>(s.fade_blue) << 16;
      if (host.set_fade_colour != nullptr) host.set_fade_colour(host.engine, colour);
      return false;
    }
    case op::Flash:
      // The speed is passed on as negative or zero whichever sign the script used: 8 and -8 both
      // give -8.
      if (host.flash != nullptr) host.flash(host.engine, -std::abs(a));
      s.yield = true;
      return true;
    case op::Halt:
      s.halted = 1;
      return true;
    case op::Quit:
      if (host.quit != nullptr) host.quit(host.engine);
      s.halted = 1;
      return true;
    default:
      break;
  }
  // Opcodes with their own case above, such as ADD_ITEM, have returned by now, so this range test
  // cannot catch them.
  if (opcode >= op::FirstProperty && opcode <= op::LastProperty) {
    ApplyPropertyCommand(c, s, host, s.target, opcode, a);
  } else if (opcode >= op::FirstCondition && opcode <= op::LastCondition) {
    if (!Condition(opcode, a)) {
      // Skips exactly one command; a block is made conditional by putting a GOTO or GOSUB there.
      s.position += kScriptCommandBytes;
      Trace("condition fails: skipping the next command");
    }
  }
  return false;  // registers and unused opcodes do nothing more
}

}  // namespace

// This word is also the first command, opcode and argument together.
int32_t ScriptPresence(const DemoDescription& demo) { return demo.ReadInt(slot::SequenceScript.offset); }

void ResetScript(const DemoDescription& demo, ScriptState& s) {
  // Clears waits, registers, stacks and readouts at once, so `present` has to be set afterwards.
  s = ScriptState{};
  s.present = ScriptPresence(demo);
}

void RunScriptStep(LayerContext& c, ScriptState& s, const ScriptHost& host) {
  if (s.halted) return;
  const bool tracing = TraceOn(c.trace, "script");
  const std::span<const uint8_t> script = c.demo.SlotBytes(slot::SequenceScript);
  Step step{c, s, host, script, tracing};
  // Also protects the subtraction in the loop below: the size is unsigned and would wrap for a
  // slot shorter than one command.
  if (script.size() < kScriptCommandBytes) {
    s.halted = 1;
    return;
  }
  const uint32_t now = step.Now();
  if (s.waiting_for_time) {
    // The wait is over at the exact time as well as after it. Returning early leaves the yield
    // flag and the next tick time untouched.
    if (static_cast<int32_t>(now - s.wait_time_ms) < 0) return;
    s.waiting_for_time = false;
    step.Trace("wait over at " + std::to_string(now) + " ms");
  } else if (s.wait_tick > 0) {
    if (s.wait_tick > step.Tick()) return;
    s.wait_tick = 0;
    step.Trace("wait over at tick " + std::to_string(step.Tick()));
  }

  s.yield = false;
  const char* reason = "the next tick is due";
  for (int n = 0;; ++n) {
    // Commands are read only inside the slot: a position at its end (after
    // a jump to a label in its last bytes, or a skip) goes on from the
    // script's start, as a step that ends there would.
    if (s.position > script.size() - kScriptCommandBytes) s.position = 0;
    const uint32_t at = s.position;
    Command cmd = ReadCommand(script, at);
    // Advanced before execution because GOSUB, LOOP and NEXT save this position.
    s.position += kScriptCommandBytes;
    if (cmd.opcode == op::End) {
      s.halted = 1;
      step.Trace(Offset(at) + " END");
      reason = "the script has ended";
      break;
    }
    if (IsScriptRegister(cmd.opcode)) {
      // Registers copy values, not names: after R0 = 5, R1 = R0 stores 5, and later changes to R0
      // leave R1 alone.
      const int32_t value =
          IsScriptRegister(cmd.argument) ? s.registers[static_cast<size_t>(cmd.argument - kScriptFirstRegister)]
                                         : cmd.argument;
      s.registers[static_cast<size_t>(cmd.opcode - kScriptFirstRegister)] = value;
    }
    if (IsScriptRegister(cmd.argument)) {
      cmd.argument = s.registers[static_cast<size_t>(cmd.argument - kScriptFirstRegister)];
    }
    if (tracing) step.Trace(Offset(at) + " " + CommandText(cmd.opcode, cmd.argument));
    if (step.Execute(cmd.opcode, cmd.argument)) {
      reason = s.halted ? "the script has ended" : "the command ends it";
      break;
    }
    // Tested after the command, so a step whose wait is over runs at least one command however
    // late it is.
    if (host.next_tick_ms != nullptr && Later(step.Now(), *host.next_tick_ms)) break;
    if (n + 1 >= kMaxScriptCommandsPerStep) {
      reason = "its command budget is used up";
      break;
    }
  }
  // Commands in the slot's last eight bytes run only within the step that reaches them.
  if (s.position >= kScriptBytes) s.position = 0;  // the script starts over
  // Done after the loop, because a next tick time of 0 would normally count as passed in the test
  // above and cut the step short.
  if (s.yield && host.next_tick_ms != nullptr) *host.next_tick_ms = 0;
  if (tracing) {
    step.Trace(std::string("step ends: ") + reason + (s.yield ? "; yield" : "") + "; next " + Offset(s.position));
  }
}

}  // namespace kalv
