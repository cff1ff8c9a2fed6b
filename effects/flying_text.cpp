/*
 * Shows a text one group of lines at a time: its letters arrive in an entry style, hold, leave in
 * an exit style, and the next group follows, with the first again after the last. Prepare cuts the
 * glyphs and stores each letter's home; StartLetterGroup then sets up the current group. Phase
 * picks the kind of frame: 0 for arriving, 1 for holding and leaving. Letters are drawn straight
 * to the target or, with kQuad, drawn in the pre-render step, grabbed and laid over a scrolling
 * background on a sprite that the render step shows as one quad.
 */
#include "effects/flying_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "effects/common/glyphs.h"

namespace kalv {
namespace {

using namespace flying_flag;

int32_t Round(float v) {
  // The negated test also catches NaN, which then fails both comparisons and gives 0; other values
  // too large for the conversion stop at the integer limits.
  if (!(std::fabs(v) < 2.0e9f)) return v < 0 ? INT32_MIN : (v > 0 ? INT32_MAX : 0);
  return static_cast<int32_t>(std::nearbyint(v));
}

// A group counts only if it holds at least one letter: one made of blanks keeps -1 as its first
// element.
bool InGroup(const FlyingText& s, int32_t g) {
  return g >= 0 && g < s.GroupCount && s.GroupFirst[static_cast<size_t>(g)] != -1;
}

// The elements of group g as indices first..last, clamped to the table.
struct Range {
  // The defaults form an empty range, so a loop from first to last runs no times for a missing
  // group.
  int32_t first = 0, last = -1;
};
Range GroupRange(const FlyingText& s, int32_t g) {
  if (!InGroup(s, g)) return {};
  const auto gi = static_cast<size_t>(g);
  return {s.GroupFirst[gi], std::min(s.GroupLast[gi], s.LastElement)};
}

// Position, target and Speed must be set before the call. The angle is measured from the y axis,
// so its sine is the x share and its cosine the y share: a target 30 right and 40 down at speed 5
// gives (3, 4).
void TowardHome(LetterElement& e) {
  const float theta = Atan2F(e.TargetX - e.X, e.TargetY - e.Y);
  e.Vx = SinF(theta) * e.Speed;
  e.Vy = CosF(theta) * e.Speed;
}
// The angle is 0 or pi here, so Vy is plus or minus the full speed.
void Vertical(LetterElement& e) {
  e.Vx = 0.0f;
  e.Vy = CosF(Atan2F(0.0f, e.TargetY - e.Y)) * e.Speed;
}
// The angle is a quarter turn to either side, so Vx is plus or minus the full speed, or 0 when the
// letter is already at its target x.
void Horizontal(LetterElement& e) {
  e.Vy = 0.0f;
  e.Vx = SinF(Atan2F(e.TargetX - e.X, 0.0f)) * e.Speed;
}

// A letter's start state: at home and aimed at it, at rest, unturned, with
// the layer's alpha step and no delays.
void PutBackHome(LetterElement& e) {
  // Speed, Alpha, Size and Visible are left alone: StartLetterGroup sets the first three
  // afterwards, and arriving frames set Visible.
  e.X = e.TargetX = e.HomeX;
  e.Y = e.TargetY = e.HomeY;
  e.Vx = e.Vy = 0.0f;
  e.AlphaLimit = 255;
  e.AlphaStep = 5;
  e.AppearDelay = e.MoveDelay = e.GrowDelay = 0;
  e.Angle = 0;
}

// The script's offsets are added only here, so homes, targets and the area test stay in the
// coordinates of the layout.
void DrawLetter(Platform& p, const FlyingText& s, const LetterElement& e) {
  const float size = e.Size;
  SetQuadRotation(p, e.Quad, size, size, static_cast<float>(e.Angle));
  DrawQuad(p, static_cast<uint32_t>(e.Quad), static_cast<float>(Round(static_cast<float>(s.XOffset) + e.X)),
           static_cast<float>(Round(static_cast<float>(s.YOffset) + e.Y)), std::clamp(e.Alpha, 0, 255));
}

void ArrivingFrame(LayerContext& c, FlyingText& s) {
  Platform& p = c.platform;
  // Phase is 1 unless a letter still has something to do: each unfinished move, fade, growth or
  // turn below sets it back to 0. The group has thus arrived in the first frame in which no letter
  // reports work.
  s.Phase = 1;
  const Range r = GroupRange(s, s.CurrentGroup);
  // A group without letters goes to the showing phase at once, with the hold start and fade of
  // before.
  if (r.last < r.first) return;
  const float x0 = s.X0, y0 = s.Y0;
  const float right = static_cast<float>(s.Right), bottom = static_cast<float>(s.Bottom);
  const float cell = static_cast<float>(s.Cell);
  for (int32_t i = r.last; i >= r.first; --i) {
    LetterElement& e = s.Elements[static_cast<size_t>(i)];
    e.Visible = 1;
    // A speed of 0 marks a letter that has arrived or does not move.
    if ((s.EntryFlags & kMoves) && e.Speed != 0.0f) {
      s.Phase = 0;
      if (e.MoveDelay != 0) {
        e.Visible = 0;
        // The letter stays hidden while it waits: a delay of 8 hides it for 8 frames and the ninth
        // makes the first step.
        e.MoveDelay -= 1;
      }
      if (e.Visible) {
        e.X += e.Vx;
        e.Y += e.Vy;
        // Arrival means being less than one step from the target on both axes; the letter is then
        // put exactly on it. With target 100 and speed 4, x = 96 is still on its way and 97 has
        // arrived. A step is no longer than Speed, so it cannot jump a gap twice that wide.
        if (e.TargetX - e.Speed < e.X && e.X < e.TargetX + e.Speed && e.TargetY - e.Speed < e.Y &&
            e.Y < e.TargetY + e.Speed) {
          e.Speed = 0.0f;
          e.X = e.TargetX;
          e.Y = e.TargetY;
          e.Vx = e.Vy = 0.0f;
        }
      }
    }
    // Letters outside the text block are hidden, which makes them appear at its edge. The fade,
    // growth and spin below ask for Visible, so these and their delays stand still until the
    // letter is inside.
    if (e.Visible && !(x0 <= e.X && e.X <= right && y0 <= e.Y && e.Y <= bottom)) e.Visible = 0;
    if (e.Visible && (s.EntryFlags & kFade) && e.AlphaStep != 0) {
      s.Phase = 0;
      if (e.AppearDelay != 0) {
        e.Visible = 0;
        e.AppearDelay -= 1;
      } else {
        // From 0 in steps of 5 the limit of 255 is reached after 51 frames; the step is then set
        // to 0 as the mark that the fade is done.
        e.Alpha += e.AlphaStep;
        if (e.Alpha >= e.AlphaLimit) {
          e.Alpha = e.AlphaLimit;
          e.AlphaStep = 0;
        }
      }
    }
    if (e.Visible && (s.EntryFlags & kGrow) && e.Size < cell) {
      s.Phase = 0;
      if (e.GrowDelay != 0) {
        e.Visible = 0;
        e.GrowDelay -= 1;
      } else {
        // The step is a twentieth of the cell, so growing takes about 20 frames, and the minimum
        // keeps the letter from passing its full size.
        e.Size = std::min(e.Size + s.GrowStep, cell);
      }
    }
    if (e.Visible && (s.EntryFlags & kSpin)) {
      // A letter turns while it is away from home and afterwards only until it is upright: one
      // that comes home at 90 degrees needs another 45 frames. One that starts at home never
      // turns.
      if (e.X != e.TargetX || e.Y != e.TargetY || e.Angle % 360 != 0) {
        s.Phase = 0;
        e.Angle += 6;
      }
    }
    if (e.Visible) DrawLetter(p, s, e);
  }
  if (s.Phase == 1) {
    // The description is asked, not s.ExitStyle, because the drawn style overwrites the latter and
    // the next group must draw again.
    if (c.demo.ReadInt(field::Layer22ParamsLast::ExitStyle) == kRandomExitStyle) s.ExitStyle = RandomInt(p, 6);
    s.Fade = 255;
    s.HoldStart = Milliseconds(p);
  }
}

// Letters are drawn first and changed afterwards, so a change made here is seen in the next frame.
void ShowingFrame(LayerContext& c, FlyingText& s) {
  Platform& p = c.platform;
  const Range r = GroupRange(s, s.CurrentGroup);
  for (int32_t i = r.first; i <= r.last; ++i) {
    const LetterElement& e = s.Elements[static_cast<size_t>(i)];
    if (e.Visible) DrawLetter(p, s, e);
  }
  // Subtracted in 64 bits, since RestartLetterGroup can set a hold start far before the present
  // clock.
  if (int64_t{Milliseconds(p)} - s.HoldStart < s.HoldTime) return;
  // Fade times the departure whatever the exit style or flags: from 255 in steps of 8 it takes 32
  // frames.
  s.Fade = std::max(s.Fade - 8, 0);
  const float cell = static_cast<float>(s.Cell);
  const float half = cell * 0.5f, dx = cell * 0.24f, dy = cell * 0.16f;
  const float sw = static_cast<float>(c.settings.ScreenWidth), sh = static_cast<float>(c.settings.ScreenHeight);
  for (int32_t i = r.first; i <= r.last; ++i) {
    LetterElement& e = s.Elements[static_cast<size_t>(i)];
    if (!e.Visible) continue;
    // Odd and even go by the index in the whole table, not by the place in the group.
    const bool odd = (i & 1) != 0;
    // With a cell of 50 a letter moves 12 pixels a frame across or 8 up or down. Style 0 and
    // unknown styles leave it where it is.
    switch (s.ExitStyle) {
      case 1: e.X -= dx; break;
      case 2: e.X += dx; break;
      case 3: e.Y -= dy; break;
      case 4: e.Y += dy; break;
      case 5: e.X += odd ? dx : -dx; break;
      case 6: e.Y += odd ? dy : -dy; break;
      default: break;
    }
    // A letter hidden here stays hidden, since both loops skip it, until arriving frames show it
    // again for its group's next turn.
    if (e.X - half > sw || e.X + half < 0.0f || e.Y - half > sh || e.Y + half < 0.0f) e.Visible = 0;
    if (s.ExitFlags & kFade) e.Alpha = s.Fade;
    if (s.ExitFlags & kGrow) {
      // Shrinking runs at half the growing speed: a cell of 40 loses 1 a frame and is still 8 when
      // the 32 frames are over.
      e.Size -= s.GrowStep * 0.5f;
      if (e.Size < 1.0f) e.Visible = 0;
    }
    if (s.ExitFlags & kSpin) e.Angle -= 6;
  }
  // Phase and group must be set before the call, because StartLetterGroup works on CurrentGroup.
  if (s.Fade == 0) {
    s.Phase = 0;
    s.CurrentGroup += 1;
    if (s.CurrentGroup >= s.GroupCount) s.CurrentGroup = 0;
    StartLetterGroup(c, s);
  }
}

// Makes what the quad mode needs: the background picture stretched to the text area, the text
// sprite with its quad, and a number for the grabbed letters. It reads Cell, Right and Bottom, so
// the layout must be finished.
void MakeQuadSprites(LayerContext& c, FlyingText& s) {
  Platform& p = c.platform;
  const DemoDescription& d = c.demo;
  const float sw = static_cast<float>(c.settings.ScreenWidth), sh = static_cast<float>(c.settings.ScreenHeight);
  // Negative, so the background moves up, by 3.2 pixels a frame for a cell of 32.
  s.BackgroundRate = -(static_cast<float>(s.Cell) / 10.0f);
  int32_t w = Round(static_cast<float>(s.Right) - s.X0);
  int32_t h = Round(static_cast<float>(s.Bottom) - s.Y0);
  // Cut at the screen's right and bottom edges: a width of 600 from x = 100 on a 640 screen
  // becomes 540.
  if (s.X0 + static_cast<float>(w) > sw) w = Round(sw - s.X0);
  if (s.Y0 + static_cast<float>(h) > sh) h = Round(sh - s.Y0);
  // The area never needs to be larger than the screen it is grabbed from.
  w = std::min(w, c.settings.ScreenWidth);
  h = std::min(h, c.settings.ScreenHeight);
  s.AreaWidth = w;
  s.AreaHeight = h;
  if (w <= 0 || h <= 0) return;  // an empty area: nothing is drawn
  s.BackgroundSprite = NewObjectNumber(c.helpers, p);
  (void)CreateSprite(p, static_cast<uint32_t>(s.BackgroundSprite), w, h, kSpritePlain);
  {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer22Background));
    const int32_t image = NewObjectNumber(c.helpers, p);
    if (!bytes.Empty() && DecodeImage(p, static_cast<uint32_t>(image), bytes.bytes)) {
      if (StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(s.BackgroundSprite))) {
        DrawImageStretched(p, static_cast<uint32_t>(image), 0, 0, w, h);
        StopDrawing(p);
      }
      FreeImage(p, static_cast<uint32_t>(image));
    }
  }
  s.TextSprite = NewObjectNumber(c.helpers, p);
  const auto text = static_cast<uint32_t>(s.TextSprite);
  // The quad gets the sprite's own number, which is why TextSprite is later passed to quad and
  // sprite calls alike. Black is the key colour, so the surroundings of the letters can drop out.
  if (CreateSprite(p, text, w, h, kSpriteTexture)) {
    SetSpriteKey(p, text, 0, 0, 0);
    (void)CreateQuad(p, text, text);
  }
  // Only the number is taken here; the pre-render step fills it anew each time.
  s.GrabSprite = NewObjectNumber(c.helpers, p);
}

}  // namespace

