/*
 * Keeps each scrolling text as a record in one of two tables and draws it through the record's own
 * strip sprite. The text is stored first, then CreateScroller measures it and makes the strip;
 * speed and wave settings come after that, since creation puts the speed back to 1 and the mode
 * back to flat. Each DrawScroller call paints the strip at the current offset, moves the offset
 * for the next frame and then copies the strip to the back buffer.
 */
#include "fxlib/scroller.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/exact_maths.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"
#include "fxlib/fonts.h"

namespace kalv {

std::vector<ScrollerRecord>* ScrollerTableOf(EffectsLibrary& lib, int32_t t) {
  if (t == 16) return &lib.ScrollerTable16;
  if (t == 32) return &lib.ScrollerTable32;
  return nullptr;
}

// The pointer leads straight into the table's storage, so it holds only until that table is
// resized. A record found also means t is 16 or 32, so callers may divide by it.
ScrollerRecord* FindScroller(EffectsLibrary& lib, int32_t t, int32_t object) {
  std::vector<ScrollerRecord>* table = ScrollerTableOf(lib, t);
  if (table == nullptr || object < 0 || static_cast<size_t>(object) >= table->size()) return nullptr;
  return &(*table)[static_cast<size_t>(object)];
}

void SetLibraryText(EffectsLibrary& lib, int32_t number, std::string_view text) {
  if (number < 0 || static_cast<size_t>(number) >= lib.LibraryTexts.size()) return;
  std::string& entry = lib.LibraryTexts[static_cast<size_t>(number)];
  entry.assign(text);
  // The space counts as a character: "ABC" is stored as four, and CreateScroller then takes 4 as
  // the length.
  entry += ' ';
}

void CreateScroller(EffectsLibrary& lib, SharedHelpers& h, Platform& p, int32_t t, int32_t object,
                    int32_t text_number, int32_t font_number, int32_t y, int32_t x, int32_t width) {
  ScrollerRecord* s = FindScroller(lib, t, object);
  if (s == nullptr) return;
  s->TextNumber = text_number;
  s->FontNumber = font_number;
  s->X = x;
  s->Y = y;
  // Width 320 with 16-pixel cells gives a strip of 352. The sum is done in 64 bits, so a huge
  // width stops at the int32 limit instead of overflowing.
  s->StripWidth = SaturateToInt32(int64_t{width} + 2 * int64_t{t});
  s->ScrollSpeed = 1;
  s->Position = 1;
  const bool text_known = text_number >= 0 && static_cast<size_t>(text_number) < lib.LibraryTexts.size();
  // The length is a snapshot: a text changed later is drawn in its new form but still wraps at the
  // old length until CreateScroller runs again.
  s->Length = text_known ? SaturateToInt32(static_cast<int64_t>(lib.LibraryTexts[static_cast<size_t>(text_number)].size())) : 0;
  s->Offset = width;
  s->Mode = 0;
  if (s->StripSprite != 0 && SpriteExists(p, static_cast<uint32_t>(s->StripSprite))) {
    FreeSprite(p, static_cast<uint32_t>(s->StripSprite));
  }
  s->StripSprite = NewObjectNumber(h, p);
  // A failed creation leaves 0, which DrawScroller takes as nothing to draw.
  if (!CreateSprite(p, static_cast<uint32_t>(s->StripSprite), s->StripWidth, t, kSpritePlain)) s->StripSprite = 0;
}

void SetScrollerWave(EffectsLibrary& lib, int32_t t, int32_t object, int32_t slice_width, float phase_step,
                     int32_t amplitude, float phase_drift) {
  ScrollerRecord* s = FindScroller(lib, t, object);
  if (s == nullptr) return;
  s->PhaseStep = phase_step;
  s->Phase = 0.0f;
  s->Amplitude = amplitude;
  s->Mode = 1;
  s->SliceWidth = slice_width;
  s->PhaseDrift = phase_drift;
  if (phase_step == 0.0f || amplitude == 0) s->Mode = 0;
}

void SetScrollerSpeed(EffectsLibrary& lib, int32_t t, int32_t object, int32_t speed) {
  ScrollerRecord* s = FindScroller(lib, t, object);
  if (s == nullptr) return;
  // Widening comes before the absolute value because -2147483648 has no positive int32 twin; it
  // ends as 2147483647.
  s->ScrollSpeed = SaturateToInt32(std::llabs(int64_t{speed}));
}

namespace {

// The characters position ... position + count - 1 (1-based) of the text,
// fewer at its end.
std::string_view Window(const std::string& text, int32_t position, int64_t count) {
  // The result is a view into the text, not a copy, so it is good only while the library entry
  // stays unchanged.
  if (position < 1 || count <= 0) return {};
  const size_t first = static_cast<size_t>(position) - 1;
  if (first >= text.size()) return {};
  return std::string_view(text).substr(first, static_cast<size_t>(std::min<int64_t>(count, int64_t(text.size() - first))));
}

void DrawSineSlices(ScrollerRecord& s, Platform& p, int32_t c) {
  const auto strip = static_cast<uint32_t>(s.StripSprite);
  // A slice width below 1 steps one column at a time; a negative width
  // would never reach the strip's end, so the step is at least 1 as well.
  const int64_t step = std::max<int64_t>(1, s.SliceWidth < 1 ? int64_t{s.SliceWidth} + 1 : s.SliceWidth);
  // With a strip of 352, cells of 16 and slices of 8, the last start is 336 and the loop runs 43
  // times.
  const int64_t last = int64_t{s.StripWidth} - c;
  int64_t n = 0;
  for (int64_t sx = 0; sx <= last; sx += step) {
    const float dy = SinF(s.Phase * kScrollerPi / 360.0f) * static_cast<float>(s.Amplitude);
    // The slice shown at sx is read one slice further right in the strip. A slice width of 0 or
    // less draws nothing, yet the phase still moves on.
    const int64_t source_x = sx + s.SliceWidth;
    if (s.SliceWidth > 0 && source_x < s.StripWidth) {
      SetSpriteSource(p, strip, static_cast<int>(source_x), 0, s.SliceWidth, c);
      DrawSpriteKeyed(p, strip, SaturateToInt32(int64_t{s.X} + sx), SaturateToInt32(int64_t{s.Y} + RoundToInt32(dy)));
    }
    s.Phase += s.PhaseStep;
    ++n;
  }
  // Takes back the phase gained across the strip except for the drift. With 43 slices, step 10 and
  // drift 2, the phase rose by 430 and drops by 410, so the next frame's wave starts 20 units
  // further on.
  s.Phase -= (static_cast<float>(n) - s.PhaseDrift) * s.PhaseStep;
}

}  // namespace

void DrawScroller(EffectsLibrary& lib, Platform& p, int32_t t, int32_t object) {
  ScrollerRecord* found = FindScroller(lib, t, object);
  if (found == nullptr || found->StripSprite == 0 || !SpriteExists(p, static_cast<uint32_t>(found->StripSprite))) return;
  ScrollerRecord& s = *found;
  const int32_t c = t;
  const auto strip = static_cast<uint32_t>(s.StripSprite);

  // 1-3: paint the window of the text into the strip.
  const int64_t count = (int64_t{s.StripWidth} - s.Offset) / c + 1;
  static const std::string kNoText;
  const bool text_known = s.TextNumber >= 0 && static_cast<size_t>(s.TextNumber) < lib.LibraryTexts.size();
  const std::string& text = text_known ? lib.LibraryTexts[static_cast<size_t>(s.TextNumber)] : kNoText;
  SelectTarget(p, s.StripSprite);
  // The count includes one cell more than fits whole, for the one cut by the right edge: a strip
  // of 352 at offset 320 asks for 32 / 16 + 1 = 3 characters, at offset 0 for 23.
  DrawFontStrip(lib, p, c, s.FontNumber, s.Offset, Window(text, s.Position, count));
  // The target must go back before the draws below, or the strip would be drawn onto itself.
  SelectTarget(p, kBackBuffer);

  // 4-5: one frame of scrolling; the position steps at most once a frame.
  s.Offset = SaturateToInt32(int64_t{s.Offset} - s.ScrollSpeed);
  // At cell size 16, offset -17 becomes -1, just where the second character stood, so dropping the
  // first one causes no jump.
  if (s.Offset < -c) {
    s.Position = SaturateToInt32(int64_t{s.Position} + 1);
    s.Offset += c;
  }
  // The text starts over with its first cell at the strip's right end, offset 336 in a strip of
  // 352.
  if (s.Position > s.Length) {
    s.Position = 1;
    s.Offset = s.StripWidth - c;
  }

  // 6-7: the strip onto the back buffer.
  if (s.Mode == 1) {
    DrawSineSlices(s, p, c);
  } else {
    // The source is set to the full strip again because an earlier wave frame may have left it on
    // a single slice.
    SetSpriteSource(p, strip, 0, 0, s.StripWidth, c);
    DrawSpriteKeyed(p, strip, s.X, s.Y);
  }
}

void FreeScroller(EffectsLibrary& lib, Platform& p, int32_t t, int32_t object) {
  ScrollerRecord* s = FindScroller(lib, t, object);
  if (s == nullptr) return;
  if (s->StripSprite != 0) FreeSprite(p, static_cast<uint32_t>(s->StripSprite));
  *s = ScrollerRecord{};
}

}  // namespace kalv
