/*
 * Prepares up to eight one-line text scrollers, then moves and draws them frame by frame.
 * Preparing strips the control codes and paints the remaining characters into tile sprites once,
 * so a frame only has to place the tiles. Each frame moves a page, runs a code whose caret has
 * been reached, wraps the page round and draws it, directly or over a colour bar. X places the
 * display text and CodeCursor follows the raw text; they start and wrap with the same value, or
 * the codes would lose step with the picture.
 */
#include "effects/text/text_pages.h"

#include <algorithm>
#include <cmath>

#include "base/exact_maths.h"
#include "base/load_resource.h"
#include "base/object_numbers.h"
#include "base/value_helpers.h"
#include "effects/common/glyphs.h"
#include "fxlib/fonts.h"
#include "layer/layer_context.h"
#include "layer/script_target.h"
#include "shell/param_fields.h"

namespace kalv {
namespace {

namespace page = field::TextPageTexts::Page;

const SlotInfo& CharsetSlot(int32_t set) {
  if (set == 0) return slot::CharsetA;
  if (set == 1) return slot::CharsetB;
  return slot::CharsetC;
}

uint32_t PageOffset(int32_t i, uint32_t field) { return static_cast<uint32_t>(i) * slot::kTextPageSize + field; }

int32_t PageInt(const LayerContext& c, int32_t i, const ParamField& f) {
  return c.demo.ReadInt(f, static_cast<uint32_t>(i));
}

std::string PageText(const LayerContext& c, int32_t i) {
  const std::span<const uint8_t> all = c.demo.SlotBytes(slot::TextPageTexts);
  const size_t begin = PageOffset(i, kTextPageTextOffset);
  // The page's own end is a limit too, so a text without a terminating zero does not run on into
  // the next page.
  const size_t end = std::min(all.size(), static_cast<size_t>(i + 1) * slot::kTextPageSize);
  std::string text;
  // Upper-casing covers the codes as well, so "^s4" works like "^S4".
  for (size_t j = begin; j < end && all[j] != 0; ++j) text += static_cast<char>(UpperCaseCode(all[j]));
  return text;
}

void FreeNumber(Platform& p, int32_t& n) {
  if (n != 0) FreeSprite(p, static_cast<uint32_t>(n));
  n = 0;
}

// Decodes a slot (or part of one) into a new image; 0 when it is empty or
// does not decode.
uint32_t LoadImage(LayerContext& c, std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0)) return 0;
  const LoadedResource usable = LoadResource(c.helpers, bytes);
  if (usable.Empty()) return 0;
  const auto image = static_cast<uint32_t>(NewObjectNumber(c.helpers, c.platform));
  // The caller owns the returned image and frees it.
  return DecodeImage(c.platform, image, usable.bytes) ? image : 0;
}

// The text sprite as tiles of at most kTextTileWidth columns, each display
// character's cell drawn stretched to char width x char height at
// m x advance. Characters without a cell in the sheet draw nothing.
void BuildTextSprite(LayerContext& c, TextPage& page, uint32_t sheet, int32_t cell) {
  Platform& p = c.platform;
  // Multiplied in 64 bits so that the limit check sees the true area. A page that fails it has no
  // tiles, and DrawTextPages passes it over without moving it.
  const int64_t area = int64_t{page.SpriteWidth} * page.CharHeight;
  if (page.SpriteWidth <= 0 || page.CharHeight <= 0 || page.CharHeight > kMaxSurfaceSide ||
      area > kMaxTextSpritePixels) {
    return;
  }
  const int32_t columns = kFontSheetWidth / cell;
  const int32_t sheet_w = sheet != 0 ? ImageWidth(p, sheet) : 0;
  // The distance between cells follows the sheet's real width, cut to whole cells: with 10 columns
  // of 32 pixels, a sheet 650 wide gives 640 / 10 = 64.
  const int32_t pitch = (sheet_w - sheet_w % cell) / columns;
  for (int64_t tile_x = 0; tile_x < page.SpriteWidth; tile_x += kTextTileWidth) {
    const int32_t w = static_cast<int32_t>(std::min<int64_t>(kTextTileWidth, page.SpriteWidth - tile_x));
    const int32_t n = NewObjectNumber(c.helpers, p);
    if (!CreateSprite(p, static_cast<uint32_t>(n), w, page.CharHeight, kSpriteTexture)) break;
    page.TextSprites.push_back(n);
    // The blank tile is already in the list, so a page without a usable sheet still moves and runs
    // its codes.
    if (sheet == 0 || !StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(n))) continue;
    for (size_t m = 0; m < page.DisplayText.size(); ++m) {
      // A character across a tile border is drawn into both tiles. With advance and width 48,
      // character 85 starts at 4080 in the first tile and at -16 in the second.
      const int64_t left = static_cast<int64_t>(m) * page.Advance - tile_x;
      if (left >= w || left + page.CharWidth <= 0) continue;
      // The sheet starts at the space: 'A' is 65 - 32 = 33, which with 10 columns is column 3 of
      // row 3.
      const int32_t g = static_cast<int32_t>(static_cast<uint8_t>(page.DisplayText[m])) - 32;
      if (g < 0) continue;
      const Rect part{g % columns * pitch, g / columns * cell, cell, cell};
      DrawImagePartStretched(p, sheet, part, static_cast<int>(left), 0, page.CharWidth, page.CharHeight);
    }
    StopDrawing(p);
  }
}

