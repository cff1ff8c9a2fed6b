/*
 * Runs the show's sequence from a tick counter. LoadTimeline copies the description's entries into
 * the layer table, and each TimelineTick then counts up, starts layers that are due, ends those
 * past their end, and checks whether the round is over. The waiting and started counters let a
 * tick skip the layer walks when they have nothing to do. A new round resets the delayed layers,
 * loads the timeline again and then runs the layers' own restart hooks, in that order.
 */
#include "shell/timeline.h"

#include <algorithm>
#include <climits>
#include <string>

#include "shell/engine.h"
#include "shell/layer_names.h"
#include "shell/layer_registry.h"
#include "shell/layer_table.h"

namespace kalv {
namespace {

void TraceLayer(const Engine& e, int32_t id, const char* what) {
  TraceEvent(e.trace, "layers", LayerTraceName(id) + " " + what + " at tick " + std::to_string(e.timeline.tick));
}

// False when the layer's prepare flag is off: the dispatch never draws it,
// whatever the table says.
bool Prepared(const Engine& e, int32_t id) {
  const LayerRow* row = FindLayerRow(id);
  return row == nullptr || LayerEnabled(e, *row);
}

// The timeline ended layer `id`: true when the layer keeps fading out.
bool EndLayerByTimeline(Engine& e, int32_t id) {
  const LayerRow* row = FindLayerRow(id);
  return row != nullptr && row->timeline_end != nullptr && row->timeline_end(e, *e.layer_states);
}

void ResetLayerForRound(Engine& e, int32_t id) {
  const LayerRow* row = FindLayerRow(id);
  if (row != nullptr && row->round_reset != nullptr) row->round_reset(e, *e.layer_states);
}

void RestartLayersAfterRound(Engine& e) {
  for (const LayerRow& row : LayerRegistry()) {
    if (row.after_round != nullptr) row.after_round(e, *e.layer_states);
  }
}

void StartLayers(Engine& e) {
  for (int k = 0; k < kLayerCount; ++k) {
    // Entry k's order field only names a layer; that layer's record sits at index id of the same
    // array. LoadTimeline stores invalid ids too, so each walk has to check them.
    const int32_t id = e.layers[static_cast<size_t>(k)].order;
    if (!ValidLayerId(id)) continue;
    LayerRecord& layer = e.layers[static_cast<size_t>(id)];
    // The start tick must be met exactly, while ends are tested with >=. Clearing allowed keeps
    // the layer from starting twice in a round.
    if (layer.allowed && e.timeline.tick == layer.start_tick) {
      --e.timeline.waiting;
      ++e.timeline.started;
      layer.visible = 1;
      layer.allowed = 0;
      layer.started = 1;
      TraceLayer(e, id, "shown by its start tick");
    }
  }
}

void EndLayers(Engine& e) {
  for (int k = 0; k < kLayerCount; ++k) {
    const int32_t id = e.layers[static_cast<size_t>(k)].order;
    if (!ValidLayerId(id)) continue;
    LayerRecord& layer = e.layers[static_cast<size_t>(id)];
    if (layer.started && e.timeline.tick >= layer.end_tick) {
      --e.timeline.started;
      layer.visible = 0;
      layer.started = 0;
      // The count and flags are already cleared when the layer's hook runs. If it is still fading
      // they are put back, so the next tick asks again.
      if (EndLayerByTimeline(e, id)) {
        // Still fading out: stays visible and is ended again by a later tick.
        ++e.timeline.started;
        layer.visible = 1;
        layer.started = 1;
        TraceLayer(e, id, "fading out by its end tick");
      } else {
        TraceLayer(e, id, "hidden by its end tick");
      }
    }
  }
}

void ResetLayersForRound(Engine& e) {
  for (int k = 0; k < kLayerCount; ++k) {
    const int32_t id = e.layers[static_cast<size_t>(k)].order;
    if (!ValidLayerId(id)) continue;
    LayerRecord& layer = e.layers[static_cast<size_t>(id)];
    if (!layer.delayed) continue;
    // This shows even layers that must wait; LoadTimeline, called afterwards, hides them again
    // until their start tick.
    layer.visible = 1;
    ResetLayerForRound(e, id);
  }
  e.timeline.started = 0;
}

void LoopIfDue(Engine& e) {
  TimelineState& t = e.timeline;
  Fader& f = e.fade.fader;
  // With a loop length of 100 the round ends at tick 101, or later if a fade must first reach its
  // maximum. Zero or less means no looping.
  if (t.loop_length <= 0 || t.tick <= t.loop_length || e.fade.state != kFadeRunning) return;
  if (t.fade_between_rounds) {
    f.Speed = 5;
  } else {
    f.Level = f.Maximum;
  }
  if (f.Level < f.Maximum) return;  // tested again on the following ticks
  if (t.fade_between_rounds) {
    f.Speed = -5;
  } else {
    f.Level = 0;
  }
  t.tick = 0;
  TraceEvent(e.trace, "timeline", "starting over");
  ResetLayersForRound(e);
  LoadTimeline(e);
  RestartLayersAfterRound(e);
}

}  // namespace

void LoadTimeline(Engine& e) {
  const DemoDescription& d = e.demo;
  TimelineState& t = e.timeline;
  t.loop_length = d.ReadInt(field::TimelineHeader::LoopLength);
  const int32_t tick_field = d.ReadInt(field::TimelineHeader::TickLength);
  t.fade_between_rounds = d.ReadInt(field::TimelineHeader::FadeBetweenRounds);
  if (!e.settings.FadeOn) t.fade_between_rounds = 0;
  for (int k = 0; k < kLayerCount; ++k) {
    namespace entry = field::TimelineEntries::Entry;
    const auto n = static_cast<uint32_t>(k);
    const int32_t id = d.ReadInt(entry::Layer, n);
    e.layers[static_cast<size_t>(k)].order = id;
    if (!ValidLayerId(id)) continue;
    const int32_t takes_part = d.ReadInt(entry::TakesPart, n);
    LayerRecord& layer = e.layers[static_cast<size_t>(id)];
    layer.visible = takes_part;
    layer.allowed = takes_part;
    layer.start_tick = d.ReadInt(entry::StartTick, n);
    layer.end_tick = d.ReadInt(entry::EndTick, n);
    if (takes_part && layer.start_tick != 0) {
      ++t.waiting;
      layer.visible = 0;
      layer.delayed = 1;
      TraceLayer(e, id, "waits for its start tick");
    } else if (takes_part && Prepared(e, id)) {
      TraceLayer(e, id, "shown from the start");
    } else if (takes_part) {
      TraceLayer(e, id, (std::string("takes part from the start, but is not drawn: ") + kLayerNames[id].on->name +
                         " is off").c_str());
    }
  }
  // Saturating: a huge field must not overflow into a negative length.
  const int64_t ms = int64_t{25} * tick_field;
  // A field of 4 gives 100 ms; 100,000,000 would give 2,500,000,000 and is held at 2,147,483,647.
  t.tick_ms = static_cast<int32_t>(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
  t.next_tick_ms = Milliseconds(e.platform);
}

void TimelineTick(Engine& e) {
  TimelineState& t = e.timeline;
  // Without a loop the count is never set back, so it stops at the maximum instead of overflowing.
  if (t.tick < INT32_MAX) ++t.tick;
  TraceEvent(e.trace, "timeline", "tick " + std::to_string(t.tick));
  // Starts come before ends, so a layer with start and end tick 10 is started and ended within
  // tick 10.
  if (t.waiting > 0) StartLayers(e);
  if (t.started > 0) EndLayers(e);
  LoopIfDue(e);
}

}  // namespace kalv
