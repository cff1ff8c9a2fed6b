// How much one layer may draw with quads in a frame.
#pragma once

#include <cstdint>

namespace kalv {

// A layer's quads cover at most this many screens of pixels a frame; quads
// past it are not drawn. A description of thousands of screen-filling bobs,
// pictures, walkers or faces then costs a few screen fills a frame instead
// of thousands. No layer of the shipped shows covers more than one screen.
constexpr int64_t kQuadScreensPerLayer = 16;

}  // namespace kalv
