/*
 * Shows a text of several pages read from a slot, in one of two ways. PrepareTextPager parses the
 * slot into a table of lines with a visible flag each. Up to Variant 5 DrawTextPager draws
 * straight from that table, typing the lines out for Variant 1, and turns the pages by a
 * countdown. Above 5 PrepareTextObjects, which needs the finished table, renders each non-empty
 * line into a sprite of its own, and DrawTextObjects moves one group of lines at a time through
 * phases held as bits in Flags.
 */
#include "effects/text_pager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/fonts.h"

namespace kalv {
namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kTextEnd = 1;

size_t Entry(const TextPager& s, int32_t page, int32_t line) {
  return static_cast<size_t>(page) * static_cast<size_t>(s.LastLine + 1) + static_cast<size_t>(line);
}

// Prepared alone is not enough, because it is set even when the page shape is empty and no table
// was made.
bool HasTable(const TextPager& s) { return s.Prepared != 0 && s.LastLine >= 0 && s.LastPage >= 0; }

void SetPageFlags(TextPager& s, uint8_t value) {
  // PageCount is the index of the last page shown, not a number of pages, hence the inclusive
  // loop.
  const int32_t pages = std::min(s.PageCount, s.LastPage);
  for (int32_t p = 0; p <= pages; ++p) {
    for (int32_t l = 0; l <= s.LastLine; ++l) s.Visible[Entry(s, p, l)] = value;
  }
}

int32_t LineLength(const TextPager& s, int32_t page, int32_t line) {
  return static_cast<int32_t>(PagerLine(s, page, line).size());
}

}  // namespace

const std::string& PagerLine(const TextPager& s, int32_t page, int32_t line) {
  // Out-of-range requests get a lasting empty string, so the returned reference is valid either
  // way; one into the table holds until the next PrepareTextPager.
  static const std::string kEmpty;
  if (!HasTable(s) || page < 0 || page > s.LastPage || line < 0 || line > s.LastLine) return kEmpty;
  return s.Lines[Entry(s, page, line)];
}

void PrepareTextPager(LayerContext& c, TextPager& s) {
  namespace f = field::Layer13Params;
  const DemoDescription& d = c.demo;
  s = TextPager{};
  s.X = d.ReadInt(f::X);
  s.Y = d.ReadInt(f::Y);
  s.Variant = d.ReadInt(f::Variant);
  s.Alignment = d.ReadInt(f::Alignment);
  s.LastLine = std::min(d.ReadInt(f::LastLine), kMaxPagerLinesPerPage - 1);
  s.PageTime = d.ReadInt(f::PageTime);
  s.CharacterSet = d.ReadInt(f::CharacterSet);
  s.LastPage = d.ReadInt(f::LastPage);
  c.charsets.Layer13Choice = s.CharacterSet;
  s.Prepared = 1;
  if (s.LastLine < 0 || s.LastPage < 0) return;  // nothing to read into
  // Limits the table as a whole: if the maximum were 1000 entries, 10 lines a page would allow
  // page indexes up to 99. The return above has ruled out a divisor of 0.
  s.LastPage = std::min(s.LastPage, kMaxPagerEntries / (s.LastLine + 1) - 1);
  const size_t entries = Entry(s, s.LastPage + 1, 0);
  s.Lines.assign(entries, std::string());
  s.Visible.assign(entries, 0);

  const std::span<const uint8_t> text = d.SlotBytes(slot::Layer13Text);
  size_t at = 0;
  int32_t complete = 0;
  bool ended = false;
  for (int32_t p = 0; p <= s.LastPage && !ended; ++p) {
    for (int32_t l = 0; l <= s.LastLine && !ended; ++l) {
      std::string line;
      for (;;) {
        if (at >= text.size()) {  // the slot's end ends the text
          ended = true;
          break;
        }
        const uint8_t b = text[at++];
        if (b == kTextEnd) {
          ended = true;
          break;
        }
        if (b == kCarriageReturn) {
          // This may step past the end of the slot; the test at the top of the loop uses >= and so
          // still catches it.
          ++at;  // the byte after the CR goes with it
          break;
        }
        if (b >= 32) line.push_back(static_cast<char>(b));
      }
      // A line is cut at its first '@'. INTRO@2 shows INTRO and sets TuneKeys; INTRO@ is cut as
      // well but sets nothing, as no character follows.
      const size_t split = line.find('@');
      if (split != std::string::npos) {
        if (split + 1 < line.size()) s.TuneKeys = true;
        line.resize(split);
      }
      s.Lines[Entry(s, p, l)] = line;
      // Variant 1 starts with its lines hidden, since typing reveals them one by one.
      if (!ended && s.Variant != 1) s.Visible[Entry(s, p, l)] = 1;
    }
    // A page counts only if the text had not ended by its last line. With 2 full pages and part of
    // a third, complete is 2 and PageCount becomes 1, so pages 0 and 1 take turns; a text shorter
    // than one page still shows page 0.
    if (!ended) ++complete;
  }
  s.PageCount = std::max(complete - 1, 0);
  s.TypingLength = LineLength(s, 0, 0);
  if (s.TuneKeys) {
    // The shell's key handling answers this by switching tune selection by
    // function key on.
    const ShowRequest tune_keys{'T', 13, 1};
    char note[64];
    if (c.show.act != nullptr) c.show.act(c.show.owner, c, tune_keys, note, sizeof note);
  }
}

