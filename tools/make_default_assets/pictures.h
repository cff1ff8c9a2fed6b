// The pictures of the default intro, each drawn by code.
#pragma once

#include "platform/render/surface.h"

namespace kalv::assets {

// Layer 1: a 640 x 460 sunset over a chequered floor, with a copper-banded
// sky, for the mirrored scroller to fill the band between the borders.
Surface DrawScenery();

// Layer 23 pictures. Black is transparent there, so everything meant to be
// seen avoids pure black and the background stays black.
Surface DrawLogo();         // "KALV" in bevelled blocks with a drop shadow
Surface DrawStar();         // a five-pointed star
Surface DrawBallSheet();    // 8 frames in one row of a spinning chequered ball
Surface DrawBallShadow();   // the ball's shadow on the floor, as wide as one frame

// Character sets of 8-, 16- or 32-pixel cells, 320 pixels wide, rendered
// from the font file (codes 32-111, or 32-91 for 32-pixel cells); an empty
// surface when the font cannot be read.
Surface DrawCharset(const char* font_file, int cell);
// The colour bar for text of that cell size.
Surface DrawColourBar(int cell);

// Sizes the manifest's object records rely on.
constexpr int kBallFrames = 8;
constexpr int kBallFrameSize = 80;

}  // namespace kalv::assets