void BuildColourBar(LayerContext& c, TextPage& page) {
  Platform& p = c.platform;
  const int32_t screen_w = c.settings.ScreenWidth;
  const int32_t index = page.CellSize == 8 ? 0 : page.CellSize == 16 ? 1 : 2;
  const std::span<const uint8_t> all = c.demo.SlotBytes(slot::ColourBarImages);
  std::span<const uint8_t> bytes;
  const size_t start = static_cast<size_t>(index) * slot::kColourBarImageSize;
  if (all.size() >= start + slot::kColourBarImageSize) bytes = all.subspan(start, slot::kColourBarImageSize);
  const uint32_t image = LoadImage(c, bytes);
  // At least as high as the text, so two copies one above the other cover the strip at any scroll
  // position.
  page.BarHeight = std::max(image != 0 ? ImageHeight(p, image) : 0, page.CharHeight);
  page.BarSprite = NewObjectNumber(c.helpers, p);
  if (CreateSprite(p, static_cast<uint32_t>(page.BarSprite), screen_w, page.BarHeight, kSpritePlain)) {
    if (image != 0 && StartDrawing(p, DrawOutputKind::Sprite, static_cast<uint32_t>(page.BarSprite))) {
      DrawImageStretched(p, image, 0, 0, screen_w, page.BarHeight);
      StopDrawing(p);
    }
  } else {
    page.BarSprite = 0;
  }
  page.CompositeSprite = NewObjectNumber(c.helpers, p);
  if (!CreateSprite(p, static_cast<uint32_t>(page.CompositeSprite), screen_w, page.CharHeight, kSpritePlain)) {
    page.CompositeSprite = 0;
  }
  // Nothing is painted into the mask; DrawPageWithBar lays it over the bar on both sides of the
  // text.
  page.MaskSprite = NewObjectNumber(c.helpers, p);
  if (!CreateSprite(p, static_cast<uint32_t>(page.MaskSprite), screen_w, page.CharHeight, kSpritePlain)) {
    page.MaskSprite = 0;
  }
  if (page.BarSpeed < 0) page.BarSpeed = 0;
  page.BarMoveSpeed = page.BarSpeed;
  if (image != 0) FreeImage(p, image);
}

bool HasBar(const Platform& p, const TextPage& page) {
  return page.BarSprite != 0 && page.CompositeSprite != 0 && page.MaskSprite != 0 &&
         SpriteExists(p, static_cast<uint32_t>(page.CompositeSprite));
}

void DrawTextTiles(Platform& p, const TextPage& page, int64_t x, int32_t y) {
  for (size_t k = 0; k < page.TextSprites.size(); ++k) {
    DrawSpriteKeyed(p, static_cast<uint32_t>(page.TextSprites[k]),
                    SaturateToInt32(x + static_cast<int64_t>(k) * kTextTileWidth), y);
  }
}