void DrawTextPager(LayerContext& c, TextPager& s) {
  if (!HasTable(s) || s.CharacterSet < 0 || s.CharacterSet > 2) return;
  const int32_t cell = 8 << s.CharacterSet;
  EffectsLibrary& lib = c.fxlib;
  Platform& p = c.platform;
  const int32_t page = std::clamp(s.CurrentPage, 0, s.LastPage);
  for (int32_t l = 0; l <= s.LastLine; ++l) {
    if (s.Visible[Entry(s, page, l)] != 0) {
      DrawFontText(lib, p, cell, 0, s.X, SaturateToInt32(int64_t{s.Y} + int64_t{l} * cell), s.Lines[Entry(s, page, l)],
                   s.Alignment);
    }
  }
  if (s.Variant == 1 && s.Countdown < 1) {
    // The line being typed is always taken from the page shown now, and
    // never more of it than it has.
    const std::string& typing = PagerLine(s, page, s.TypingLine);
    s.TypingLength = static_cast<int32_t>(typing.size());
    const int32_t shown = std::clamp(s.TypedCount, 0, s.TypingLength);
    DrawFontText(lib, p, cell, 0, s.X, SaturateToInt32(int64_t{s.Y} + int64_t{s.TypingLine} * cell),
                 std::string_view(typing).substr(0, shown),
                 s.Alignment);
    // With the line HEY and a count of 1, the frames show H, HE and HEY; the count then reaches 4,
    // the line is flagged visible and the next one begins at 1. An empty line is passed in a
    // single frame.
    s.TypedCount += 1;
    if (s.TypedCount > s.TypingLength) {
      if (!typing.empty() && s.TypingLine >= 0 && s.TypingLine <= s.LastLine) {
        s.Visible[Entry(s, page, s.TypingLine)] = 1;
      }
      s.TypedCount = 1;
      s.TypingLine += 1;
      // After the last line the typing position goes back to the top and the countdown starts;
      // typing rests while it runs, so the finished page stands for the page time.
      if (s.TypingLine > s.LastLine) {
        s.TypingLine = 0;
        s.TypedCount = 0;
        s.Countdown = s.PageTime;
      }
      s.TypingLength = LineLength(s, page, s.TypingLine);
    }
  }
  // Variant 0 starts the countdown at once. A page time of 50 is set and lowered in the same
  // frame, so the page is drawn 50 times before the next one. A page time of 0 leaves the
  // countdown at 0 and the page never turns.
  if (s.Variant == 0 && s.Countdown < 1) s.Countdown = s.PageTime;
  if (s.Countdown != 0) {
    s.Countdown -= 1;
    if (s.Countdown < 1) {
      // Clears the flags of all pages, so a typed page begins blank again when its turn comes
      // back.
      if (s.Variant != 0) std::fill(s.Visible.begin(), s.Visible.end(), uint8_t{0});
      s.CurrentPage += 1;
      if (s.CurrentPage > s.PageCount) s.CurrentPage = 0;
    }
  }
}

