/*
 * Shows an image as a horizontal band that stands still, rolls within two mirrored halves, or
 * moves as a stack of strips like blinds. Preparing stretches the image into a picture sprite and
 * builds the further sprites and quads the chosen mode needs. Drawing steps the fader, advances
 * the movement, composes the new rows in an off-screen sprite and then puts the quads on the back
 * buffer. The same fields serve different purposes by mode: Roll is the composed half in modes 1
 * to 5, but the source of the strips from 6 on.
 */
#include "effects/picture_band.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"

namespace kalv {
namespace {

constexpr float kDegrees = 0.0174532924f;
constexpr uint32_t kMagenta = 0xFF00FF;

// Ties go to the even number: a height of 101 gives 50, and 103 gives 52.
int32_t RoundHalf(int32_t v) { return static_cast<int32_t>(std::nearbyint(static_cast<float>(v) * 0.5f)); }

// Draws sprite `n` opaque into the current target with its corner rounded;
// positions too far out to touch any surface are skipped.
void DrawRounded(Platform& p, int32_t n, float y) {
  // Written as a negated test so that NaN is skipped too.
  if (!(std::fabs(y) < 1.0e9f)) return;
  DrawSprite(p, static_cast<uint32_t>(n), 0, static_cast<int>(std::nearbyint(y)));
}

}  // namespace

void PreparePictureBand(LayerContext& c, PictureBandState& s) {
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  const int32_t w = c.settings.ScreenWidth, h = c.settings.ScreenHeight;
  s = PictureBandState{};
  s.Mode = d.ReadInt(field::Layer20Params::Mode);
  s.Top = d.ReadInt(field::Layer20Params::Top);
  s.Height = std::min(d.ReadInt(field::Layer20Params::Height), h);
  s.Speed = d.ReadFloat(field::Layer20Params::Speed);
  // A negative top asks for centring: a band 101 high on a screen 600 high starts at 300 - 50 =
  // 250.
  if (s.Top < 0) s.Top = h / 2 - s.Height / 2;
  // Remembered separately because drawing replaces Mode 5 with the mode it has picked.
  s.RandomMode = s.Mode == 5 ? 1 : 0;
  if (s.Mode < 0 || s.Mode > 9 || s.Height <= 0 || w <= 0) return;

  // The image, decoded for reading (it is drawn stretched twice).
  const int32_t image = NewObjectNumber(c.helpers, p);
  {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer20Image));
    if (!bytes.Empty() && DecodeImage(p, static_cast<uint32_t>(image), bytes.bytes)) {
      s.ImageHeight = ImageHeight(p, static_cast<uint32_t>(image));
    }
  }
  auto stretch_image = [&](int32_t sprite, int32_t sh) {
    if (StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(sprite))) {
      DrawImageStretched(p, static_cast<uint32_t>(image), 0, 0, w, sh);
      StopDrawing(p);
    }
  };
  s.Picture = NewObjectNumber(c.helpers, p);
  const auto pic = static_cast<uint32_t>(s.Picture);
  if (!CreateSprite(p, pic, w, kBandPictureHeight, kSpriteTexture) || !CreateQuad(p, pic, pic)) {
    // The decoded image is no longer needed once preparing gives up, so it is released on this
    // path as well.
    FreeImage(p, static_cast<uint32_t>(image));
    return;
  }
  stretch_image(s.Picture, kBandPictureHeight);
  SetQuadRotation(p, s.Picture, static_cast<float>(w), static_cast<float>(s.Height), 0.0f);

  if (s.Mode >= 1 && s.Mode <= 5) {
    s.Roll = NewObjectNumber(c.helpers, p);
    const auto roll = static_cast<uint32_t>(s.Roll);
    (void)CreateSprite(p, roll, w, kBandRollHeight, kSpriteTexture);
    SetKeyColour(p, s.Roll, static_cast<uint32_t>(c.settings.KeyColour));
    (void)CreateQuad(p, roll, roll);
    SetQuadCorners(p, s.Roll, w, RoundHalf(s.Height), 0);
    s.Mirror = NewObjectNumber(c.helpers, p);
    (void)CreateQuad(p, static_cast<uint32_t>(s.Mirror), roll);
    // Flag 2 turns the quad upside down. It shares Roll's texture and height, so whatever is
    // composed there also appears as its reflection below.
    SetQuadCorners(p, s.Mirror, w, RoundHalf(s.Height), 2);
  } else if (s.Mode >= 6) {
    s.Speed = s.Speed * 5.0f;
    if (s.Mode <= 7) {
      // Modes 6 and 7 split the band into the picture and its reflection: a height of 200 becomes
      // 100 for each. BandHeight is taken from this halved value further down.
      s.Height = s.Height / 2;
      s.Mirror = NewObjectNumber(c.helpers, p);
      (void)CreateQuad(p, static_cast<uint32_t>(s.Mirror), pic);
      SetQuadCorners(p, s.Mirror, w, s.Height, 2);
    }
    // Set again because the height may have been halved since the first call.
    SetQuadRotation(p, s.Picture, static_cast<float>(w), static_cast<float>(s.Height), 0.0f);
    s.Roll = NewObjectNumber(c.helpers, p);
    if (CreateSprite(p, static_cast<uint32_t>(s.Roll), w, s.ImageHeight, kSpritePlain)) {
      stretch_image(s.Roll, s.ImageHeight);
    }
    s.Strip = NewObjectNumber(c.helpers, p);
    (void)CreateSprite(p, static_cast<uint32_t>(s.Strip), w, kBandStripHeight, kSpritePlain);
    // The key differs from the 0 that the strip is cleared to, so its black pixels are copied over
    // the old rows instead of being left out.
    SetKeyColour(p, s.Strip, kMagenta);
    // Neighbouring strips start 8 rows apart, which staggers them; since all move at one speed,
    // the offsets have to be kept per strip.
    for (int k = 0; k < kBandStrips; ++k) s.Offsets[static_cast<size_t>(k)] = static_cast<float>(8 * k);
  }
  FreeImage(p, static_cast<uint32_t>(image));
  s.CentreX = w / 2;
  s.BandHeight = s.Height;
  s.fader = Fader{5, 0, 255};
  s.Prepared = 1;
}