void PrepareFlyingText(LayerContext& c, FlyingText& s) {
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  s = FlyingText{};
  // The table gets its full size at once, so the layout can index it up to the letter limit.
  s.Elements.assign(kMaxFlyingLetters, LetterElement{});
  s.X0 = d.ReadFloat(field::Layer22Params::X0);
  s.Y0 = d.ReadFloat(field::Layer22Params::Y0);
  // Fewer than one line per group counts as one.
  s.LinesPerGroup = std::max(d.ReadInt(field::Layer22Params::LinesPerGroup), 1);
  s.HoldTime = d.ReadInt(field::Layer22Params::HoldTime);
  s.EntryStyle = d.ReadInt(field::Layer22ParamsMore::EntryStyle);
  s.EntryFlags = d.ReadInt(field::Layer22ParamsMore::EntryFlags);
  s.ExitStyle = d.ReadInt(field::Layer22ParamsLast::ExitStyle);
  s.ExitFlags = d.ReadInt(field::Layer22ParamsLast::ExitFlags);
  s.CellSize = d.ReadInt(field::Layer22ParamsLast::CellSize);

  const int32_t sheet = NewObjectNumber(c.helpers, p);
  {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(slot::Layer22Charset));
    if (!bytes.Empty()) (void)CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), bytes.bytes, kSpritePlain);
  }
  s.Cell = FontCellSize(p, sheet);
  // Codes 32 to 91 are cut, the range that the layout looks up as b - 32.
  for (int32_t k = 0; k < 60; ++k) {
    const char ch = static_cast<char>(32 + k);
    const int32_t q = GrabGlyph(c.helpers, p, sheet, std::string_view(&ch, 1));
    MakeQuad(p, q, q, 0);
    s.Glyphs[static_cast<size_t>(k)] = q;
  }
  FreeSprite(p, static_cast<uint32_t>(sheet));
  // Replaced only after the glyphs are cut: the sheet's own cell size has served its purpose, and
  // this one sets the spacing and size of the letters.
  if (s.CellSize > 0) s.Cell = s.CellSize;

  const float cell = static_cast<float>(s.Cell);
  const float half = cell / 2.0f;
  // The pen marks the middle of a cell, not its corner: with X0 = 100 and a cell of 32 the first
  // letter is at 116 and the second at 148.
  float pen_x = s.X0 + half, pen_y = s.Y0 + half;
  float line_width = 0.0f, widest = 0.0f;
  int32_t line_counter = 0, group = 0, count = 0;
  s.GroupFirst.fill(-1);
  s.GroupLast.fill(-1);
  s.AlphaStep = 5;
  s.GrowStep = cell / 20.0f;  // in floats: 16 / 20 must not be 0
  // The walk stops at the slot's end, at the letter limit and once the
  // group table is full.
  const std::span<const uint8_t> text = d.SlotBytes(slot::Layer22Text);
  for (size_t at = 0; at < text.size(); ++at) {
    const uint8_t b = text[at];
    // A code from 92 to 127 ends the text, except as the first byte, where it counts as a blank.
    if (at > 0 && b >= 92 && b <= 127) break;
    if (b >= 33 && b <= 91) {
      LetterElement& e = s.Elements[static_cast<size_t>(count)];
      e.Quad = s.Glyphs[static_cast<size_t>(b - 32)];
      e.X = e.HomeX = e.TargetX = pen_x;
      e.Y = e.HomeY = e.TargetY = pen_y;
      if (s.GroupFirst[static_cast<size_t>(group)] == -1) s.GroupFirst[static_cast<size_t>(group)] = count;
      line_width += cell;
      pen_x += cell;
      ++count;
    } else if (b == 32 || (b >= 92 && b <= 127)) {
      line_width += cell;
      pen_x += cell;
    } else if (b == 0) {
      // A zero byte ends a line. With two lines per group the first one moves the pen down; the
      // second closes the group and sends the pen back to the top, so the groups share one block
      // on the screen.
      pen_y += cell;
      pen_x = s.X0 + half;
      widest = std::max(widest, line_width);
      if (line_counter == s.LinesPerGroup - 1) {
        s.GroupLast[static_cast<size_t>(group)] = count - 1;
        pen_y = s.Y0 + half;
        ++group;
        line_counter = 0;
      } else {
        ++line_counter;
      }
      line_width = 0.0f;
    } else {
      pen_x += cell;  // a blank: advances the pen only
    }
    // Tested after each byte, so the next one still finds room in both tables.
    if (count >= kMaxFlyingLetters || group >= kMaxLetterGroups) break;
  }
  s.LastElement = count - 1;
  // A group cut off in its first line (by the letter limit or the slot's
  // end) still holds letters and is shown.
  if (group < kMaxLetterGroups && (line_counter != 0 || s.GroupFirst[static_cast<size_t>(group)] != -1)) {
    s.GroupLast[static_cast<size_t>(group)] = s.LastElement;
    s.GroupCount = group + 1;
  } else {
    s.GroupCount = group;
  }

  // With Y0 = 100, three lines and a cell of 32, Bottom is 196 and CentreY 163, or 147 when the
  // letters grow. With X0 = 50 and a widest line of five cells, Right is 210 and CentreX 129.
  s.Bottom = Round(s.Y0 + static_cast<float>(s.LinesPerGroup) * cell);
  s.Right = Round(widest + s.X0);
  s.CentreY = Round(s.Y0 + (static_cast<float>(s.Bottom) - s.Y0 + cell) / 2.0f - 1.0f);
  s.CentreX = Round(s.X0 + (static_cast<float>(s.Right) - s.X0) / 2.0f - 1.0f);
  if (s.EntryFlags & kGrow) s.CentreY = Round(static_cast<float>(s.CentreY) - cell * 0.5f);
  if (s.EntryFlags & kQuad) MakeQuadSprites(c, s);
  s.Prepared = 1;
}