// Goes back to the first page but keeps the table and the position. Lines are hidden again only
// for the typing variant.
void ResetTextPager(LayerContext&, TextPager& s) {
  s.CurrentPage = 0;
  s.TypingLine = 0;
  s.Countdown = 0;
  s.TypedCount = 0;
  if (HasTable(s)) SetPageFlags(s, s.Variant != 1 ? 1 : 0);
}

// The text objects.
namespace {

using namespace text_phase;

int32_t Round(float v) {
  // The negated test also catches NaN, for which it gives 0; values too large for 32 bits end at a
  // limit, since converting them would be undefined.
  if (!(std::fabs(v) < 2.0e9f)) return v < 0 ? INT32_MIN : (v > 0 ? INT32_MAX : 0);
  return static_cast<int32_t>(std::nearbyint(v));
}

// Alpha steps come from the description unchecked: sums saturate.
int32_t Add(int32_t a, int64_t b) { return SaturateToInt32(int64_t{a} + b); }

void Resize(Platform& p, const TextObject& o) { SetQuadRotation(p, o.Sprite, o.Wf, o.Hf, 0.0f); }

// DrawTextObjects reads GroupStart anew for every line, so after this call the same frame goes on
// with the next group. The remaining lines of the old group keep the flags they have until Restart
// sets them again.
void NextGroup(TextObjects& s) { s.GroupStart += s.GroupSize; }

// Hands the object over from one phase to the next.
void HandOver(TextObject& o, int32_t from, int32_t to) { o.Flags = (o.Flags & ~from) | to; }

float RightLimit(const TextObjects& s) { return static_cast<float>(s.RightLimit); }
float Bottom(const TextObjects& s) { return static_cast<float>(s.Bottom); }
float Left(const TextObjects& s) { return static_cast<float>(s.X0); }
float Top(const TextObjects& s) { return static_cast<float>(s.Y0); }
float Cell(const TextObjects& s) { return static_cast<float>(s.Cell); }
float Middle(const TextObjects& s) { return Top(s) + (Bottom(s) - Top(s)) * 0.5f; }

// The extra motions: to and fro between the left edge and the right limit,
// up and down between the top and the bottom, and a pulsating size.
void MoveRight(LayerContext&, TextObjects& s, TextObject& o) {
  o.Xf += s.Speed;
  // The overshoot is not trimmed; MoveLeft comes later in the table, so it takes its first step in
  // this same frame.
  if (o.Xf + o.Wf > RightLimit(s)) HandOver(o, kRight, kLeft);
}

void MoveLeft(LayerContext&, TextObjects& s, TextObject& o) {
  o.Xf -= s.Speed;
  if (o.Xf < Left(s)) HandOver(o, kLeft, kRight);
}

void MoveUp(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf -= s.Speed;
  if (o.Yf < Top(s)) HandOver(o, kUp, kDown);
}

void MoveDown(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf += s.Speed;
  if (o.Yf + static_cast<float>(o.Height) > Bottom(s)) HandOver(o, kDown, kUp);
}

void Grow(LayerContext& c, TextObjects& s, TextObject& o) {
  const float width = static_cast<float>(o.Width);
  o.Wf += s.Speed;
  // Height changes at 1/12.5 of the width's pace: a speed of 2.5 adds 2.5 to the width and 0.2 to
  // the height. With Shrink the size swings between half and full.
  o.Hf = std::min(o.Hf + s.Speed / 12.5f, Cell(s));
  Resize(c.platform, o);
  if (o.Wf >= width) {
    o.Wf = width;
    HandOver(o, kGrow, kShrink);
  }
}

void Shrink(LayerContext& c, TextObjects& s, TextObject& o) {
  const float width = static_cast<float>(o.Width);
  o.Wf -= s.Speed;
  o.Hf = std::max(o.Hf - s.Speed / 12.5f, Cell(s) * 0.5f);
  Resize(c.platform, o);
  if (o.Wf <= width * 0.5f) {
    o.Wf = width * 0.5f;
    HandOver(o, kShrink, kGrow);
  }
}

// Entering phases hold their group for the page time once in; leaving
// phases hand over to the next group when none of the group is shown any
// more (the rolling ones run on as one column and never hand over).
void FadeIn(LayerContext&, TextObjects& s, TextObject& o) {
  o.Alpha = Add(o.Alpha, s.AlphaStep);
  // Hold counts only frames in which the sum passed 255. Fading lines start from staggered
  // negative alphas, so each one is held and leaves on its own count.
  if (o.Alpha > 255) {
    o.Alpha = 255;
    o.Hold += 1;
  }
  if (o.Hold > s.PageTime) {
    o.Hold = 0;
    HandOver(o, kFade, kFadeOut);
  }
}

void FadeOut(LayerContext&, TextObjects& s, TextObject& o) {
  o.Alpha = std::max(Add(o.Alpha, -int64_t{s.AlphaStep}), 0);
  // Busy was worked out at the end of the previous frame, so 0 means the whole group was invisible
  // then. Testing only this line's alpha would switch groups while others were still fading.
  if (s.Busy == 0) {
    HandOver(o, kFadeOut, kFade);
    NextGroup(s);
  }
}

void SlideInFromLeft(LayerContext&, TextObjects& s, TextObject& o) {
  const float right = RightLimit(s);
  o.Alpha = std::min(Add(o.Alpha, int64_t{s.AlphaStep} + 3), 255);
  if (o.Xf + o.Wf < right) {
    o.Xf = std::min(o.Xf + 8.0f, right - o.Wf);
  } else {
    o.Hold += 1;
    o.Alpha = 255;
    o.Xf = right - o.Wf;
  }
  if (o.Hold > s.PageTime) {
    o.Hold = 0;
    HandOver(o, kSlideLeft, kSlideLeftOut);
  }
}

void SlideOutToLeft(LayerContext&, TextObjects& s, TextObject& o) {
  o.Alpha = Add(o.Alpha, -int64_t{s.AlphaStep});
  // The line moves only while it can be seen; it then waits for the rest of the group before it is
  // parked to the left again.
  if (o.Alpha > 0) o.Xf -= 3.0f;
  if (o.Alpha <= 0 && s.Busy == 0) {
    o.Xf = -2.0f * static_cast<float>(s.WidestLine);
    HandOver(o, kSlideLeftOut, kSlideLeft);
    NextGroup(s);
  }
}

void SlideInFromRight(LayerContext&, TextObjects& s, TextObject& o) {
  const float x0 = Left(s);
  o.Alpha = std::min(Add(o.Alpha, int64_t{s.AlphaStep} + 3), 255);
  if (o.Xf > x0) {
    o.Xf = std::max(o.Xf - 6.0f, x0);
  } else {
    o.Hold += 1;
    o.Xf = x0;
  }
  if (o.Hold > s.PageTime) {
    o.Hold = 0;
    HandOver(o, kSlideRight, kSlideRightOut);
  }
}

void SlideOutToRight(LayerContext& c, TextObjects& s, TextObject& o) {
  o.Xf += 2.0f;
  o.Alpha = Add(o.Alpha, -int64_t{s.AlphaStep});
  if (s.Busy == 0) {
    o.Alpha = 0;
    o.Xf = static_cast<float>(c.settings.ScreenWidth);
    HandOver(o, kSlideRightOut, kSlideRight);
    NextGroup(s);
  }
}

void RiseIn(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf -= s.Speed;
  // Lines waiting below stay at alpha 0, and so undrawn, until they have risen wholly above the
  // bottom limit.
  if (o.Yf <= Bottom(s) - Cell(s)) o.Alpha = Add(o.Alpha, s.AlphaStep);
  if (o.Alpha > 255) {
    o.Alpha = 255;
    if (o.Yf < Middle(s) - Cell(s)) {
      // RiseOut runs later in the same frame and moves the line up again; giving the step back
      // keeps the pace at one step a frame.
      o.Yf += s.Speed;
      HandOver(o, kRise, kRiseOut);
    }
  }
}

void RiseOut(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf -= s.Speed;
  o.Alpha = Add(o.Alpha, -int64_t{s.AlphaStep});
  if (o.Alpha < 0) {
    o.Alpha = 0;
    // Parks the line a whole column below the bottom limit, so it follows the others round: with
    // Bottom 400 and 12 lines of 16 pixels, at 592.
    o.Yf = Bottom(s) + static_cast<float>(s.Total) * Cell(s);
    HandOver(o, kRiseOut, kRise);
  }
}

void DropIn(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf += s.Speed;
  if (o.Yf >= Top(s)) o.Alpha = Add(o.Alpha, s.AlphaStep);
  if (o.Alpha > 255) {
    o.Alpha = 255;
    if (o.Yf > Middle(s)) {
      // Given back because DropOut adds the same step again in this frame.
      o.Yf -= s.Speed;
      HandOver(o, kDrop, kDropOut);
    }
  }
}

void DropOut(LayerContext&, TextObjects& s, TextObject& o) {
  o.Yf += s.Speed;
  o.Alpha = Add(o.Alpha, -int64_t{s.AlphaStep});
  if (o.Alpha <= 0) {
    o.Alpha = 0;
    o.Yf = Top(s) - static_cast<float>(s.Total) * Cell(s);
    HandOver(o, kDropOut, kDrop);
  }
}

void ZoomIn(LayerContext& c, TextObjects& s, TextObject& o) {
  const float width = static_cast<float>(o.Width);
  o.Alpha = 255;
  o.Wf = std::min(o.Wf + 2.0f, width);
  o.Hf = std::min(o.Hf + 0.2f, static_cast<float>(o.Height));
  Resize(c.platform, o);
  if (o.Wf >= width) {
    o.Hold += 1;
    if (o.Hold > s.PageTime) {
      o.Hold = 0;
      HandOver(o, kZoom, kZoomOut);
    }
  }
}

void ZoomOut(LayerContext& c, TextObjects& s, TextObject& o) {
  // Grows beyond its full size while fading at twice the alpha step, then returns to size 0 for
  // its next turn.
  o.Wf += 2.0f;
  o.Hf += 0.2f;
  o.Alpha = Add(o.Alpha, -2 * int64_t{s.AlphaStep});
  Resize(c.platform, o);
  if (s.Busy == 0) {
    o.Wf = 0.0f;
    o.Hf = 0.0f;
    o.Hold = 0;
    HandOver(o, kZoomOut, kZoom);
    NextGroup(s);
  }
}

struct TextPhase {
  int32_t flag;
  void (*step)(LayerContext&, TextObjects&, TextObject&);
};

// Every frame each phase whose flag is set runs, in this order, on the flags
// as they stand after the one before: a phase that hands over starts its
// successor in the same frame when the successor comes later here.
constexpr TextPhase kTextPhases[] = {
    {kRight, MoveRight},
    {kLeft, MoveLeft},
    {kUp, MoveUp},
    {kDown, MoveDown},
    {kGrow, Grow},
    {kShrink, Shrink},
    {kFade, FadeIn},
    {kFadeOut, FadeOut},
    {kSlideLeft, SlideInFromLeft},
    {kSlideLeftOut, SlideOutToLeft},
    {kSlideRight, SlideInFromRight},
    {kSlideRightOut, SlideOutToRight},
    {kRise, RiseIn},
    {kRiseOut, RiseOut},
    {kDrop, DropIn},
    {kDropOut, DropOut},
    {kZoom, ZoomIn},
    {kZoomOut, ZoomOut},
};

void RunPhases(LayerContext& c, TextObjects& s, TextObject& o) {
  for (const TextPhase& phase : kTextPhases) {
    if (o.Flags & phase.flag) phase.step(c, s, o);
  }
}

void Restart(TextObjects& s) {
  s.GroupStart = 0;
  s.Busy = 0;
  // The start values were recorded after the random sizes were drawn, so pulsating lines get the
  // same first sizes again, rounded to whole pixels.
  for (int32_t k = 0; k <= s.Total && k < static_cast<int32_t>(s.Objects.size()); ++k) {
    TextObject& o = s.Objects[static_cast<size_t>(k)];
    o.Flags = s.ModeFlags;
    o.Xf = static_cast<float>(o.StartX);
    o.Width = o.StartWidth;
    o.Height = o.StartHeight;
    o.Wf = static_cast<float>(o.StartW);
    o.Hf = static_cast<float>(o.StartH);
    o.Alpha = o.StartAlpha;
  }
}

}  // namespace

