/*
 * Runs a crowd of sprites through a per-frame cycle of pixel probes, turns, bounces, gravity and
 * wobble, then draws it. PrepareWalkers must come first: it reads the parameters, makes the
 * sprites and sets Prepared, without which DrawWalkers does nothing. DrawWalkers steps the fader,
 * moves the whole crowd through MoveWalker, and only then draws the quads and sets their corners
 * for the next frame. The script table at the end writes to the same Walker fields and the shared
 * fader, so its changes show up in the next move or draw.
 */
#include "effects/walking_sprites.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/sprite_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/frames.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

constexpr float kDegrees = 0.0174532924f;
constexpr float kPi = 3.1415929f;
// Farther out than this a walker is not drawn (and its rounded position
// could not be held in an integer).
constexpr float kMaxPosition = 1.0e9f;

// Halves go to the even neighbour under the default rounding mode. Values of 2.0e9 or more in size
// saturate instead of overflowing the cast, and a NaN, which fails every comparison, gives 0.
int32_t Round(float v) {
  return std::fabs(v) < 2.0e9f ? static_cast<int32_t>(std::nearbyint(v)) : (v < 0 ? INT32_MIN : v > 0 ? INT32_MAX : 0);
}

// The step count is never 0, so the result is always above base. RandomInt's bound counts as a
// possible result, so (1.3, 3, 0.5) gives 1.8, 2.3, 2.8 or 3.3.
float Spread(Platform& p, float base, int32_t steps, float step) {
  return base + static_cast<float>(RandomInt(p, steps) + 1) * step;
}

// The picture the earlier layers drew this frame, read where walkers test
// for floor and wall colours. The walkers are drawn only after every walker
// has moved, so no walker ever finds another one (or itself) there.
struct ColourReader {
  const Surface* screen = nullptr;
  bool Matches(int32_t x, int32_t y, Pixel colour) const {
    // Without a screen nothing matches, so walkers still move when the picture can't be read.
    // Contains must come before Row, because probes may lie outside the surface.
    return screen != nullptr && screen->Contains(x, y) && screen->Row(y)[x] == colour;
  }
};

// Keeps the low 24 bits. kNoColour (-1) would turn into 0xFFFFFF here, so callers test for it
// first.
Pixel ColourPixel(int32_t colour) { return PixelFromColour(static_cast<uint32_t>(colour) & 0xFFFFFFu); }

// The sprites of walker i: its frames, or its single picture.
std::span<int32_t> WalkerSprites(WalkersState& s, size_t i) {
  const size_t per = s.FrameCount >= 1 ? static_cast<size_t>(s.FrameCount) : 1u;
  // A list that is too short gives an empty span, so loops over the sprites simply do nothing.
  // With 4 frames, walker 2 owns entries 8 to 11 and the list needs at least 12.
  if (s.Frames.size() < (i + 1) * per) return {};
  return std::span<int32_t>(s.Frames).subspan(i * per, per);
}

// Sets the swing to the walker's full size and restarts both angles; the current offsets stay
// until Wobble computes new ones.
void StartWobble(Walker& k) {
  k.WobbleSizeX = k.W;
  k.WobbleSizeY = k.H;
  k.WobbleAngleX = 0.0f;
  k.WobbleAngleY = 0.0f;
}

// Moves a value towards 0 by `step` without passing it.
float Shrink(float v, float step) {
  if (v > 0.0f) return std::max(0.0f, v - step);
  if (v < 0.0f) return std::min(0.0f, v + step);
  return v;
}

