/*
 * Sends the letters of a text along a path of points, each letter with its own position, step and
 * target index. Preparing reads the path, cuts one glyph per letter from a character set, queues
 * the letters beyond the right edge and appends an end point to the path. Each draw first steps
 * the fader, then tests every letter for arrival, aims it at its next point if it has arrived,
 * moves it and draws it. The path tables are shared by all letters and are partly rewritten while
 * drawing. The timeline functions touch the fader alone, so the letters keep their places through
 * a restart.
 */
#include "effects/path_letters.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "effects/common/glyphs.h"

namespace kalv {
namespace {

// A path coordinate: rounded to the nearest (ties to even) and held in 16
// bits, as the tables keep them.
int16_t Point(float v) {
  // NaN passes through std::clamp unchanged, so it is caught before the conversion.
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::nearbyint(std::clamp(v, -32768.0f, 32767.0f)));
}

// Reads a signed value with the low byte first: the bytes FE FF give -2. The caller has to make
// sure that at + 1 is still inside the span.
int16_t Int16At(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

// The step towards the target: the unit direction scaled to the speed,
// (0, speed) for a zero distance.
void Aim(PathLetter& l, float speed) {
  // The x difference is passed first, so the angle counts from the y axis and sine belongs to x,
  // cosine to y. A distance of (3, 4) at speed 10 gives the step (6, 8).
  const float theta = Atan2F(static_cast<float>(l.Tx) - l.Fx, static_cast<float>(l.Ty) - l.Fy);
  l.Sx = SinF(theta) * speed;
  l.Sy = CosF(theta) * speed;
}

}  // namespace

void PreparePathLetters(LayerContext& c, PathLetters& s) {
  namespace f = field::Layer21Params;
  const DemoDescription& d = c.demo;
  Platform& p = c.platform;
  s = PathLetters{};
  s.EndMode = d.ReadInt(f::EndMode);
  if (s.EndMode < 0 || s.EndMode > 2) s.EndMode = 0;  // unknown end modes behave as 0
  s.Speed = d.ReadInt(f::Speed);
  s.LetterSize = d.ReadInt(f::LetterSize);
  const int32_t choice = d.ReadInt(f::CharacterSet);
  s.LoopPoint = d.ReadInt(f::LoopPoint);
  const float xoff = static_cast<float>(d.ReadInt(f::XOffset));
  const float yoff = static_cast<float>(d.ReadInt(f::YOffset));
  const float size = static_cast<float>(s.LetterSize);
  const float half = size * 0.5f;
  s.fader = Fader{5, 0, 255};
  s.Prepared = 1;

  // The path: N as a 16-bit integer at byte 4, then N + 1 points, bounded
  // by the table and by the bytes there are.
  int32_t n_points = -1;
  {
    const LoadedResource path = LoadResource(c.helpers, d.SlotBytes(slot::Layer21Data));
    const std::span<const uint8_t> b = path.bytes;
    if (b.size() >= 6) {
      // Index of the last point that is completely there: 18 bytes leave 12 after the header,
      // three points, so 2. With 6 bytes it is -1 and the loop below does not run.
      const int32_t room = static_cast<int32_t>((b.size() - 6) / 4) - 1;
      n_points = std::min({static_cast<int32_t>(Int16At(b, 4)), kMaxPathPointIndex, room});
      for (int32_t k = 0; k <= n_points; ++k) {
        const size_t at = 6 + static_cast<size_t>(k) * 4;
        s.Px[static_cast<size_t>(k)] = Point(static_cast<float>(Int16At(b, at)) + xoff - half);
        s.Py[static_cast<size_t>(k)] = Point(static_cast<float>(Int16At(b, at + 2)) + yoff - half);
      }
    }
  }
  s.N = n_points;
  // Returning here leaves N below 2, which is what the draw function tests; Prepared is already 1
  // by then.
  if (s.N < 1) return;  // a path needs two points; nothing is drawn
  if (s.LoopPoint >= s.N || s.LoopPoint < 0) s.LoopPoint = 1;

  const int32_t sheet = NewObjectNumber(c.helpers, p);
  const SlotInfo* set = CharacterSetSlot(choice);
  if (set != nullptr) {
    const LoadedResource bytes = LoadResource(c.helpers, d.SlotBytes(*set));
    if (!bytes.Empty()) (void)CreateSpriteFromImageBytes(p, static_cast<uint32_t>(sheet), bytes.bytes, kSpritePlain);
  }
  const std::span<const uint8_t> slot_text = d.SlotBytes(slot::Layer21Text);
  const size_t length = std::find(slot_text.begin(), slot_text.end(), uint8_t{0}) - slot_text.begin();
  // Index of the last letter, so an empty text gives -1, no letters and no passes through the
  // loop.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(length, kMaxPathLetters)) - 1;
  const float sw = static_cast<float>(c.settings.ScreenWidth);
  s.Letters.resize(static_cast<size_t>(n + 1));
  for (int32_t i = 0; i <= n; ++i) {
    PathLetter& l = s.Letters[static_cast<size_t>(i)];
    const char ch = static_cast<char>(slot_text[static_cast<size_t>(i)]);
    l.Quad = GrabGlyph(c.helpers, p, sheet, std::string_view(&ch, 1));
    MakeQuad(p, l.Quad, l.Quad, 0);
    SetQuadRotation(p, l.Quad, size, size, 0.0f);
    // The letters queue one letter size apart: on a screen 800 wide with size 32 they start at
    // 832, 864, 896 and so on.
    l.Fx = sw + static_cast<float>(i + 1) * size;
    l.Fy = static_cast<float>(s.Py[0]);
    l.Tx = Point(sw);
    l.Ty = s.Py[1];
    l.Segment = 1;
    Aim(l, static_cast<float>(s.Speed));
  }
  // From here on N is the index of the appended end point. It was at most 255 before, so 256 still
  // fits the table of 257.
  s.N += 1;
  const size_t end = static_cast<size_t>(s.N);
  switch (s.EndMode) {
    case 1:
      s.Px[end] = Point(sw - size);
      s.Py[end] = s.Py[0];
      break;
    case 2:
      s.Px[end] = Point(-size);
      s.Py[end] = s.Py[end - 1];
      break;
    default:
      s.Px[end] = Point(-static_cast<float>(n) * size);
      s.Py[end] = s.Py[end - 1];
  }
  FreeSprite(p, static_cast<uint32_t>(sheet));
}

void DrawPathLetters(LayerContext& c, PathLetters& s) {
  if (s.Prepared == 0 || s.N < 2) return;
  const int32_t level = StepFader(s.fader);
  if (level <= 0) return;
  Platform& p = c.platform;
  const float speed = static_cast<float>(s.Speed);
  const float sw = static_cast<float>(c.settings.ScreenWidth);
  const float size = static_cast<float>(s.LetterSize);
  for (PathLetter& l : s.Letters) {
    const float tx = static_cast<float>(l.Tx), ty = static_cast<float>(l.Ty);
    // A step seldom lands exactly on a point, so being closer than one step on both axes counts as
    // arrival. At speed 4, a target x of 100 accepts positions between 96 and 104, limits
    // excluded.
    const bool arrived = tx - speed < l.Fx && l.Fx < tx + speed && ty - speed < l.Fy && l.Fy < ty + speed;
    if (arrived) {
      l.Segment += 1;
      // In modes 0 and 2, index N still heads for the end point and the restart comes one arrival
      // later. It has to happen before the table is read below, since N + 1 can lie outside it.
      if (l.Segment >= s.N) {
        if (s.EndMode == 1) {
          l.Segment = s.LoopPoint;
        } else if (l.Segment > s.N && s.EndMode == 0) {
          l.Segment = 1;
          // This changes the shared table: a letter that aims at point 1 from now on gets the new
          // x.
          s.Px[1] = Point(sw + size + speed);
          l.Fx = static_cast<float>(s.Px[0]);
          l.Fy = static_cast<float>(s.Py[0]);
        } else if (l.Segment > s.N && s.EndMode == 2) {
          l.Segment = 1;
          l.Fx = sw + size;
          l.Fy = static_cast<float>(s.Py[0]);
          s.Px[0] = s.Px[2];
        }
      }
      l.Tx = s.Px[static_cast<size_t>(l.Segment)];
      l.Ty = s.Py[static_cast<size_t>(l.Segment)];
      // Aimed from where the letter really is, not from the point it reached, so small misses do
      // not add up along the path.
      Aim(l, speed);
    }
    l.Fx += l.Sx;
    l.Fy += l.Sy;
    // Also false for NaN and infinity, which must not reach the drawing call.
    if (std::fabs(l.Fx) < 1.0e9f && std::fabs(l.Fy) < 1.0e9f) {
      DrawQuad(p, static_cast<uint32_t>(l.Quad), std::nearbyint(l.Fx), std::nearbyint(l.Fy), level);
    }
  }
}

bool EndPathLetters(LayerContext&, PathLetters& s) { return FadeOutAtEnd(s.fader); }

void RestartPathLetters(LayerContext&, PathLetters& s) { FadeInAtRestart(s.fader); }

int32_t SwitchPathLetters(LayerContext&, PathLetters& s, int32_t, int32_t direction) {
  return FadeAtSwitch(s.fader, direction);
}

}  // namespace kalv