void PrepareTextObjects(LayerContext& c, TextObjects& s, const TextPager& pager) {
  Platform& p = c.platform;
  s = TextObjects{};
  // The objects are made from the pager's table: without one (layer 13's
  // first step did not run, or the page shape is empty) there are none.
  if (pager.Prepared == 0 || pager.LastLine < 0 || pager.LastPage < 0) return;
  if (pager.CharacterSet < 0 || pager.CharacterSet > 2) return;  // nothing to draw with
  namespace f = field::Layer13ObjectParams;
  const DemoDescription& d = c.demo;
  const int32_t lines = pager.LastLine + 1;
  s.Total = (pager.PageCount + 1) * lines;
  // Only the first Total entries are marked Used; drawing passes over the rest.
  s.Objects.assign(static_cast<size_t>(2 * s.Total + 1), TextObject{});
  s.GroupSize = lines;
  s.PageTime = pager.PageTime;
  s.X0 = pager.X;
  s.Y0 = pager.Y;
  s.Speed = d.ReadFloat(f::Speed);
  s.AlphaStep = d.ReadInt(f::AlphaStep);
  s.ModeFlags = d.ReadInt(f::ModeFlags);
  s.Bottom = d.ReadInt(f::Bottom);
  s.Cell = 8 << pager.CharacterSet;
  // Zero stands for the screen height less the border. A bottom not below the top is read as a
  // height: with Y0 100 and Bottom 80 the limit becomes 180.
  if (s.Bottom == 0) {
    s.Bottom = c.settings.ScreenHeight - c.settings.BorderHeight;
  } else if (s.Bottom <= s.Y0) {
    s.Bottom = SaturateToInt32(int64_t{s.Bottom} + s.Y0);
  }
  for (int32_t pg = 0; pg <= pager.PageCount; ++pg) {
    for (int32_t l = 0; l < lines; ++l) {
      TextObject& o = s.Objects[static_cast<size_t>(pg * lines + l)];
      o.Text = PagerLine(pager, pg, l);
      // The added space widens the line by one cell, so HELLO in 16-pixel cells is 96 wide; an
      // empty line stays empty and later gets no sprite.
      if (!o.Text.empty()) o.Text.push_back(' ');
      o.Used = 1;
    }
  }
  const int32_t cell = s.Cell;
  const float fcell = static_cast<float>(cell);
  int32_t row = 0, stagger = 0;
  for (TextObject& o : s.Objects) {
    if (o.Used == 0) continue;
    o.Flags = s.ModeFlags;
    o.Width = static_cast<int32_t>(o.Text.size()) * cell;
    o.Wf = static_cast<float>(o.Width);
    o.Height = cell;
    o.Hf = fcell;
    o.Xf = static_cast<float>(s.X0);
    o.Yf = static_cast<float>(int64_t{s.Y0} + int64_t{row} * cell);
    // Final only once this loop is over, which is why the start x is set again in the second loop.
    s.WidestLine = std::max(s.WidestLine, o.Width);
    // A line is not drawn below zero, so a lower start means a later entry. In a group of 10 the
    // lines begin at -255, -280, -305 and so on; at an alpha step of 5 each comes in 5 frames
    // after the one before.
    if (o.Flags & kFade) o.Alpha = -255 - (255 / s.GroupSize) * stagger;
    if (o.Flags & kSlideLeft) {
      // MoveRight would also change the x that the slide steers, so its flag is taken out.
      o.Flags &= ~kRight;
      o.Alpha = 0;
      o.Xf = -2.0f * static_cast<float>(s.WidestLine);
    }
    if (o.Flags & kSlideRight) {
      o.Flags &= ~kRight;
      o.Alpha = 0;
      o.Xf = static_cast<float>(c.settings.ScreenWidth);
    }
    if (o.Flags & kRise) {
      o.Alpha = 0;
      o.Yf = static_cast<float>(int64_t{s.Bottom} + int64_t{row} * cell);
      // The whole text becomes one group, and since this happens on the first line, the wrap below
      // uses Total from the start.
      s.GroupSize = s.Total;
    }
    if (o.Flags & kDrop) {
      o.Alpha = 0;
      // Rows are stacked upwards from the top, so the first line enters first and the others
      // follow a cell apart.
      o.Yf = static_cast<float>(int64_t{s.Y0} - int64_t{row} * cell);
      s.GroupSize = s.Total;
    }
    if (o.Flags & kGrow) {
      o.Wf = static_cast<float>(RandomInt(p, o.Width));
      // A random 0 would make the height infinite; the pulsating clamps it
      // to the cell on its first frame anyway, so it starts there.
      const int32_t r = RandomInt(p, cell);
      o.Hf = r == 0 ? fcell : static_cast<float>(o.Height) / static_cast<float>(r);
    }
    if (o.Flags & kZoom) {
      o.Wf = 0.0f;
      o.Hf = 0.0f;
    }
    // Both counters wrap at the group size as it stands: the rolling modes
    // make the whole text one group, so its rows run on across pages.
    row = (row + 1) % s.GroupSize;
    if (s.ModeFlags & kFade) stagger = (stagger + 1) % s.GroupSize;
  }
  s.RightLimit = SaturateToInt32(int64_t{s.WidestLine} + s.X0 + cell);
  for (TextObject& o : s.Objects) {
    if (o.Used == 0) continue;
    o.Sprite = NewObjectNumber(c.helpers, p);
    const uint32_t n = static_cast<uint32_t>(o.Sprite);
    if (o.Width > 0 && CreateSprite(p, n, o.Width, o.Height, kSpriteTexture)) {
      SetSpriteKey(p, n, 0, 0, 0);  // the text's black background is transparent
      (void)CreateQuad(p, n, n);
      SetQuadCorners(p, o.Sprite, o.Width, o.Height, 0);
      SelectTarget(p, o.Sprite);
      ClearTarget(p, 0);
      DrawFontText(c.fxlib, p, cell, 0, 0, 0, o.Text, 0);
      SelectTarget(p, kBackBuffer);
    }
    const float widest = static_cast<float>(s.WidestLine);
    if (s.ModeFlags & kFade) {
      // Centres each line within the widest: with X0 40, widest 320 and width 96 it starts at 40 +
      // 160 - 48 = 152.
      o.Xf = static_cast<float>(s.X0) + widest * 0.5f - o.Wf * 0.5f;
    } else if (s.ModeFlags & kSlideLeft) {
      o.Xf = -widest;
    } else if (s.ModeFlags & kSlideRight) {
      o.Xf = static_cast<float>(c.settings.ScreenWidth) + widest - o.Wf;
    } else {
      o.Xf = static_cast<float>(s.X0);
    }
    o.StartX = Round(o.Xf);
    o.StartY = Round(o.Yf);
    o.StartWidth = o.Width;
    o.StartHeight = o.Height;
    o.StartW = Round(o.Wf);
    o.StartH = Round(o.Hf);
    o.StartAlpha = o.Alpha;
  }
  s.Prepared = 1;
}

