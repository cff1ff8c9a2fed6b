// The engine's sound output: opened at start, fed every frame. Until a tune
// plays through it, it plays silence, so that a window's sound device and a
// headless run's WAV file follow the show's clock from the first frame.
#pragma once

namespace kalv {

struct Engine;

void OpenSoundOutput(Engine& e);

// Keeps about 2048 frames (46 ms) queued ahead of what has been played.
void FeedSoundOutput(Engine& e);

void CloseSoundOutput(Engine& e);

}  // namespace kalv