void MovePage(LayerContext& c, TextMachinery& s, int32_t i) {
  TextPage& page = s.Pages[static_cast<size_t>(i)];
  // Without codes there is no pause or bounce to follow, and the cursor is not needed.
  if (!page.HasCodes) {
    page.X = SaturateToInt32(int64_t{page.X} + page.Velocity);
    return;
  }
  if (page.Pause < 1 && page.Velocity != 0) {
    page.X = SaturateToInt32(int64_t{page.X} + page.Velocity);
    // The cursor moves against X: a velocity of -4 takes 4 from X and adds 4 here.
    page.CodeCursor = SaturateToInt32(int64_t{page.CodeCursor} - page.Velocity);
    if (page.Advance != 0) {
      // With a right edge of 640 and an advance of 16, a fresh cursor of 672 becomes 676 after a
      // step of 4, and k is 52 / 16 = 3. Several frames can give the same k, which is why
      // ExecuteTextCode moves the cursor on.
      const int64_t k = (int64_t{page.Advance} + page.CodeCursor - page.RightEdge) / page.Advance;
      if (k >= 0 && k < static_cast<int64_t>(page.RawText.size()) && page.RawText[static_cast<size_t>(k)] == '^') {
        ExecuteTextCode(c, s, i, static_cast<int32_t>(k));
      }
    }
  } else if (page.Pause > INT32_MIN) {
    // A page with velocity 0 also ends up here and counts down for as long as it stands, so the
    // test above stops the value from overflowing.
    --page.Pause;
  }
  if (page.BounceAmplitude != 0) {
    if (page.BounceDecay != 0) {
      --page.BounceDecay;
      // When the count reaches 0 the amplitude does too, so the last offset is 0 and the page
      // rests at Top.
      page.BounceAmplitude = page.BounceDecay;
    }
    // The angle only feeds a sine; it is kept below the 32-bit limit by
    // whole turns.
    page.BounceAngle = page.BounceAngle > 2000000000 ? page.BounceAngle - 1999999800 : page.BounceAngle + 4;
    // At 4 degrees a frame a full swing takes 90 frames. With amplitude 40 the eighth frame is at
    // 32 degrees, an offset of 21 pixels.
    const float angle = static_cast<float>(page.BounceAngle) * 0.0174532924f;
    page.BounceOffset = RoundToInt32(SinF(angle) * static_cast<float>(page.BounceAmplitude));
  }
}

void WrapPage(TextPage& page) {
  bool wrapped = false;
  if (page.Velocity < 0 && page.X <= -int64_t{page.SpriteWidth}) {
    page.X = SaturateToInt32(int64_t{page.RightEdge} + 2 * int64_t{page.Advance});
    wrapped = true;
  } else if (page.Velocity > 0 && page.X >= page.RightEdge) {
    page.X = -page.SpriteWidth;
    wrapped = true;
  }
  if (wrapped) {
    // The same start as in PrepareTextPage, so a page moving left meets its codes again on the
    // next pass. Speed and bounce amplitude set by a code stay in force.
    page.CodeCursor = page.X;
    page.Pause = 0;
    page.BounceOffset = 0;
  }
}