namespace {

// What an entry style's start step works with: the group's block and the row
// tracking that the styles share over the group.
struct GroupStart {
  Platform& p;
  FlyingText& s;
  int32_t first;  // the group's first element
  float cell, lines_height, right, bottom, cx, cy;
  float previous_y = -1.0f;
  // The delay or row number built up so far. It starts at 0 for each group because
  // StartLetterGroup makes a new GroupStart.
  int32_t counter = 0;
};

// True for the first letter of a row (a letter whose y differs from the
// letter before).
bool StartsRow(GroupStart& g, const LetterElement& e) {
  // Must be called before the style changes Y. Exact comparison works because the letters of a row
  // took their y from the same pen position.
  if (e.Y == g.previous_y) return false;
  g.previous_y = e.Y;
  return true;
}

// Clears the bit in the layer's own flags, so the motion part of the arriving frames is skipped
// until the next group start sets it again.
void StaysInPlace(GroupStart& g) { g.s.EntryFlags &= ~kMoves; }

// The in-place styles wait before they appear; without a fade in the wait
// is spent before growing instead.
void AppearAfter(GroupStart& g, LetterElement& e, int32_t delay) {
  StaysInPlace(g);
  e.AppearDelay = delay;
  // Alpha is already set when a style runs, and any value but 0 means that no fade was asked for.
  // With neither fade nor growth no delay is counted and the letters show at once.
  if (e.Alpha != 0) e.GrowDelay = delay;
}

// Position and speed come first because TowardHome reads them. A cell of 32 at 0.3125 gives 10
// pixels a frame.
void FromCentre(GroupStart& g, LetterElement& e, float speed) {
  e.X = g.cx;
  e.Y = g.cy;
  e.Speed = g.cell * speed;
  TowardHome(e);
}

// The caller moves X first, since the direction is taken from it. The letter then waits 8 frames
// out of sight.
void AcrossAfterWait(GroupStart& g, LetterElement& e, float speed) {
  e.Speed = g.cell * speed;
  Horizontal(e);
  e.MoveDelay = 8;
}

void UpOrDownAfterWait(GroupStart& g, LetterElement& e) {
  e.Speed = g.cell * 0.166667f;
  Vertical(e);
  e.MoveDelay = 8;
}

float AboveTheBlock(const GroupStart& g, const LetterElement& e) { return g.s.Y0 - (g.lines_height - e.Y); }

void AppearInPlace(GroupStart& g, LetterElement&, int32_t) { StaysInPlace(g); }

// Each axis is shifted by at least one cell, to a side chosen by chance, so no letter starts at
// its home. A cell of 42 gives a speed of 2 pixels a frame.
void FlyInFromScattered(GroupStart& g, LetterElement& e, int32_t) {
  float dx = g.cell + static_cast<float>(RandomInt(g.p, 48));
  if (RandomInt(g.p, 1) == 1) dx = -dx;
  float dy = g.cell + static_cast<float>(RandomInt(g.p, 48));
  if (RandomInt(g.p, 1) == 1) dy = -dy;
  e.X += dx;
  e.Y += dy;
  e.Speed = g.cell * 0.047619f;
  TowardHome(e);
}

void AppearAtRandomTimes(GroupStart& g, LetterElement& e, int32_t) { AppearAfter(g, e, RandomInt(g.p, 160)); }

// The letters come five frames apart, with delays of 1, 6, 11 and so on.
void AppearOneByOne(GroupStart& g, LetterElement& e, int32_t i) { AppearAfter(g, e, (i - g.first) * 5 + 1); }

// Letters of one row share a delay: 4 for the first row, 8 for the second.
void AppearRowByRow(GroupStart& g, LetterElement& e, int32_t) {
  if (StartsRow(g, e)) g.counter += 4;
  AppearAfter(g, e, g.counter);
}

// The letters start from the same point four frames apart, with delays of 1, 5, 9 and so on.
void BurstFromCentreInTurn(GroupStart& g, LetterElement& e, int32_t i) {
  FromCentre(g, e, 0.3125f);
  e.MoveDelay = (i - g.first) * 4 + 1;
}

void BurstFromCentreAtRandomTimes(GroupStart& g, LetterElement& e, int32_t) {
  FromCentre(g, e, 0.188679f);
  e.MoveDelay = RandomInt(g.p, 56) * 4 + 1;
}

void BurstFromCentre(GroupStart& g, LetterElement& e, int32_t) { FromCentre(g, e, 0.125f); }

// Each letter keeps its column and leaves the centre line two frames after the one before it.
void SpreadFromCentreLine(GroupStart& g, LetterElement& e, int32_t) {
  e.Y = g.cy - g.cell * 0.5f;
  e.Speed = g.cell * 0.181818f;
  Vertical(e);
  g.counter += 2;
  e.MoveDelay = g.counter;
}

// Each letter keeps its row; the first row waits 8 frames, the second 16.
void SpreadFromCentreColumn(GroupStart& g, LetterElement& e, int32_t) {
  e.X = g.cx;
  e.Speed = g.cell * 0.181818f;
  Horizontal(e);
  if (StartsRow(g, e)) g.counter += 8;
  e.MoveDelay = g.counter;
}

// The whole group is shifted by the same distance at the same speed, so its lines come in with
// their letters in order.
void SlideInFromLeft(GroupStart& g, LetterElement& e, int32_t) {
  e.X -= g.right;
  AcrossAfterWait(g, e, 0.25f);
}

void SlideInFromRight(GroupStart& g, LetterElement& e, int32_t) {
  e.X += g.right;
  AcrossAfterWait(g, e, 0.25f);
}

void DropFromAbove(GroupStart& g, LetterElement& e, int32_t) {
  e.Y = AboveTheBlock(g, e);
  UpOrDownAfterWait(g, e);
}

// Shifted down by the height of the block, the letters start below Bottom and stay hidden by the
// area test until they rise into it.
void RiseFromBelow(GroupStart& g, LetterElement& e, int32_t) {
  e.Y += g.lines_height;
  UpOrDownAfterWait(g, e);
}

// Rows in turn from the right and from the left.
void SlideInRowsFromEitherSide(GroupStart& g, LetterElement& e, int32_t) {
  // The first row makes the counter 1, which is odd, and comes from the right; the second comes
  // from the left.
  if (StartsRow(g, e)) g.counter += 1;
  e.X += (g.counter & 1) ? g.right : -g.right;
  AcrossAfterWait(g, e, 0.25f);
}

// Odd columns from above, even ones from below.
void ColumnsFromAboveAndBelow(GroupStart& g, LetterElement& e, int32_t) {
  const FlyingText& s = g.s;
  // The column is worked out from the home position, counted from 0: home 180 with X0 = 100 and a
  // cell of 32 is column 2.
  const int32_t column = Round((e.HomeX - (s.X0 + g.cell / 2.0f)) / g.cell);
  if (column & 1) {
    e.Y = AboveTheBlock(g, e);
  } else {
    e.Y = g.bottom + e.Y - 2.0f * s.Y0;
  }
  UpOrDownAfterWait(g, e);
}

// One coordinate is moved and the other stays at home, so the letter flies in along a straight row
// or column.
void FlyInFromAnyEdge(GroupStart& g, LetterElement& e, int32_t) {
  switch (RandomInt(g.p, 3)) {
    case 0: e.X = g.s.X0 - g.cell; break;
    case 1: e.X = g.right; break;
    case 2: e.Y = g.s.Y0 - e.Y; break;
    default: e.Y = g.bottom + g.cell; break;
  }
  e.Speed = g.cell * 0.188679f;
  TowardHome(e);
  e.MoveDelay = RandomInt(g.p, 56) * 4 + 1;
}

// The entry styles by number: where each letter starts, how it moves home
// and how long it waits.
using EntryStyleStep = void (*)(GroupStart&, LetterElement&, int32_t element);
// The position in the table is the style number, so a new step goes at the end and
// kRandomEntryStyle moves with it.
constexpr EntryStyleStep kEntryStyles[] = {
    AppearInPlace,                 // 0
    FlyInFromScattered,            // 1
    AppearAtRandomTimes,           // 2
    AppearOneByOne,                // 3
    AppearRowByRow,                // 4
    BurstFromCentreInTurn,         // 5
    BurstFromCentreAtRandomTimes,  // 6
    BurstFromCentre,               // 7
    SpreadFromCentreLine,          // 8
    SpreadFromCentreColumn,        // 9
    SlideInFromLeft,               // 10
    SlideInFromRight,              // 11
    DropFromAbove,                 // 12
    RiseFromBelow,                 // 13
    SlideInRowsFromEitherSide,     // 14
    ColumnsFromAboveAndBelow,      // 15
    FlyInFromAnyEdge,              // 16
};
static_assert(std::size(kEntryStyles) == kRandomEntryStyle, "a step for every style below the random one");

}  // namespace