// A damped sine: each amplitude loses 2 percent of the walker's size per frame and so runs out
// after about 50 frames. The height has the opposite sign, so the walker gets wider as it gets
// flatter. With W and H 100 and speed 10, the first frame has amplitude 98 and angle 10, giving
// about +5.4 in width and -5.4 in height.
void Wobble(const WalkersState& s, Walker& k) {
  const float speed = static_cast<float>(s.WobbleSpeed);
  if (k.WobbleSizeX > 0.0f || k.WobbleSizeY > 0.0f) {
    // Sizes stop at 0: stepping a float down never lands on 0 exactly.
    if (k.WobbleSizeX > 0.0f) {
      k.WobbleSizeX = std::max(0.0f, k.WobbleSizeX - k.W * 0.02f);
      k.WobbleAngleX = WrapValue(k.WobbleAngleX + speed, 0.0f, 720.0f);
      k.WobbleX = SinF(k.WobbleAngleX * kDegrees) * k.WobbleSizeX / kPi;
    }
    if (k.WobbleSizeY > 0.0f) {
      k.WobbleSizeY = std::max(0.0f, k.WobbleSizeY - k.H * 0.02f);
      k.WobbleAngleY = WrapValue(k.WobbleAngleY + speed, 0.0f, 720.0f);
      k.WobbleY = -SinF(k.WobbleAngleY * kDegrees) * k.WobbleSizeY / kPi;
    }
  } else {
    k.WobbleX = Shrink(k.WobbleX, k.W * 0.02f);
    k.WobbleY = Shrink(k.WobbleY, k.H * 0.02f);
  }
}