void DrawPageWithBar(LayerContext& c, TextPage& page, int32_t y) {
  Platform& p = c.platform;
  const int32_t screen_w = c.settings.ScreenWidth;
  // Puts the mask's right edge at the start of the text: X 200 on a 640-pixel screen gives -440.
  // Text that lies beyond the right edge leaves the mask at 0, covering the whole strip.
  const int32_t left_mask_x = page.X > screen_w ? 0 : SaturateToInt32(int64_t{page.X} - screen_w);
  const auto bar = static_cast<uint32_t>(page.BarSprite);
  // The order matters: the bar first, then the tiles, whose white parts let it show through, then
  // the masks over the bar beside the text. Only the finished strip goes to the back buffer.
  SelectTarget(p, page.CompositeSprite);
  if (page.BarDirection == 1) {
    // Speeds count in eighths of a pixel here, so 8 moves the bar up one line a frame; sideways
    // they are whole pixels.
    page.BarY -= static_cast<float>(page.BarMoveSpeed) * 0.125f;
    if (page.BarY <= -static_cast<float>(page.BarHeight)) page.BarY = 0.0f;
    DrawSprite(p, bar, 0, RoundToInt32(page.BarY));
    DrawSprite(p, bar, 0, RoundToInt32(page.BarY + static_cast<float>(page.BarHeight)));
  } else {
    page.BarX = SaturateToInt32(int64_t{page.BarX} + page.BarMoveSpeed);
    if (page.BarX >= screen_w) page.BarX = 0;
    DrawSprite(p, bar, page.BarX, 0);
    // The second copy fills the gap on the left: with BarX 100 and a width of 640 it stands at
    // -540.
    DrawSprite(p, bar, SaturateToInt32(int64_t{page.BarX} - screen_w), 0);
  }
  DrawTextTiles(p, page, page.X, 0);
  DrawSprite(p, static_cast<uint32_t>(page.MaskSprite), left_mask_x, 0);
  DrawSprite(p, static_cast<uint32_t>(page.MaskSprite), SaturateToInt32(int64_t{page.X} + page.SpriteWidth), 0);
  SelectTarget(p, kBackBuffer);
  DrawSpriteKeyed(p, static_cast<uint32_t>(page.CompositeSprite), 0, y);
}

}  // namespace

std::string RemoveTextCodes(std::string_view raw, bool* has_codes) {
  std::string display;
  bool codes = false;
  for (size_t j = 0; j < raw.size(); ++j) {
    if (raw[j] == '^') {
      codes = true;
      // The loop's own step drops one character more, so three go, or four with R: "A^P3B" becomes
      // "AB". A code cut short by the end of the text drops what is left.
      j += (j + 1 < raw.size() && raw[j + 1] == 'R') ? 3 : 2;
    } else {
      display += raw[j];
    }
  }
  if (has_codes != nullptr) *has_codes = codes;
  return display;
}

// Types 1-3, 4-6 and 7-9 each name the sets A, B and C; the later groups also choose sideways or
// upwards. Type 8 gives set 1 and direction 1. Types 1-3 leave the direction as the caller had it,
// and a type outside 1-9 changes neither output.
bool DecodeTextPageType(int32_t type, int32_t* set, int32_t* bar_direction) {
  if (type < 1 || type > 9) return false;
  if (type >= 4 && type <= 6) {
    type -= 3;
    *bar_direction = 0;
  } else if (type > 6) {
    type -= 6;
    *bar_direction = 1;
  }
  *set = type - 1;
  return true;
}

void PrepareTextPages(LayerContext& c, TextMachinery& s) {
  if (!c.settings.Layer10On) return;
  for (int32_t i = 0; i < kTextPageCount; ++i) {
    int32_t set = 0;
    // Starts from the page's present direction, because the decoder may not write one.
    int32_t direction = s.Pages[static_cast<size_t>(i)].BarDirection;
    if (!DecodeTextPageType(PageInt(c, i, page::Type), &set, &direction)) continue;
    s.Pages[static_cast<size_t>(i)].BarDirection = direction;
    PrepareTextPage(c, s, i, set);
  }
}