// Puts each letter of the current group into its starting state: first home, then wherever the
// entry style moves it. The random choice is recognised by the description's value, because
// s.EntryStyle holds the style last drawn.
void StartLetterGroup(LayerContext& c, FlyingText& s) {
  if (s.Prepared == 0) return;
  Platform& p = c.platform;
  if (c.demo.ReadInt(field::Layer22ParamsMore::EntryStyle) == kRandomEntryStyle) {
    // Drawn again until it differs from the style in use, so a random style does not come twice in
    // a row.
    int32_t style = RandomInt(p, 16);
    while (style == s.EntryStyle) style = RandomInt(p, 16);
    s.EntryStyle = style;
  }
  const Range r = GroupRange(s, s.CurrentGroup);
  if (!InGroup(s, s.CurrentGroup)) return;
  s.Fade = 0;
  const float cell = static_cast<float>(s.Cell);
  GroupStart g{p,
               s,
               r.first,
               cell,
               static_cast<float>(s.LinesPerGroup) * cell,
               static_cast<float>(s.Right),
               static_cast<float>(s.Bottom),
               static_cast<float>(s.CentreX),
               static_cast<float>(s.CentreY)};
  // An unknown style leaves its letters in place.
  const bool known = s.EntryStyle >= 0 && s.EntryStyle < kRandomEntryStyle;
  // The letters must be taken from first to last: the row test and the growing delays of the
  // styles build on the letter before.
  for (int32_t i = r.first; i <= r.last; ++i) {
    LetterElement& e = s.Elements[static_cast<size_t>(i)];
    PutBackHome(e);
    e.Speed = 0.0f;
    // The flag, Alpha and Size are set before the style runs, because in-place styles clear the
    // flag again and AppearAfter reads Alpha.
    s.EntryFlags |= kMoves;
    e.Alpha = (s.EntryFlags & kFade) ? 0 : 255;
    e.Size = (s.EntryFlags & kGrow) ? 0.0f : cell;
    if (known) kEntryStyles[static_cast<size_t>(s.EntryStyle)](g, e, i);
    // A letter that starts at its home stays there and arrives once its
    // delay has passed: the motion rules would give it a step of (0, speed)
    // and carry it away from its home for good.
    if (e.X == e.TargetX && e.Y == e.TargetY) e.Vx = e.Vy = 0.0f;
  }
  s.HoldStart = Milliseconds(p);
}