// Steps 1-12 of one walker's frame: the pixel tests, turns, bounces,
// animation, gravity, movement and wobble.
void MoveWalker(Platform& p, WalkersState& s, size_t i, const ColourReader& reader) {
  Walker& k = s.Walkers[i];
  // Several events below may ask for a wobble; collecting them in a flag starts it once, after the
  // movement.
  bool wobble_start = false;
  if (s.FloorColour != kNoColour) {
    const Pixel floor = ColourPixel(s.FloorColour);
    const int32_t bottom = Round(k.Y + k.H * 0.5f);
    // Three columns, at the centre and a quarter of the width to each side, so that a walker
    // partly over an edge still finds the floor.
    const int32_t xs[3] = {Round(k.X - k.W * 0.25f), Round(k.X), Round(k.X + k.W * 0.25f)};
    for (int32_t d = 0; d <= 3; ++d) {
      const int32_t y = bottom + d;
      if (reader.Matches(xs[0], y, floor) || reader.Matches(xs[1], y, floor) || reader.Matches(xs[2], y, floor)) {
        k.Vy = -Spread(p, 1.3f, 3, 0.5f);
        k.G = -2.75f;
        // Moves the walker down onto the matching row: with its bottom at 200 and the colour found
        // at 202, d is 2 and Y grows by 2. The nearest row wins because the search stops here.
        k.Y = k.Y + static_cast<float>(d);
        wobble_start = true;
        break;
      }
    }
  }
  // 0 is no hit, 1 a wall on the right, 2 a wall on the left; the turns below treat a hit like
  // reaching that edge of the screen.
  int wall_hit = 0;
  if (s.WallColour != kNoColour) {
    const Pixel wall = ColourPixel(s.WallColour);
    const int32_t left = Round(k.X - k.W * 0.5f), right = Round(k.X + k.W * 0.5f);
    const int32_t rows[3] = {Round(k.Y - k.H * 0.25f), Round(k.Y), Round(k.Y + k.H * 0.25f)};
    // Moving left the columns just outside the left edge are tested,
    // moving right those just inside the right edge.
    const bool left_side = k.Vx < 0.0f;
    // The break below leaves only the loop over the rows, so wall_hit is tested here too, to stop
    // at the first matching column.
    for (int32_t d = 0; d <= 3 && wall_hit == 0; ++d) {
      const int32_t x = left_side ? left - d : right - d;
      for (int32_t row : rows) {
        if (reader.Matches(x, row, wall)) {
          wall_hit = left_side ? 2 : 1;
          break;
        }
      }
    }
    if (wall_hit == 2) wobble_start = true;
  }
  // Turns always point away from the edge: a walker already past it and
  // walking back keeps its direction (and is not mirrored again).
  if (k.X >= static_cast<float>(k.XMax) || wall_hit == 1) {
    // Must be read before Vx is overwritten, as it tells a real turn from a walker already heading
    // back.
    const bool turned = k.Vx > 0.0f;
    k.Vx = -std::fabs(k.Vx);
    k.Spin = -s.SpinParam;
    // Toggles the bit instead of setting it: a pending left-to-right request from the script
    // cancels out with the turn, while a top-to-bottom one (2) becomes 3.
    if (s.MirrorOnTurn != 0 && turned) k.MirrorRequest ^= 1;
  }
  // If both edge tests hold, this one runs last and sends the walker right. One that came in
  // moving right was turned twice, and its two mirror toggles cancel.
  if (k.X <= static_cast<float>(k.XMin) || wall_hit == 2) {
    const bool turned = k.Vx < 0.0f;
    k.Vx = std::fabs(k.Vx);
    k.Spin = s.SpinParam;
    if (s.MirrorOnTurn != 0 && turned) k.MirrorRequest ^= 1;
  }
  if (k.MirrorRequest != 0) {
    // All of the walker's frames are mirrored, not just the one shown, so that it faces the same
    // way as the animation goes on. Clearing the request makes it happen once.
    for (int32_t n : WalkerSprites(s, i)) MirrorSprite(p, n, k.MirrorRequest & 7);
    k.MirrorRequest = 0;
  }
  bool bottom_bounce = false;
  if (k.Y >= static_cast<float>(k.YMax)) {
    k.Vy = -Spread(p, 1.3f, 3, 0.5f);
    bottom_bounce = true;
  }
  // Comes after the bottom bounce so that the ceiling wins when both apply: Vy and G then both
  // point down.
  if (k.Y <= static_cast<float>(s.Ceiling) + k.H * 0.5f) {
    k.Vy = 0.45f;
    k.G = 0.15f;
  }
  if (k.FrameCount >= 1) {
    // With a delay of 3 the counter reaches 1, 2, 3 and the picture changes on every third frame;
    // a delay of 1 or less changes it every frame.
    k.FrameDelayCounter = k.FrameDelayCounter + 1;
    // At or past the delay: a counter that starts at the delay animates too.
    if (k.FrameDelayCounter >= s.FrameDelay) {
      k.FrameDelayCounter = 0;
      k.CurrentFrame = Round(WrapValue(static_cast<float>(k.CurrentFrame + 1), static_cast<float>(k.FirstFrame),
                                       static_cast<float>(k.EndFrame - 1)));
      const std::span<int32_t> frames = WalkerSprites(s, i);
      // The script can set the first and last frame in any order, so the number is checked before
      // use; out of range, the previous picture stays.
      if (k.CurrentFrame >= 0 && static_cast<size_t>(k.CurrentFrame) < frames.size()) {
        k.Quad = frames[static_cast<size_t>(k.CurrentFrame)];
      }
    }
  }
  if (bottom_bounce) {
    // Only for a walker still going up. After a ceiling hit in the same frame Vy is 0.45, and an
    // upward G would push it back into the ceiling.
    if (k.Vy < 0.0f) k.G = -3.75f;
    k.Vy = RandomInt(p, 1) == 0 ? k.Vy - 0.1f : k.Vy + 0.1f;
  }
  // G of 0 means no gravity. After a floor landing it climbs from -2.75 by 0.15 a frame; with Vy
  // at -1.8 the sum turns positive, and the walker starts to fall, on the 31st frame.
  if (k.G != 0.0f) k.G = k.G + 0.15f;
  k.X = k.X + k.Vx;
  k.Y = k.Y + k.Vy + k.G;
  // Landing takes two frames: Y stops at YMax here, and the next move finds Y >= YMax and bounces.
  if (k.Y > static_cast<float>(k.YMax)) {
    k.Y = static_cast<float>(k.YMax);
    wobble_start = true;
  }
  if (s.WobbleSpeed != 0) {
    if (wobble_start) StartWobble(k);
    Wobble(s, k);
  }
  // Last of all, so the ceiling also wins over a YMax that lies above it.
  if (k.Y < static_cast<float>(s.Ceiling)) k.Y = static_cast<float>(s.Ceiling);
}

}  // namespace

