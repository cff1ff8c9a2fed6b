#include "music/equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/sprite_helpers.h"
#include "layer/script_target.h"

namespace kalv {
namespace {

// Nearest integer, ties to even, kept well inside the 32-bit range.
int32_t Round(double v) {
  // NaN passes through clamp unchanged, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), -1e9, 1e9));
}

// Lowers the peak by the decay, then lets the level raise it at once; the
// value drawn is the level when it set the peak, else the peak.
double WithPeak(int32_t& peak, int32_t decay, double level) {
  // With peak 10 and decay 2, a level of 5 returns the fallen peak 8, while a level of 9.4 stores
  // 9 and returns 9.4. The level also stops the fall, so a peak does not sink further and further
  // below a silent band.
  peak -= decay;
  if (peak < Round(level)) {
    peak = Round(level);
    return level;
  }
  return peak;
}

int32_t NewNumber(LayerContext& c) { return NewObjectNumber(c.helpers, c.platform); }

// Fails only when the sprite itself cannot be made. The decoded image is temporary: it is
// stretched over the sprite and then freed.
bool MakeTextureSprite(LayerContext& c, Equalizer& q) {
  q.TextureSprite = NewNumber(c);
  if (!CreateSprite(c.platform, uint32_t(q.TextureSprite), q.W, q.H, kSpritePlain)) return false;
  LoadedResource image = LoadResource(c.helpers, c.demo.SlotBytes(slot::EqualizerTexture));
  const uint32_t n = uint32_t(NewNumber(c));
  // An empty or undecodable texture leaves the sprite blank.
  if (!c.demo.SlotEmpty(slot::EqualizerTexture) && !image.Empty() && DecodeImage(c.platform, n, image.bytes)) {
    if (StartDrawing(c.platform, DrawOutputKind::Sprite, uint32_t(q.TextureSprite))) {
      DrawImageStretched(c.platform, n, 0, 0, q.W, q.H);
      StopDrawing(c.platform);
    }
    FreeImage(c.platform, n);
  }
  return true;
}

}  // namespace

void PrepareEqualizer(LayerContext& c, Equalizer& q) {
  namespace f = field::EqualizerParams;
  if (!c.settings.EqualizerOn || q.Prepared) return;
  // Without a spectrum module the bars stand at rest (DrawEqualizer).
  (void)LoadSpectrumModule(q.Module, c.demo.SlotBytes(slot::SpectrumModule));
  q.Style = c.demo.ReadInt(f::Style);
  q.Colour = uint32_t(c.demo.ReadInt(f::Colour));
  q.Background = uint32_t(c.demo.ReadInt(f::Background));
  q.Alpha = c.demo.ReadInt(f::Alpha);
  q.Interval = c.demo.ReadInt(f::Interval);
  q.X = c.demo.ReadInt(f::X);
  q.Y = c.demo.ReadInt(f::Y);
  q.ScaleX = c.demo.ReadFloat(f::ScaleX);
  q.ScaleY = c.demo.ReadFloat(f::ScaleY);
  // The picture stays between 1 and 2048 pixels a side whatever the
  // scales (three pictures of 16 MB at most).
  q.W = std::clamp(Round(double(q.ScaleX) * 128), 1, 2048);
  q.H = std::clamp(Round(double(q.ScaleY) * 128), 1, 2048);
  q.Half = q.H / 2;
  q.Amp = q.ScaleY + float(c.demo.ReadInt(f::Amplitude));
  q.Counter = q.Interval;  // the first frame redraws
  q.Peaks.fill(0);
  q.BarSprite = NewNumber(c);
  if (!CreateSprite(c.platform, uint32_t(q.BarSprite), q.W, q.H, kSpriteTexture)) return;
  SetKeyColour(c.platform, q.BarSprite, uint32_t(c.settings.KeyColour));
  q.BarQuad = NewNumber(c);
  if (!CreateQuad(c.platform, uint32_t(q.BarQuad), uint32_t(q.BarSprite))) return;
  if (q.Style > 5) {
    q.Style -= 6;
    q.Textured = true;
    q.CompositeSprite = NewNumber(c);
    if (!CreateSprite(c.platform, uint32_t(q.CompositeSprite), q.W, q.H, kSpriteTexture)) return;
    q.CompositeQuad = NewNumber(c);
    if (!CreateQuad(c.platform, uint32_t(q.CompositeQuad), uint32_t(q.CompositeSprite))) return;
    SetSpriteKey(c.platform, uint32_t(q.BarSprite), int(q.Colour & 0xFF), int(q.Colour >> 8 & 0xFF),
                 int(q.Colour >> 16 & 0xFF));
    if (!MakeTextureSprite(c, q)) return;
  }
  q.Prepared = true;
}

void DrawEqualizerBars(LayerContext& c, Equalizer& q, const int16_t* values) {
  Platform& p = c.platform;
  if (!StartDrawing(p, DrawOutputKind::Sprite, uint32_t(q.BarSprite))) return;
  DrawBox(p, 0, 0, q.W, q.H, q.Background);
  const auto v = [&](int k) { return values ? double(values[k]) : 0.0; };
  const double sx = q.ScaleX, amp = q.Amp, h = q.H;
  switch (q.Style) {
    case 0: {
      double x = 0;
      const int32_t w = Round(sx * 2.5);
      for (int k = 0; k < kSpectrumBands; ++k) {
        // With a value of 2560 and Amp 4 the level is about 20, which gives a box 40 high around
        // the middle row.
        double l = v(k) * 0.001953 * amp;
        // A half height of 0.5 keeps a silent band visible as a box one pixel high.
        if (l < 1.0) l = 0.5;
        if (l > 128.0) l = 128.0;
        const double d = WithPeak(q.Peaks[size_t(k)], 2, l);
        DrawBox(p, Round(x), Round(q.Half - d), w, Round(2 * d), q.Colour);
        x += w;
      }
      break;
    }
    case 1: {
      double x = 0;
      // Rounded up in effect, so neighbouring bars leave no gap: at scale 1.4 the bars are 2 wide
      // and start at 0, 1, 3, 4.
      const int32_t w = Round(sx + 0.5);
      for (int k = 0; k < kSpectrumBands; ++k) {
        double l = v(k) * 0.003906 * amp;
        if (l >= h) l = h - 1;
        const double d = WithPeak(q.Peaks[size_t(k)], 2, l);
        // Only the top edge follows the level; the box is given the full picture height and so
        // reaches past the bottom.
        DrawBox(p, Round(x), Round(h - d), w, q.H, q.Colour);
        x += sx;
      }
      break;
    }
    case 2: {
      // Starting one step to the left puts the first band at x 0.
      double x = -sx;
      int32_t px = Round(-sx), py = 0;
      for (int k = 0; k < kSpectrumBands; ++k) {
        double l = q.Half + v(k) * 0.001953 * amp;
        if (l < 0) l = 0;
        if (l >= h) l = h - 1;
        const double d = WithPeak(q.Peaks[size_t(k)], 3, l);
        x += sx;
        const int32_t nx = Round(x), ny = Round(d);
        DrawLineTo(p, nx, ny, px, py, q.Colour);
        px = nx;
        py = ny;
      }
      break;
    }
    default: {  // 3, 4, 5: 4, 8 or 16 wide bars
      const int count = q.Style == 3 ? 4 : q.Style == 4 ? 8 : 16;
      // Each wide bar shows the first band of its group, not an average. With 256 bands, style 3
      // reads bands 0, 64, 128 and 192, and at scale 1 draws bars 31 wide, 32 apart.
      const int step = kSpectrumBands / count;
      const int32_t w = Round(sx * (step / 2 - 1));
      double x = 0;
      for (int k = 0; k < count; ++k) {
        double l = v(k * step) * 0.003906 * amp + 1.0;
        if (l > h) l = h - 1;
        const double d = WithPeak(q.Peaks[size_t(k)], 2, l);
        DrawBox(p, Round(x), Round(h - d), w, q.H, q.Colour);
        x += sx * (step / 2);
      }
      break;
    }
  }
  StopDrawing(p);
}

void DrawEqualizer(LayerContext& c, Equalizer& q) {
  if (!q.Prepared || !c.settings.EqualizerOn) return;
  Platform& p = c.platform;
  // Peaks fall once per redraw, not per frame, so a longer interval also slows their fall.
  if (++q.Counter > q.Interval) {
    q.Counter = 0;
    // Without a spectrum module the bars stand at rest: the export that
    // is not there is never called.
    q.LastReadout = SpectrumGetFft(q.Module, c.played_sound);
    DrawEqualizerBars(c, q, q.LastReadout);
  }
  if (!q.Textured) {
    DrawQuad(p, uint32_t(q.BarQuad), float(q.X), float(q.Y), q.Alpha);
    return;
  }
  // The caller's target is kept and restored, otherwise the final quad would be drawn into the
  // composite sprite.
  const int32_t target = p.target;
  SelectTarget(p, q.CompositeSprite);
  // The texture goes first, covering the previous composite, and the keyed bars go over it.
  DrawSprite(p, uint32_t(q.TextureSprite), 0, 0);
  DrawSpriteKeyed(p, uint32_t(q.BarSprite), 0, 0);
  SelectTarget(p, target);
  DrawQuad(p, uint32_t(q.CompositeQuad), float(q.X), float(q.Y), q.Alpha);
}

void ReleaseEqualizer(LayerContext& c, Equalizer& q) {
  if (!SpectrumModuleLoaded(q.Module)) return;
  UnloadSpectrumModule(q.Module);
  // Prepared stays set; clearing this setting is what stops DrawEqualizer.
  c.settings.EqualizerOn = 0;
}

bool EqualizerCode(LayerContext& c, Equalizer& q, const ShowRequest& r, char* note, int note_size) {
  if (!q.Prepared) {
    std::snprintf(note, size_t(note_size), "the equalizer is not prepared");
    return false;
  }
  int32_t a = r.argument;
  if (a > 5) {
    std::snprintf(note, size_t(note_size), "no equalizer style %d", a);
    return false;
  }
  if (a < 0) {
    // Another style than the current one; there always is one among six.
    do {
      a = RandomInt(c.platform, 5);
    } while (a == q.Style);
  }
  // Textured is left alone, so a textured equalizer keeps its texture in the new style.
  q.Style = a;
  std::snprintf(note, size_t(note_size), "equalizer style %d", a);
  return true;
}

// The script's target 15: command 19 sets the style to a, command 20 to a
// random style 0 .. a other than the current one; both only for a of 0-5.
// The equalizer has no readouts.
namespace {

Equalizer& TheEqualizer(const ScriptTargetCall& t) { return TargetState<Equalizer>(t); }

constexpr ScriptPropertyRow kEqualizerProperties[] = {
    {op::Style,
     [](const ScriptTargetCall& t) {
       // This does not test Prepared; a style set before PrepareEqualizer is replaced there by the
       // stored one.
       if (t.a >= 0 && t.a <= 5) TheEqualizer(t).Style = t.a;
     }},
    {op::RandomStyle,
     [](const ScriptTargetCall& t) {
       Equalizer& q = TheEqualizer(t);
       if (t.a >= 0 && t.a <= 5) q.Style = RandomOtherStyle(t.c.platform, 0, t.a, q.Style, -1);
     }},
};

}  // namespace

const ScriptTarget kEqualizerTarget{0, kEqualizerProperties, {}, nullptr};

}  // namespace kalv