void DrawFlyingText(LayerContext& c, FlyingText& s) {
  if (s.Prepared == 0) return;
  if (s.Phase == 0) {
    ArrivingFrame(c, s);
  } else {
    ShowingFrame(c, s);
  }
}

// Composes the text sprite. The letters are drawn on a cleared back buffer and grabbed; the
// background is painted on the sprite and the grab laid over it with white as its key. The
// background thus shows through white letter pixels, while the black around them covers it and is
// itself the key of the text sprite.
void PreRenderFlyingText(LayerContext& c, FlyingText& s) {
  if (s.Prepared == 0 || s.PreRenderRequested == 0 || s.TextSprite == 0) return;
  Platform& p = c.platform;
  SelectTarget(p, kBackBuffer);
  ClearTarget(p, 0);
  DrawFlyingText(c, s);
  const int32_t w = s.AreaWidth, h = s.AreaHeight;
  const auto grab = static_cast<uint32_t>(s.GrabSprite);
  (void)GrabSprite(p, grab, Round(static_cast<float>(s.XOffset) + s.X0), Round(static_cast<float>(s.YOffset) + s.Y0),
                   w, h, kSpritePlain);
  SetSpriteKey(p, grab, 255, 255, 255);
  // Two copies, one area height apart, cover the area while the offset lies between -h and 0. Past
  // either end it jumps to the other, so a rate of either sign scrolls on: with h = 96, an offset
  // below -96 becomes 0.
  s.BackgroundOffset += s.BackgroundRate;
  if (s.BackgroundOffset < -static_cast<float>(h)) {
    s.BackgroundOffset = 0.0f;
  } else if (s.BackgroundOffset > 0.0f) {
    s.BackgroundOffset = -static_cast<float>(h);
  }
  SelectTarget(p, s.TextSprite);
  const auto background = static_cast<uint32_t>(s.BackgroundSprite);
  DrawSprite(p, background, 0, Round(s.BackgroundOffset));
  DrawSprite(p, background, 0, Round(s.BackgroundOffset + static_cast<float>(h)));
  DrawSpriteKeyed(p, grab, 0, 0);
  // The back buffer is selected again, so drawing that follows does not land on the text sprite.
  SelectTarget(p, kBackBuffer);
  // Only while a group arrives: from 0 in steps of 15 the quad is opaque after 17 frames.
  // ShowingFrame lowers the same value when the group leaves.
  if (s.Phase == 0 && s.Fade < 255) s.Fade = std::min(s.Fade + 15, 255);
}