void PrepareWalkers(LayerContext& c, WalkersState& s) {
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  // Saved across the reset, which would otherwise lose the flags the script has set.
  const int32_t quad_flags = s.QuadFlags;
  s = WalkersState{};
  s.QuadFlags = quad_flags;
  s.Count = d.ReadInt(field::Layer7Params::Count);
  s.ScaleParam = d.ReadInt(field::Layer7Params::Scale);
  s.WobbleSpeed = d.ReadInt(field::Layer7Params::WobbleSpeed);
  s.AlphaPercent = d.ReadInt(field::Layer7Params::AlphaPercent);
  s.SpinParam = d.ReadInt(field::Layer7Params::Spin);
  s.FloorOffset = d.ReadInt(field::Layer7Params::FloorOffset);
  s.WallColour = d.ReadInt(field::Layer7Params::WallColour);
  s.FloorColour = d.ReadInt(field::Layer7Params::FloorColour);
  s.MirrorOnTurn = d.ReadInt(field::Layer7Params::MirrorOnTurn);
  s.FrameCount = std::clamp(d.ReadInt(field::Layer7Params::FrameCount), 0, kMaxWalkerFrames);
  s.FrameDelay = d.ReadInt(field::Layer7Params::FrameDelay);
  const int32_t per_walker = std::max(s.FrameCount, 1);
  // Cuts the crowd, not the frames: with 64 frames each, 4096 / 64 leaves at most 64 walkers.
  s.Count = std::clamp(s.Count, 0, kMaxWalkerSprites / per_walker);

  // The drawing screen, in a window and in full screen alike.
  const int32_t sw = c.settings.ScreenWidth, sh = c.settings.ScreenHeight;
  const int32_t border = c.settings.BorderHeight;
  // Counted upwards from the bottom of the screen, while Ceiling is counted down from the top.
  // With a border of 20 and an offset of 10 it is 31, so on a 480-line screen a walker 32 high
  // gets YMax 480 - 16 - 31 = 433. The sums are 64-bit so that extreme parameters saturate.
  s.FloorLine = SaturateToInt32(int64_t{border} + s.FloorOffset + 1);
  s.Ceiling = SaturateToInt32(int64_t{border} + 1);

  const int32_t sheet = NewObjectNumber(c.helpers, p);
  bool have_sheet = false;
  {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer7Image));
    have_sheet = !bytes.Empty() && CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), bytes.bytes, kSpriteTexture);
  }
  const size_t count = static_cast<size_t>(s.Count);
  int32_t pw = 0, ph = 0;
  if (s.FrameCount >= 1) {
    s.Frames.assign(count * static_cast<size_t>(s.FrameCount), 0);
    if (have_sheet) {
      // Walkers can't share frames, since size, rotation and mirroring are applied to the sprite
      // itself and differ from walker to walker.
      for (int32_t f = 0; f < s.FrameCount; ++f) {
        for (size_t w = 0; w < count; ++w) {
          s.Frames[w * static_cast<size_t>(s.FrameCount) + static_cast<size_t>(f)] =
              GrabFrame(c.helpers, p, sheet, f, s.FrameCount, kSpriteTexture);
        }
      }
      FreeSprite(p, static_cast<uint32_t>(sheet));
    }
    // Empty when there are no walkers; then there is no first frame to measure.
    if (!s.Frames.empty()) {
      pw = SpriteWidth(p, static_cast<uint32_t>(s.Frames[0]));
      ph = SpriteHeight(p, static_cast<uint32_t>(s.Frames[0]));
    }
  } else {
    s.Frames.assign(count, 0);
    pw = SpriteWidth(p, static_cast<uint32_t>(sheet));
    ph = SpriteHeight(p, static_cast<uint32_t>(sheet));
  }

  // Kept so that SetWalkerScale can work out sizes after the sheet is gone.
  s.PictureWidth = pw;
  s.PictureHeight = ph;
  s.Walkers.resize(count);
  for (size_t i = 0; i < count; ++i) {
    Walker& k = s.Walkers[i];
    if (s.ScaleParam < 0) {
      // A negative parameter asks for random sizes from a quarter of its magnitude up to about the
      // whole: -200 gives base 50 plus 0 to 150, so 50 to 200 percent.
      const float base = static_cast<float>(s.ScaleParam) / -4.0f;
      k.Scale = base + static_cast<float>(RandomInt(p, SaturateToInt32(static_cast<int64_t>(std::trunc(base)) * 3)));
    } else {
      k.Scale = static_cast<float>(s.ScaleParam);
    }
    k.Angle = 0.0f;
    k.W = static_cast<float>(pw) * 0.01f * k.Scale;
    k.H = static_cast<float>(ph) * 0.01f * k.Scale;
    k.XMin = Round(k.W * 0.5f);
    k.XMax = Round(static_cast<float>(sw) - k.W * 0.5f);
    k.YMax = Round(static_cast<float>(sh) - k.H * 0.5f - static_cast<float>(s.FloorLine));
    k.FrameCount = s.FrameCount;
    k.FirstFrame = 0;
    k.EndFrame = s.FrameCount;
    const std::span<int32_t> sprites = WalkerSprites(s, i);
    if (s.FrameCount >= 1) {
      for (int32_t n : sprites) SetQuadRotation(p, n, k.W, k.H, 0.0f);
      // Random counters and frames keep the crowd from animating in step.
      k.FrameDelayCounter = RandomInt(p, s.FrameDelay);
      k.CurrentFrame = RandomInt(p, s.FrameCount - 1);
      k.Quad = sprites[static_cast<size_t>(k.CurrentFrame)];
    } else if (have_sheet) {
      const int32_t n = NewObjectNumber(c.helpers, p);
      // The sheet has to be the target while its picture is grabbed; the back buffer is selected
      // again straight afterwards. Without a sheet this is skipped, Quad stays 0 and the walker is
      // never drawn.
      SelectTarget(p, sheet);
      (void)GrabSprite(p, static_cast<uint32_t>(n), 0, 0, pw, ph, kSpriteTexture);
      SelectTarget(p, kBackBuffer);
      MakeQuad(p, n, n, 0);
      SetQuadRotation(p, n, k.W, k.H, 0.0f);
      sprites[0] = n;
      k.Quad = n;
    }
    k.X = static_cast<float>(RandomInt(p, k.XMax));
    k.Vx = Spread(p, 0.8f, 3, 0.25f);
    // Starts at YMax or up to 30 pixels below it, so the first move normally begins with a bottom
    // bounce.
    k.Y = static_cast<float>(SaturateToInt32(int64_t{k.YMax} + RandomInt(p, 30)));
    k.Vy = Spread(p, 1.8f, 3, 0.5f);
    k.Spin = s.SpinParam;
    // With mirroring on, all walkers start to the right, so that the flip at each turn keeps
    // picture and direction together. Otherwise about half start to the left.
    if (s.MirrorOnTurn == 0 && RandomInt(p, 1) != 0) {
      k.Vx = -k.Vx;
      k.Spin = -s.SpinParam;
    }
  }
  // Freed only now, because each walker's single picture was grabbed from it in the loop above.
  if (s.FrameCount < 1 && have_sheet) FreeSprite(p, static_cast<uint32_t>(sheet));
  // In single precision: 50 percent gives 127.5 and so the even 128.
  const float maximum = static_cast<float>(s.AlphaPercent) * 2.55f;
  s.fader = Fader{5, 0, Round(ClampValue(maximum, 0.0f, 255.0f))};
  s.Prepared = 1;
}

