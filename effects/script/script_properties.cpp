#include "effects/script/script_properties.h"

#include <algorithm>
#include <cmath>

#include "effects/script/script_commands.h"

namespace kalv {
namespace {

bool HasReadouts(int32_t target) { return target >= 0 && target < kScriptTargets; }

// Target 25: the music. Its record is the host, whose music operations it
// calls. With several tunes or subsongs, an item command selects tune or
// subsong number item and ends the step without yielding.
ScriptItemOutcome MusicItemAction(const ScriptTargetCall& t) {
  const ScriptHost& host = *static_cast<const ScriptHost*>(t.state);
  const ScriptMusic& m = host.music;
  if (m.tune_selection_on == nullptr || !m.tune_selection_on(host.engine)) return ScriptItemOutcome::Continue;
  if (m.select_tune != nullptr) m.select_tune(host.engine, t.item);
  return ScriptItemOutcome::EndStep;
}

constexpr ScriptTarget kMusicTarget{0, {}, {}, MusicItemAction};

// The table of `target` and the record its rows work on; for target 25 the
// record is the host, which the music target only reads.
const ScriptTarget* FindTarget(const ScriptHost& host, int32_t target, void** state) {
  if (target == kScriptMusicTarget) {
    *state = const_cast<ScriptHost*>(&host);
    return &kMusicTarget;
  }
  if (!HasReadouts(target) || host.find_target == nullptr) return nullptr;
  const ScriptTarget* t = host.find_target(host.engine, target, state);
  return *state != nullptr ? t : nullptr;
}

void StoreReadout(ScriptState& s, int32_t target, ScriptReadout r, double v) {
  const auto i = static_cast<size_t>(target);
  switch (r) {
    case ScriptReadout::X: s.readout_x[i] = static_cast<float>(v); break;
    case ScriptReadout::Y: s.readout_y[i] = static_cast<float>(v); break;
    case ScriptReadout::Zoom: s.readout_zoom[i] = static_cast<float>(v); break;
    case ScriptReadout::Speed: s.readout_speed[i] = static_cast<float>(v); break;
    case ScriptReadout::Alpha:
      // Alphas are integers; anything else read as one saturates.
      s.readout_alpha[i] = std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
      break;
  }
}

}  // namespace

void ApplyPropertyCommand(LayerContext& c, ScriptState& s, const ScriptHost& host, int32_t target, int32_t opcode,
                          int32_t a) {
  s.yield = true;
  if (!HasReadouts(target)) return;
  void* state = nullptr;
  const ScriptTarget* t = FindTarget(host, target, &state);
  if (t == nullptr) return;
  int32_t& item = s.item[static_cast<size_t>(target)];
  const ScriptTargetCall call{c, state, item, a};
  const bool has_items = t->item_count > 0 || t->items_now != nullptr;
  const int32_t items = t->items_now != nullptr ? t->items_now(call) : t->item_count;
  if (has_items && (item < 0 || item >= items)) return;
  for (const ScriptPropertyRow& row : t->properties) {
    if (row.opcode == opcode) {
      row.apply(call);
      break;
    }
  }
  for (const ScriptReadoutRow& row : t->readouts) StoreReadout(s, target, row.readout, row.read(call));
}

bool ApplyItemCommand(LayerContext& c, ScriptState& s, const ScriptHost& host, int32_t target, int32_t,
                      int32_t a) {
  void* state = nullptr;
  const ScriptTarget* t = target >= 0 && target < kScriptItemTargets ? FindTarget(host, target, &state) : nullptr;
  if (t != nullptr && t->item_action != nullptr) {
    const ScriptTargetCall call{c, state, s.item[static_cast<size_t>(target)], a};
    switch (t->item_action(call)) {
      case ScriptItemOutcome::EndStep: return true;
      case ScriptItemOutcome::EndStepAndYield: s.yield = true; return true;
      case ScriptItemOutcome::Continue: break;
    }
  }
  ApplyPropertyCommand(c, s, host, target, op::Refresh, a);
  return false;
}

}  // namespace kalv