void RenderFlyingText(LayerContext& c, FlyingText& s) {
  if (s.Prepared == 0) return;
  if (s.EntryFlags & kQuad) {
    // The first render asks for the pre-render step, which does nothing before that; the quad
    // shows what that step last composed.
    s.PreRenderRequested = 1;
    if (s.TextSprite == 0) return;
    DrawQuad(c.platform, static_cast<uint32_t>(s.TextSprite),
             static_cast<float>(Round(static_cast<float>(s.XOffset) + s.X0)),
             static_cast<float>(Round(static_cast<float>(s.YOffset) + s.Y0)), std::clamp(s.Fade, 0, 255));
  } else {
    DrawFlyingText(c, s);
  }
}

void RestartLetterGroup(LayerContext& c, FlyingText& s, int32_t n) {
  if (s.Prepared == 0) return;
  // The range is read before CurrentGroup changes, so the letters hidden and sent home are those
  // of the group being left.
  const Range r = GroupRange(s, s.CurrentGroup);
  for (int32_t i = r.first; i <= r.last; ++i) {
    LetterElement& e = s.Elements[static_cast<size_t>(i)];
    e.Visible = 0;
    PutBackHome(e);
  }
  s.CurrentGroup = n >= 0 && n < s.GroupCount ? n : 0;
  s.Phase = 1;
  // The hold counts as over whatever the clock reads (a hold start of 0
  // would keep a group for the hold time while the show's clock is young).
  s.HoldStart = int64_t{Milliseconds(c.platform)} - s.HoldTime;
  s.Fade = 0;
}