void DrawWalkers(LayerContext& c, WalkersState& s) {
  if (s.Prepared == 0) return;
  const int32_t level = StepFader(s.fader);
  // A fully faded-out crowd is not moved either; it stands still until the level rises. Returning
  // before the quad mode is set also keeps that call paired with the reset at the end.
  if (level <= 0) return;
  Platform& p = c.platform;
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 1);
  ColourReader reader;
  const bool reading = s.FloorColour != kNoColour || s.WallColour != kNoColour;
  // If drawing can't be started, screen stays null: the colour tests fail, but the walkers move
  // on.
  if (reading && StartDrawing(p, DrawOutputKind::BackBuffer)) reader.screen = DrawingSurface(p);
  for (size_t i = 0; i < s.Walkers.size(); ++i) MoveWalker(p, s, i, reader);
  if (reader.screen != nullptr) StopDrawing(p);
  for (size_t i = 0; i < s.Walkers.size(); ++i) {
    Walker& k = s.Walkers[i];
    // A NaN position fails these comparisons as well and is not drawn.
    if (std::fabs(k.X) < kMaxPosition && std::fabs(k.Y) < kMaxPosition && k.Quad != 0) {
      DrawQuad(p, static_cast<uint32_t>(k.Quad), std::nearbyint(k.X), std::nearbyint(k.Y), level);
    }
    if (k.Spin != 0 || k.WobbleX != 0.0f || k.WobbleY != 0.0f) {
      k.Angle = k.Angle + static_cast<float>(k.Spin);
      // Done after drawing, so a new angle or wobble shows in the next frame. Every frame's sprite
      // gets the same corners, so a change of picture doesn't make the shape jump.
      for (int32_t n : WalkerSprites(s, i)) SetQuadRotation(p, n, k.W + k.WobbleX, k.H + k.WobbleY, k.Angle);
    }
  }
  if (s.QuadFlags != 0) SetQuadMode(p, s.QuadFlags, 0);
}

