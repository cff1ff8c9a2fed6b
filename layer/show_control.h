// What a layer may ask of the show beyond its own state: the visibility of
// other layers, the screen fade, the end of the show, and changes that
// belong to another layer (its parameters or style). The shell fills this
// record in; a layer context whose record is empty (a test, say) simply
// has none of these abilities, and each call reports false.
#pragma once

#include <cstdint>

namespace kalv {

struct LayerContext;

// A request of one control code for another part of the show: `code` is
// the code's letter ('R', 'F', 'Q', 'L', ...; 'T' switches tune selection
// by function key on), `layer` the layer it names
// (for 'R'), `argument` its argument (below 0: a random choice, made by
// whoever acts on it).
struct ShowRequest {
  char code = 0;
  int32_t layer = -1;
  int32_t argument = 0;
};

struct ShowControl {
  void* owner = nullptr;  // the shell's engine
  // Acts on the request; false when nothing can act on it (the layer it
  // concerns is not built, not in use, or the request has no handler). The
  // text written to `note` (at most note_size bytes, zero-terminated) says
  // what was done, for the trace.
  bool (*act)(void* owner, LayerContext& c, const ShowRequest& request, char* note, int note_size) = nullptr;
};

}  // namespace kalv