void DrawTextObjects(LayerContext& c, TextObjects& s) {
  if (s.Prepared == 0 || s.Total <= 0 || s.GroupSize <= 0) return;
  Platform& p = c.platform;
  for (int32_t n = 0; n < s.GroupSize; ++n) {
    // Tested inside the loop because a phase may have moved GroupStart beyond the last line in
    // this very frame.
    if (s.GroupStart >= s.Total) {
      Restart(s);
      return;  // the frame the text starts over draws nothing
    }
    const int32_t k = s.GroupStart + n;
    if (k < 0 || k >= static_cast<int32_t>(s.Objects.size())) continue;
    TextObject& o = s.Objects[static_cast<size_t>(k)];
    if (o.Used == 0) continue;
    RunPhases(c, s, o);
    if (o.Alpha > 0 && o.Width > 0) {
      DrawQuad(p, static_cast<uint32_t>(o.Sprite), static_cast<float>(Round(o.Xf)), static_cast<float>(Round(o.Yf)),
               std::min(o.Alpha, 255));
    }
  }
  // Looks at the group that is current after the loop; the leaving phases read the result in the
  // next frame.
  s.Busy = 0;
  for (int32_t k = s.GroupStart; k < s.GroupStart + s.GroupSize; ++k) {
    if (k >= 0 && k < static_cast<int32_t>(s.Objects.size()) && s.Objects[static_cast<size_t>(k)].Alpha > 0) {
      s.Busy = 1;
    }
  }
}

