// The text machinery: the two wave scrollers (layers 11 and 12) and the
// eight text pages (layer 10) in one record, because text-page codes change
// the scrollers' speeds and the three layers are prepared together.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv {

constexpr int32_t kWaveScrollerCount = 2;
constexpr int32_t kTextPageCount = 8;

// PrepareTextEffects flags: which parts to (re)build.
constexpr int32_t kPrepareWaveScroller1 = 1;
constexpr int32_t kPrepareWaveScroller2 = 2;
constexpr int32_t kPrepareTextPages = 4;
constexpr int32_t kPrepareAllText = 7;

// One wave scroller: the five slot fields, its library scroller object and
// the sprites the frame loop draws.
struct WaveScroller {
  // From the slot: all five copied once at start; Amplitude and Top are
  // read again at every prepare.
  int32_t Amplitude = 0;
  int32_t WaveSpeed = 0;
  int32_t Top = 0;          // upper edge, or the centre line with a script; -1 centres
  int32_t ScrollSpeed = 0;  // text-page codes may change it
  int32_t BarSpeed = 0;     // 0 = no colour bar
  // The library object: table 16 (scroller 1) or 32 (scroller 2).
  int32_t ObjectNumber = 0;
  int32_t FontNumber = 0;
  int32_t TextNumber = 0;   // 2 or 3
  int32_t StripHeight = 0;  // 2 x amplitude + cell size
  int32_t OutputSprite = 0; // screen width x strip height; also a quad of that number
  int32_t BarSprite = 0;    // the colour bar stretched over screen width x strip height
  int32_t BarOffset = 0;
  // The quad's place and size; the sequence script may change them.
  int32_t CentreX = 0;
  int32_t QuadWidth = 0;
  int32_t QuadHeight = 0;
  float Zoom = 0.0f;        // the script's zoom percent: 0 keeps the prepared size
  int32_t Angle = 0;        // the script's turn of the quad, in degrees
  int32_t Prepared = 0;     // 1 once the scroller has its object and sprites
};

// One text page (a one-line scroller of layer 10).
struct TextPage {
  std::string RawText;      // the slot's text, upper-cased, codes included
  std::string DisplayText;  // without its control codes
  int32_t HasCodes = 0;
  int32_t CellSize = 0;
  int32_t CharWidth = 0;
  int32_t CharHeight = 0;
  int32_t Advance = 0;
  int32_t RightEdge = 0;
  int32_t SpriteWidth = 0;  // display length x advance
  // The text sprite, held as tiles side by side (one sprite cannot be wider
  // than the platform allows); tile k starts at k x kTextTileWidth.
  std::vector<int32_t> TextSprites;
  int32_t X = 0;
  int32_t Top = 0;
  int32_t Velocity = 0;     // added to X every frame
  int32_t CodeCursor = 0;
  int32_t Pause = 0;
  int32_t BounceAmplitude = 0;
  int32_t BounceDecay = 0;
  int32_t BounceAngle = 0;  // degrees
  int32_t BounceOffset = 0; // pixels
  int32_t BarSpeed = 0;
  int32_t BarOn = 0;        // the last prepare saw a bar speed other than 0
  int32_t BarMoveSpeed = 0;
  int32_t BarDirection = 0; // 1 upwards, 0 sideways
  int32_t BarSprite = 0;
  int32_t BarHeight = 0;
  int32_t BarX = 0;
  float BarY = 0.0f;
  int32_t CompositeSprite = 0;
  int32_t MaskSprite = 0;
};

constexpr int32_t kTextTileWidth = 4096;

struct TextMachinery {
  std::array<WaveScroller, kWaveScrollerCount> Scrollers{};
  std::array<TextPage, kTextPageCount> Pages{};
  int32_t ScratchSprite = 0;  // the pre-render's copy of the back buffer
  int32_t SlotsCopied = 0;    // the scrollers' slot fields and texts are taken once
};

}  // namespace kalv
