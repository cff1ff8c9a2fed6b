// A sequence-script target: the table of one layer's answers to the
// script's property commands (19-60) and item commands (17, 18, 43). A layer
// defines its table beside its own code and names it in its module; the
// layer registry hands it out through the layer's row; the script's interpreter walks the table and
// never names a layer.
//
// A row says which opcode it answers and what it does with the argument;
// commands without a row change nothing. The readout rows name which of the
// five readouts (x, y, zoom, alpha, speed) the target reports and how each is
// read from its current values; they are rewritten after every property
// command on the target.
#pragma once

#include <cstdint>
#include <span>

#include "layer/layer_context.h"
#include "layer/script_opcodes.h"

namespace kalv {

struct ScriptTargetCall {
  LayerContext& c;
  void* state;      // the layer's own record
  int32_t& item;    // the target's selected item (an item action may change it)
  int32_t a;        // the argument after register substitution
};

// The layer's own record from a call: a layer's module names its state type
// and its target together, so the record is always of the type the target's
// rows work on.
template <class S>
S& TargetState(const ScriptTargetCall& t) {
  return *static_cast<S*>(t.state);
}

struct ScriptPropertyRow {
  int32_t opcode;  // an op:: name
  void (*apply)(const ScriptTargetCall&);
};

enum class ScriptReadout : uint8_t { X, Y, Zoom, Alpha, Speed };

struct ScriptReadoutRow {
  ScriptReadout readout;
  double (*read)(const ScriptTargetCall&);  // alpha is stored as an integer
};

// What an item action asks of the script's step.
enum class ScriptItemOutcome : uint8_t {
  Continue,         // refresh the readouts (which yields) and go on
  EndStep,          // end the step without yielding
  EndStepAndYield,  // end the step and run the next one on the next frame
};

struct ScriptTarget {
  // Items 0 .. item_count - 1 are the target's sprites, bars, pages or
  // objects; property commands and readouts on another item change and read
  // nothing. 0: the properties do not depend on the item.
  int32_t item_count = 0;
  std::span<const ScriptPropertyRow> properties;
  std::span<const ScriptReadoutRow> readouts;
  // Run by the item commands after the item (or the layer order) changed;
  // nullptr: no action.
  ScriptItemOutcome (*item_action)(const ScriptTargetCall&) = nullptr;
  // For a layer whose items are counted at run time (walkers, say): their
  // number now, in place of item_count; 0 makes every property command and
  // readout of the target do nothing.
  int32_t (*items_now)(const ScriptTargetCall&) = nullptr;
};

// RANDOM_STYLE: a style from low .. high drawn at random among those that
// differ from `current` and from `excluded` (pass a value outside the range
// when nothing else is excluded). Every such style is equally likely. When
// there is none, the style stays `current`: the draw always ends.
int32_t RandomOtherStyle(Platform& p, int32_t low, int32_t high, int32_t current, int32_t excluded);

}  // namespace kalv
