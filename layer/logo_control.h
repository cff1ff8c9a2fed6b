// How the logo (layer 9) shows and hides itself in the layer table, which
// the shell owns: the shell fills the record in; with an empty record (a
// test of one layer) the call does nothing. (The text pages' codes for the
// logo, ^L ^K ^H ^V, reach it as show requests through layer 9's row.)
#pragma once

#include <cstdint>

namespace kalv {

struct LogoControl {
  void* owner = nullptr;  // the shell's engine
  // Shows (1) or hides (0) layer 9 in the layer table.
  void (*set_visible)(void* owner, int32_t visible) = nullptr;
};

inline void SetLogoVisible(const LogoControl& logo, int32_t visible) {
  if (logo.set_visible != nullptr) logo.set_visible(logo.owner, visible);
}

}  // namespace kalv