// Nothing is restored here: a start at Total makes the next DrawTextObjects call Restart and draw
// nothing in that frame.
void ResetTextObjects(LayerContext&, TextObjects& s) { s.GroupStart = s.Total; }

void PrepareTextLayerPager(LayerContext& c, TextLayer& s) { PrepareTextPager(c, s.pager); }

void PrepareTextLayerObjects(LayerContext& c, TextLayer& s) {
  // The same limit stands in DrawTextLayer and EndTextLayer; the three must agree, or objects
  // would be drawn that were never made.
  if (s.pager.Variant > 5) PrepareTextObjects(c, s.objects, s.pager);
}

void DrawTextLayer(LayerContext& c, TextLayer& s) {
  if (s.pager.Variant > 5) {
    DrawTextObjects(c, s.objects);
  } else {
    DrawTextPager(c, s.pager);
  }
}

// Resets when the layer ends, so the next showing can begin with the first page without a new
// preparation.
bool EndTextLayer(LayerContext& c, TextLayer& s) {
  if (s.pager.Variant > 5) {
    ResetTextObjects(c, s.objects);
  } else {
    ResetTextPager(c, s.pager);
  }
  return false;
}

namespace {

using Call = const ScriptTargetCall&;
TextPager& Pager(Call t) { return TargetState<TextLayer>(t).pager; }

// These rows change the pager's position, which DrawTextPager reads every frame; the objects took
// their own copy in PrepareTextObjects and do not follow.
constexpr ScriptPropertyRow kTextLayerProperties[] = {
    {op::SetX, [](Call t) { Pager(t).X = t.a; }},
    {op::SetY, [](Call t) { Pager(t).Y = t.a; }},
    {op::AddX, [](Call t) { Pager(t).X = SaturateToInt32(int64_t{Pager(t).X} + t.a); }},
    {op::AddY, [](Call t) { Pager(t).Y = SaturateToInt32(int64_t{Pager(t).Y} + t.a); }},
};

constexpr ScriptReadoutRow kTextLayerReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Pager(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Pager(t).Y; }},
};

}  // namespace

const ScriptTarget kTextLayerTarget{0, kTextLayerProperties, kTextLayerReadouts, nullptr};

}  // namespace kalv