void DrawPictureBand(LayerContext& c, PictureBandState& s) {
  if (s.Prepared == 0) return;
  const int32_t level = StepFader(s.fader);
  if (level <= 0) return;
  Platform& p = c.platform;
  constexpr float H = static_cast<float>(kBandPictureHeight);
  const float top = static_cast<float>(s.Top);
  const float middle = static_cast<float>(s.Top + RoundHalf(s.BandHeight));

  if (s.Mode == 0) {
    DrawQuad(p, static_cast<uint32_t>(s.Picture), static_cast<float>(s.CentreX), middle, level);
    return;
  }
  if (s.Mode <= 5) {
    // A change is considered only at position 0, which belongs to the ranges of both the downward
    // and the upward modes, so the new mode starts inside its own range. In mode 5 the position
    // stays 0, and the draw is repeated each frame until a mode is picked.
    if (s.RandomMode != 0 && s.Position == 0.0f && RandomInt(p, 1) != 0) {
      int32_t next = s.Mode;
      while (next == s.Mode) next = RandomInt(p, 3) + 1;
      s.Mode = next;
    }
    float a = 0.0f, b = 0.0f;
    switch (s.Mode) {
      case 1:
        // The two copies are always H apart, so one follows on where the other ends.
        s.Position = WrapValue(s.Position + 2.0f * s.Speed, 0.0f, H);
        a = s.Position;
        b = s.Position - H;
        break;
      case 2:
        s.Position = WrapValue(s.Position - 2.0f * s.Speed, -H, 0.0f);
        a = s.Position;
        b = s.Position + H;
        break;
      case 3:
        s.Position = WrapValue(s.Position + s.Speed, 0.0f, H);
        // The position is read as degrees here: at 30, the sine is 0.5 and the first copy lies at
        // H / 4.
        a = SinF(s.Position * kDegrees) * H * 0.5f;
        b = SinF((s.Position - H) * kDegrees) * H * 0.5f;
        break;
      case 4:
        s.Position = WrapValue(s.Position - 0.5f * s.Speed, -H, 0.0f);
        a = CosF(s.Position * kDegrees) * H;
        b = CosF((s.Position + H) * kDegrees) * H;
        break;
      default:  // still mode 5: the upper rows standing still
        break;
    }
    // Both copies go into Roll first, and the target has to be the back buffer again before the
    // quads are drawn.
    SelectTarget(p, s.Roll);
    DrawRounded(p, s.Picture, a);
    DrawRounded(p, s.Picture, b);
    SelectTarget(p, kBackBuffer);
    DrawQuad(p, static_cast<uint32_t>(s.Roll), 0.0f, top, level);
    DrawQuad(p, static_cast<uint32_t>(s.Mirror), 0.0f, middle, level);
    return;
  }

  // Blinds: nine strips, each a window on the rolling picture rows.
  const float rows = static_cast<float>(s.ImageHeight);
  for (int k = 0; k < kBandStrips; ++k) {
    float& offset = s.Offsets[static_cast<size_t>(k)];
    SelectTarget(p, s.Strip);
    ClearTarget(p, 0);
    float b = 0.0f;
    if (s.Mode == 6 || s.Mode == 9) {
      offset = offset + s.Speed;
      // At offset rows the second copy lies at 0, just where the first lies after the reset, so
      // the roll joins up. With 200 rows and a step of 5, 200 is still shown and 205 becomes 0.
      if (offset > rows) offset = 0.0f;
      b = offset - rows;
    } else {
      offset = offset - s.Speed;
      if (offset < -rows) offset = 0.0f;
      b = offset + rows;
    }
    DrawRounded(p, s.Roll, offset);
    DrawRounded(p, s.Roll, b);
    // The finished strips are stacked in the picture sprite, replacing last frame's rows; its quad
    // then stretches them all to the band height at once.
    SelectTarget(p, s.Picture);
    DrawSprite(p, static_cast<uint32_t>(s.Strip), 0, kBandStripHeight * k);
  }
  SelectTarget(p, kBackBuffer);
  DrawQuad(p, static_cast<uint32_t>(s.Picture), static_cast<float>(s.CentreX), middle, level);
  if (s.Mode <= 7) {
    // The reflection starts where the upper half ends, at the top plus the halved height.
    DrawQuad(p, static_cast<uint32_t>(s.Mirror), 0.0f, static_cast<float>(s.Top + s.BandHeight), level);
  }
}

bool EndPictureBand(LayerContext&, PictureBandState& s) { return FadeOutAtEnd(s.fader); }

void RestartPictureBand(LayerContext&, PictureBandState& s) { FadeInAtRestart(s.fader); }

// The mode argument is ignored and the direction alone steers the fade; mode and position of the
// band stay as they are.
int32_t SwitchPictureBand(LayerContext&, PictureBandState& s, int32_t, int32_t direction) {
  return FadeAtSwitch(s.fader, direction);
}

}  // namespace kalv