Walker* FindWalker(WalkersState& s, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= s.Walkers.size()) return nullptr;
  return &s.Walkers[static_cast<size_t>(index)];
}

void SetWalkerScale(LayerContext& c, WalkersState& s, int32_t index, float scale) {
  Walker* k = FindWalker(s, index);
  if (k == nullptr) return;
  const float sw = static_cast<float>(c.settings.ScreenWidth), sh = static_cast<float>(c.settings.ScreenHeight);
  k->Scale = scale;
  k->W = static_cast<float>(s.PictureWidth) * 0.01f * scale;
  k->H = static_cast<float>(s.PictureHeight) * 0.01f * scale;
  k->XMax = Round(sw - k->W * 0.5f);
  k->YMax = Round(sh - k->H * 0.5f - static_cast<float>(s.FloorLine));
  // Uses the current angle, so a spinning walker doesn't snap upright when its scale changes.
  for (int32_t n : WalkerSprites(s, static_cast<size_t>(index))) SetQuadRotation(c.platform, n, k->W, k->H, k->Angle);
  // Only X is moved in; a walker now below YMax is brought back by the bounce and clamp in
  // MoveWalker.
  if (k->X > sw - k->W * 0.5f) k->X = sw - k->W * 0.5f;
}

bool EndWalkers(LayerContext&, WalkersState& s) { return FadeOutAtEnd(s.fader); }

// Only the fader restarts. Positions, speeds and frames are kept, so the crowd goes on from where
// it stood.
void RestartWalkers(LayerContext&, WalkersState& s) { FadeInAtRestart(s.fader); }

int32_t SwitchWalkers(LayerContext&, WalkersState& s, int32_t, int32_t direction) {
  return FadeAtSwitch(s.fader, direction);
}