void PrepareTextPage(LayerContext& c, TextMachinery& s, int32_t i, int32_t set) {
  if (i < 0 || i >= kTextPageCount || set < 0 || set > 2) return;
  TextPage& page = s.Pages[static_cast<size_t>(i)];
  Platform& p = c.platform;
  const int32_t centre = PageInt(c, i, page::Centre);
  // The slot's speed is positive for text moving left, the opposite of Velocity.
  page.Velocity = SaturateToInt32(-int64_t{PageInt(c, i, page::Speed)});
  page.Top = centre;
  page.CharWidth = PageInt(c, i, page::CharWidth);
  page.CharHeight = PageInt(c, i, page::CharHeight);
  page.Advance = PageInt(c, i, page::Advance);
  page.BarSpeed = PageInt(c, i, page::BarSpeed);
  page.RawText = PageText(c, i);
  for (int32_t& n : page.TextSprites) FreeNumber(p, n);
  page.TextSprites.clear();
  page.DisplayText.clear();

  const uint32_t sheet = LoadImage(c, c.demo.SlotBytes(CharsetSlot(set)));
  const int32_t cell = FontCellSize(p, static_cast<int32_t>(sheet));
  page.CellSize = cell;
  // A missing width replaces all three sizes with the font's cell, before the sprite width and
  // start position are worked out from them.
  if (page.CharWidth <= 0) page.CharWidth = page.CharHeight = page.Advance = cell;
  page.RightEdge = c.settings.ScreenWidth;

  bool has_codes = false;
  page.DisplayText = RemoveTextCodes(page.RawText, &has_codes);
  page.HasCodes = has_codes ? 1 : 0;
  page.SpriteWidth = SaturateToInt32(static_cast<int64_t>(page.DisplayText.size()) * page.Advance);
  page.X = SaturateToInt32(int64_t{page.RightEdge} + 2 * int64_t{page.Advance});
  page.CodeCursor = page.X;

  BuildTextSprite(c, page, sheet, cell);
  if (sheet != 0) FreeImage(p, sheet);
  // The slot gives a centre line: centre 100 with height 32 gives top 84. It waits until here
  // because the height may have come from the font.
  page.Top = RoundToInt32(centre - page.CharHeight * 0.5);

  page.BarOn = page.BarSpeed != 0 ? 1 : 0;
  if (page.BarOn) {
    if (page.BarSprite == 0) BuildColourBar(c, page);
    // Repeated at each prepare, as the tiles are new: white becomes the see-through colour, which
    // lets the bar fill the letters.
    for (int32_t n : page.TextSprites) SetSpriteKey(p, static_cast<uint32_t>(n), 255, 255, 255);
  }
}

void DrawTextPages(LayerContext& c, TextMachinery& s) {
  for (int32_t i = 0; i < kTextPageCount; ++i) {
    TextPage& page = s.Pages[static_cast<size_t>(i)];
    if (page.TextSprites.empty()) continue;
    MovePage(c, s, i);
    WrapPage(page);
    const int32_t y = SaturateToInt32(int64_t{page.Top} + page.BounceOffset);
    if (page.BarOn && HasBar(c.platform, page)) {
      DrawPageWithBar(c, page, y);
    } else {
      DrawTextTiles(c.platform, page, page.X, y);
    }
  }
}

namespace {

// The interpreter calls the rows only for pages 0-7.
TextPage& Page(const ScriptTargetCall& t) { return TargetState<TextMachinery>(t).Pages[static_cast<size_t>(t.item)]; }

int32_t Added(int32_t v, int32_t a) { return SaturateToInt32(int64_t{v} + a); }

using Call = const ScriptTargetCall&;

// These rows take the velocity with its own sign, so a negative value moves left, and y is the top
// edge, not the centre. Setting X leaves CodeCursor alone, so the codes keep their timing.
constexpr ScriptPropertyRow kTextPagesProperties[] = {
    {op::SetX, [](Call t) { Page(t).X = t.a; }},
    {op::SetY, [](Call t) { Page(t).Top = t.a; }},
    {op::SetSpeed, [](Call t) { Page(t).Velocity = t.a; }},
    {op::AddX, [](Call t) { Page(t).X = Added(Page(t).X, t.a); }},
    {op::AddY, [](Call t) { Page(t).Top = Added(Page(t).Top, t.a); }},
    {op::AddSpeed, [](Call t) { Page(t).Velocity = Added(Page(t).Velocity, t.a); }},
};

constexpr ScriptReadoutRow kTextPagesReadouts[] = {
    {ScriptReadout::X, [](Call t) -> double { return Page(t).X; }},
    {ScriptReadout::Y, [](Call t) -> double { return Page(t).Top; }},
    {ScriptReadout::Speed, [](Call t) -> double { return Page(t).Velocity; }},
};

}  // namespace

const ScriptTarget kTextPagesTarget{kTextPageCount, kTextPagesProperties, kTextPagesReadouts, nullptr};

}  // namespace kalv
