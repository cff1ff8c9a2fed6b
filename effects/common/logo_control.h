// How other layers reach the logo (layer 9) without knowing it. The text
// pages' control codes ^L (motion style), ^K (fade in or out), ^H and ^V
// (sideways and up-and-down swing) go through SendLogoCode; the logo asks
// for its own place in the layer table through SetLogoVisible. The shell,
// which owns both the logo's record and the layer table, fills the record
// in; with an empty record (a test of one layer) the calls do nothing.
#pragma once

#include <cstdint>

namespace kalv {

struct LayerContext;

struct LogoControl {
  void* owner = nullptr;  // the shell's engine
  // Acts on control code ^letter; false when nothing changed.
  bool (*code)(void* owner, LayerContext& c, char letter, int32_t argument) = nullptr;
  // Shows (1) or hides (0) layer 9 in the layer table.
  void (*set_visible)(void* owner, int32_t visible) = nullptr;
};

// Control code ^letter ('L', 'K', 'H' or 'V') with its argument, the
// character after the letter minus 48 (below 0: a random choice, which the
// logo makes): SendLogoCode(c.logo, c, 'L', a). False when no logo acted on
// it.
inline bool SendLogoCode(const LogoControl& logo, LayerContext& c, char letter, int32_t argument) {
  return logo.code != nullptr && logo.code(logo.owner, c, letter, argument);
}

// Shows (1) or hides (0) layer 9 in the layer table.
inline void SetLogoVisible(const LogoControl& logo, int32_t visible) {
  if (logo.set_visible != nullptr) logo.set_visible(logo.owner, visible);
}

}  // namespace kalv