// Starts the text over with its first group. The text sprite is cleared because it still holds the
// last picture, which the next render would show before a new one is composed.
void RestartFlyingText(LayerContext& c, FlyingText& s) {
  if (s.Prepared == 0) return;
  s.PreRenderRequested = 0;
  s.CurrentGroup = 0;
  s.Phase = 0;
  if (s.TextSprite != 0 && SpriteExists(c.platform, static_cast<uint32_t>(s.TextSprite))) {
    SelectTarget(c.platform, s.TextSprite);
    ClearTarget(c.platform, 0);
    SelectTarget(c.platform, kBackBuffer);
  }
  StartLetterGroup(c, s);
}

namespace {

using Call = const ScriptTargetCall&;
FlyingText& Flying(Call t) { return TargetState<FlyingText>(t); }
int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }

// The style in use and the one the layer reads when a group starts.
void SetEntryStyle(Call t, int32_t style) {
  // Numbers above the random style are ignored. Others go to the description as well, since
  // StartLetterGroup looks there to see whether to draw a style.
  if (style > kRandomEntryStyle) return;
  t.c.demo.WriteInt(field::Layer22ParamsMore::EntryStyle, style);
  Flying(t).EntryStyle = style;
}

// After every command: a new zoom resizes the text quad around its centre.
void ApplyZoom(Call t) {
  FlyingText& s = Flying(t);
  // The quad is resized only when the zoom differs from the one last applied. Zoom is in percent:
  // 50 makes an area of 320 x 96 into a quad of 160 x 48.
  if (s.Zoom == s.ZoomApplied) return;
  s.ZoomApplied = s.Zoom;
  if (s.TextSprite == 0) return;
  const float scale = 0.01f * s.Zoom;
  SetQuadRotation(t.c.platform, s.TextSprite, static_cast<float>(Round(static_cast<float>(s.AreaWidth) * scale)),
                  static_cast<float>(Round(static_cast<float>(s.AreaHeight) * scale)), 0.0f);
}

