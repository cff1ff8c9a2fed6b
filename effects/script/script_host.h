// What the sequence script needs of the engine around it, as one record the
// shell fills in: the sequencing clock, the layer table, the screen fade,
// the layers' target tables and the music. The interpreter reaches the
// engine only through this record, so it never sees the shell's own types.
// Every operation gets `engine` back as its first argument.
#pragma once

#include <any>
#include <cstdint>

#include "layer/script_target.h"

namespace kalv {

// The music side: the volume field of the music command record, starting
// and stopping the tune, and tune selection. Filled by the shell from its
// music state; an operation left nullptr does nothing (reads give 0).
struct ScriptMusic {
  // Field 12 of the command record (0-100).
  int32_t (*volume)(void* engine) = nullptr;
  // Stores the volume and, while a tune plays, sends the record with
  // command 2 (the volume request).
  void (*set_volume)(void* engine, int32_t volume) = nullptr;
  // Subject 25 of the switch commands: mode 0 stops the music if the script
  // started it, any other mode starts it. Only when the show has music.
  void (*switch_music)(void* engine, int32_t mode) = nullptr;
  // Tune selection by function key is on: the music offers several tunes
  // or subsongs.
  bool (*tune_selection_on)(void* engine) = nullptr;
  void (*select_tune)(void* engine, int32_t n) = nullptr;
};

struct ScriptHost {
  void* engine = nullptr;
  // The sequencing clock of the frame loop and the timeline.
  int32_t* tick = nullptr;           // tick counter
  int32_t* tick_ms = nullptr;        // tick length in milliseconds
  uint32_t* next_tick_ms = nullptr;  // clock time of the next tick
  // SetLayer(id, mode): 0 hide, 1 show, 2 toggle; 27 every allowed layer.
  void (*set_layer)(void* engine, int32_t id, int32_t mode) = nullptr;
  // Exchanges the layer-order entries holding ids a and b when both are
  // found and differ.
  void (*swap_layers)(void* engine, int32_t a, int32_t b) = nullptr;
  // Subject 26: mode not 0 fades the picture in, 0 fades it out; the show
  // goes on.
  void (*switch_fade)(void* engine, int32_t mode) = nullptr;
  // The colour (engine colour) FLASH fills the fade with and the exit key
  // fades to.
  void (*set_fade_colour)(void* engine, uint32_t colour) = nullptr;
  // FLASH: when the fade has its quad and the show is not ending, cover the
  // picture in the fade colour and let it return at `speed` levels a frame.
  void (*flash)(void* engine, int32_t speed) = nullptr;
  // QUIT: fade out to the fade quad's colour and end, or end at once.
  void (*quit)(void* engine) = nullptr;
  // The target table of layer `id` (0-24) and the layer's own record;
  // nullptr when the layer answers no script command.
  const ScriptTarget* (*find_target)(void* engine, int32_t id, void** state) = nullptr;
  ScriptMusic music;
};

}  // namespace kalv
