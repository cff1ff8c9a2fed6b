// The built-in default intro: the demo description made from
// demos/default/manifest.toml at build time and compiled into the player.
#pragma once

#include <cstdint>
#include <span>

namespace kalv {

// The default intro's demo description, JCALG1-packed: the bytes start with
// the "JC" header; unpacked they are one whole block beginning "KALVDAT".
// The bytes live for the whole run of the program.
std::span<const uint8_t> DefaultDemoPacked();

}  // namespace kalv
