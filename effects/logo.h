// Layer 9: a logo, or an animated sheet of logo frames, shown as one quad
// centred on a point. Every frame the logo is redrawn into an off-screen
// picture with a 40-pixel margin by one of sixteen motion styles (rows or
// columns bent by sine waves, rolled in and out line by line, pulsed,
// echoed, spun, or filled through its white parts with a scrolling
// picture); the quad may swing, fade in and out, be zoomed and turned.
#pragma once

#include <cstdint>
#include <vector>

#include "layer/layer_context.h"
#include "layer/layer_module.h"
#include "layer/show_control.h"

namespace kalv {

struct ScriptTarget;

constexpr int32_t kLogoMargin = 40;        // on every side of the off-screen picture
constexpr int32_t kMaxLogoFrames = 1024;   // frames cut out of a sheet at most
constexpr int32_t kLogoStyles = 16;        // styles 0-15

// The roll of styles 7 (rows) and 8 (columns).
struct LogoRoll {
  int32_t Position = 0;
  int32_t Wait = 0;
  int32_t Building = 0;  // 1 while the logo stands whole or rolls out
};

struct Logo {
  int32_t Prepared = 0;  // 1 once the logo and its off-screen quad exist
  // The parameters; the script and the text pages' codes change some of
  // them while the show runs.
  int32_t Style = 0;
  int32_t KeyColour = 0;
  int32_t X = 0;
  int32_t Y = 0;
  int32_t FadeOn = 0;
  int32_t FadeStep = 0;
  int32_t MaxAlpha = 0;
  int32_t HorizontalSwing = 0;
  int32_t VerticalSwing = 0;
  int32_t Tempo = 0;
  int32_t FrameCount = 0;  // bounded to kMaxLogoFrames; 0 = one logo
  int32_t FrameDelay = 0;
  int32_t Zoom = 0;
  int32_t Angle = 0;
  int32_t QuadFlags = 0;

  int32_t Sprite = 0;           // the logo, or frame 0 of the sheet
  std::vector<int32_t> Frames;  // the sheet's frame sprites; empty for one logo
  int32_t Width = 0;            // of one frame
  int32_t Height = 0;
  int32_t OffScreen = 0;        // (w + 80) x (h + 80) sprite; its quad has its number
  float QuadWidth = 0.0f;       // size the quad is drawn at
  float QuadHeight = 0.0f;
  float AspectX = 1.0f;         // the shorter side over the longer, 1 for the longer
  float AspectY = 1.0f;
  int32_t CurrentFrame = 0;
  int32_t DelayCounter = 0;
  int32_t FirstFrame = 0;
  int32_t LastFrame = 0;        // the animation runs FirstFrame ... LastFrame - 1
  float Phase = 0.0f;           // wave phase in degrees
  float WaveRate = 1.5f;        // degrees the phase moves per frame
  float ScrollRate = 0.0f;      // styles 14, 15: pixels per frame
  float ScrollPosition = 0.0f;
  int32_t Cycle = 0;            // 30 x tempo frames
  int32_t Alpha = 0;
  int32_t Direction = 0;        // 1 entering, -1 leaving, 0 still
  int32_t Composite = 0;        // styles 14, 15: picture under the white-keyed logo
  int32_t PictureSprite = 0;    // styles 14, 15: the picture stretched to w x h

  // Per-style counters, cleared when the logo has faded out and when the
  // timeline starts over.
  LogoRoll Roll;
  int32_t RollStyle = 0;        // the style the roll's counters belong to
  int32_t EchoCount = 0;
  int32_t EchoAlpha = 0;
  float EchoGrowX = 0.0f;
  float EchoGrowY = 0.0f;
  float PulseAngle = 0.0f;
  float SpinAngle = 0.0f;
  int32_t SwingAngleX = 0;
  int32_t SwingAngleY = 0;
  int32_t SwingX = 0;           // the swings' last offsets
  int32_t SwingY = 0;
};

// Reads the parameters and the images, cuts the sheet into frames and makes
// the off-screen quad. Without a usable image the logo stays unprepared and
// draws nothing.
void PrepareLogo(LayerContext& c, Logo& l);

// Before the first frame: a logo that does not fade is shown at full alpha.
void SetUpLogoBeforeFirstFrame(LayerContext& c, Logo& l);

// Fades, swings and animates the logo one frame and draws it.
void DrawLogo(LayerContext& c, Logo& l);

// The timeline ended the layer: a fading logo starts leaving and stays
// visible (true) while it still has alpha to lose; one that does not fade
// goes at once.
bool EndLogoByTimeline(LayerContext& c, Logo& l);

// The timeline started a new round: a fading logo enters again from alpha
// 0; the per-style counters start afresh.
void RestartLogoAfterRound(LayerContext& c, Logo& l);

// SetLayer on layer 9: the visible value to store. A fading logo stays
// visible and enters or leaves; one that does not fade takes the mode.
int32_t SwitchLogo(LayerContext& c, Logo& l, int32_t mode, int32_t direction);

// A text page's control code for the logo: ^L motion style (only while the
// style is 1-13, to a style of 0-13; below 0 a random one of 1-11 other
// than the current and 9), ^K fade in (argument not 0) or out (0), only for
// a prepared logo that fades; ^H and ^V swings of 8 x argument pixels
// (below 0: random 1-16 or 1-14). False when nothing changed.
bool ApplyLogoCode(LayerContext& c, Logo& l, char letter, int32_t argument);

// The same for a text page's show request (layer 9's row), with a note of
// what was done for the trace.
bool ApplyLogoRequest(LayerContext& c, Logo& l, const ShowRequest& request, char* note, int note_size);

// The script's first and last animation frames: the first is clamped to
// 0 ... frame count - 1 (the current frame jumps there and the delay counter
// to the frame delay), the last, after adding 1, to 0 ... frame count; both
// rounded. A logo without frames ignores both.
void SetLogoFirstFrame(Logo& l, float frame);
void SetLogoLastFrame(Logo& l, float frame);

// Clears the per-style counters.
void ClearLogoCounters(Logo& l);

// The sequence script's table for layer 9: style, place, zoom, size, turn,
// frame delay, wave rate, alpha and frames; an item command shows frame
// item. Readouts x, y, zoom, alpha and speed (the frame delay).
extern const ScriptTarget kLogoTarget;

// Layer 9's module. The timeline and SetLayer let a fading logo leave (and
// enter) through its fade.
inline constexpr LayerModule<Logo> kLogoModule = {
    .id = 9,
    .flag = &EngineSettings::Layer9On,
    .prepare = {PrepareLogo},
    .render = DrawLogo,
    .before_first_frame = SetUpLogoBeforeFirstFrame,
    .timeline_end = EndLogoByTimeline,
    .after_round = RestartLogoAfterRound,
    .set_layer = SwitchLogo,
    .code = ApplyLogoRequest,
    .target = &kLogoTarget,
};

}  // namespace kalv