namespace {

WalkersState& Crowd(const ScriptTargetCall& t) { return TargetState<WalkersState>(t); }
// The interpreter calls the rows only for walkers that exist.
Walker& Walk(const ScriptTargetCall& t) { return Crowd(t).Walkers[static_cast<size_t>(t.item)]; }

// Takes 64 bits so that a level plus a large script value can't overflow before it is clamped to
// 0..255.
int32_t Level(int64_t v) { return RoundToInt32(ClampValue(static_cast<float>(v), 0.0f, 255.0f)); }

// A frame number clamped to the walker's frames; a walker without frames
// has none to choose.
bool Frame(const ScriptTargetCall& t, int32_t& out) {
  // out is written only when the result is true. With 8 frames, a request for 12 gives 7 and a
  // negative one gives 0.
  const Walker& w = Walk(t);
  if (w.FrameCount < 1) return false;
  out = RoundToInt32(ClampValue(static_cast<float>(t.a), 0.0f, static_cast<float>(w.FrameCount - 1)));
  return true;
}

int32_t WalkersNow(const ScriptTargetCall& t) {
  // With the layer off there are no items, so the script's rows are not run even though the
  // walkers may still exist.
  if (t.c.settings.Layer7On == 0) return 0;
  return static_cast<int32_t>(std::min<size_t>(Crowd(t).Walkers.size(), INT32_MAX));
}

using Call = const ScriptTargetCall&;

// SetY and AddY change the landing height YMax, not Y, so the walker reaches it by moving. Speeds
// come in half pixels per frame (3 gives 1.5), and their sign sets the direction. Alpha and quad
// flags belong to the whole crowd, whichever walker is named.
constexpr ScriptPropertyRow kWalkersProperties[] = {
    {op::SetX, [](Call t) { Walk(t).X = static_cast<float>(t.a); }},
    {op::SetY, [](Call t) { Walk(t).YMax = t.a; }},
    {op::SetSpeed, [](Call t) { Walk(t).Vx = static_cast<float>(t.a) * 0.5f; }},
    {op::SetZoom, [](Call t) { SetWalkerScale(t.c, Crowd(t), t.item, static_cast<float>(t.a)); }},
    {op::SetAlpha, [](Call t) { Crowd(t).fader.Level = Level(t.a); }},
    {op::SetFirstFrame,
     [](Call t) {
       int32_t f = 0;
       if (!Frame(t, f)) return;
       Walk(t).FirstFrame = f;
       // Restarts the animation at the new first frame; the picture itself changes only at the
       // next animation step.
       Walk(t).CurrentFrame = f;
     }},
    {op::SetLastFrame,
     [](Call t) {
       int32_t f = 0;
       if (Frame(t, f)) Walk(t).EndFrame = f;
     }},
    {op::AddX, [](Call t) { Walk(t).X = Walk(t).X + static_cast<float>(t.a); }},
    {op::AddY, [](Call t) { Walk(t).YMax = SaturateToInt32(int64_t{Walk(t).YMax} + t.a); }},
    {op::AddZoom, [](Call t) { SetWalkerScale(t.c, Crowd(t), t.item, Walk(t).Scale + static_cast<float>(t.a)); }},
    {op::AddSpeed, [](Call t) { Walk(t).Vx = Walk(t).Vx + static_cast<float>(t.a) * 0.5f; }},
    {op::AddAlpha, [](Call t) { Crowd(t).fader.Level = Level(int64_t{Crowd(t).fader.Level} + t.a); }},
    {op::MirrorX, [](Call t) { Walk(t).MirrorRequest = 1; }},
    {op::MirrorY, [](Call t) { Walk(t).MirrorRequest = 2; }},
    {op::QuadFlags, [](Call t) { Crowd(t).QuadFlags = t.a; }},
};

// Y gives the walker's present position, so it doesn't return the height that SetY wrote.
constexpr ScriptReadoutRow kWalkersReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Walk(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Walk(t).Y; }},
    {ScriptReadout::Zoom, [](Call t) -> double { return Walk(t).Scale; }},
    {ScriptReadout::Speed, [](Call t) -> double { return Walk(t).Vx; }},
    {ScriptReadout::Alpha, [](Call t) -> double { return Crowd(t).fader.Level; }},
};

}  // namespace

const ScriptTarget kWalkersTarget{0, kWalkersProperties, kWalkersReadouts, nullptr, WalkersNow};

}  // namespace kalv