// Runs the command first, so that ApplyZoom sees the zoom it has just set.
template <void (*F)(Call)>
void ThenZoom(Call t) {
  F(t);
  ApplyZoom(t);
}

// A random-style command with a value up to kRandomEntryStyle selects the random style; a larger
// value is passed on and refused. The speed command sets the hold in units of 25 ms, so 40 holds a
// group for one second.
constexpr ScriptPropertyRow kFlyingTextProperties[] = {
    {op::Style, ThenZoom<[](Call t) { SetEntryStyle(t, t.a); }>},
    {op::RandomStyle, ThenZoom<[](Call t) { SetEntryStyle(t, t.a <= kRandomEntryStyle ? kRandomEntryStyle : t.a); }>},
    {op::SetX, ThenZoom<[](Call t) { Flying(t).XOffset = t.a; }>},
    {op::SetY, ThenZoom<[](Call t) { Flying(t).YOffset = t.a; }>},
    {op::SetZoom, ThenZoom<[](Call t) { Flying(t).Zoom = static_cast<float>(t.a); }>},
    {op::SetSpeed, ThenZoom<[](Call t) { Flying(t).HoldTime = SaturateToInt32(int64_t{t.a} * 25); }>},
    {op::SetRate, ThenZoom<[](Call t) { Flying(t).BackgroundRate = static_cast<float>(t.a); }>},
    {op::AddX, ThenZoom<[](Call t) { Flying(t).XOffset = Added(Flying(t).XOffset, t.a); }>},
    {op::AddY, ThenZoom<[](Call t) { Flying(t).YOffset = Added(Flying(t).YOffset, t.a); }>},
    {op::AddZoom, ThenZoom<[](Call t) { Flying(t).Zoom += static_cast<float>(t.a); }>},
    {op::AddRate, ThenZoom<[](Call t) { Flying(t).BackgroundRate += static_cast<float>(t.a); }>},
};

constexpr ScriptReadoutRow kFlyingTextReadouts[] = {
    {ScriptReadout::Zoom, [](Call t) -> double { return Flying(t).Zoom; }},
};

// Restarts letter group `item`; a group the text does not have is group 0.
ScriptItemOutcome RestartGroupItem(Call t) {
  FlyingText& s = Flying(t);
  // The corrected number is stored in the call itself, not only used for the restart.
  if (t.item < 0 || t.item >= s.GroupCount) t.item = 0;
  RestartLetterGroup(t.c, s, t.item);
  return ScriptItemOutcome::Continue;
}

}  // namespace

const ScriptTarget kFlyingTextTarget{0, kFlyingTextProperties, kFlyingTextReadouts, RestartGroupItem};

}  // namespace kalv
