// The platform context: object tables, drawing targets, quads, drawing
// sessions, input and time. Pixel work is delegated to raster2d and
// quad_raster; display, keys and clock to the backend.
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/desktop/setup_window.h"
#include "platform/render/colour_depth.h"
#include "platform/render/quad_blit.h"
#include "platform/render/quad_raster.h"
#include "platform/render/raster2d.h"
#include "platform/system/input_limits.h"
#include "platform/system/system.h"

namespace kalv {
namespace {

// Number 0 is never an object: it is what the engine gets when its numbers
// have run out, so nothing can be created (or overwritten) under it.
bool ValidNumber(uint32_t n) { return n >= 1 && n <= kMaxObjectNumber; }

// Sprites start with black as their transparent colour: keyed blits and
// quads skip black pixels until another key colour is set.
std::shared_ptr<Texture> NewTexture(int w, int h) {
  // The size is not checked here. Callers test SurfaceFits first, or pass 0 x 0 and let the
  // decoder size the surface within PixelsLeft.
  auto t = std::make_shared<Texture>();
  t->surface.Resize(w, h);
  t->has_key = true;
  t->key = 0;
  return t;
}

// Builds the table entry around a finished texture, with the source rectangle covering all of it.
// The sizes are read before the pointer is moved into the sprite, because afterwards `texture` is
// null.
Sprite MakeSprite(std::shared_ptr<Texture> texture, int mode) {
  Sprite s;
  s.texture_capable = (mode & kSpriteTexture) != 0;
  s.source = Rect{0, 0, texture->surface.width, texture->surface.height};
  s.texture = std::move(texture);
  return s;
}

// Pixels held by sprites, quads and images, each surface counted once.
int64_t ObjectPixelsInUse(const Platform& p) {
  // A quad shares its sprite's texture, so textures are told apart by address: a 100 x 100 sprite
  // with two quads counts 10,000 pixels, not 30,000. A texture whose sprite was freed still counts
  // while a quad holds it. Images own their surface outright and need no such check.
  std::unordered_set<const Texture*> seen;
  int64_t total = 0;
  const auto count = [&](const std::shared_ptr<Texture>& t) {
    if (t && seen.insert(t.get()).second) total += static_cast<int64_t>(t->surface.pixels.size());
  };
  for (const auto& [n, s] : p.sprites) count(s.texture);
  for (const auto& [n, q] : p.quads) count(q.texture);
  for (const auto& [n, i] : p.images) total += static_cast<int64_t>(i.surface.pixels.size());
  return total;
}

// Pixels held besides sprites, quads and images: the drawing screen and
// what the backend keeps.
int64_t ScreenAndBackendPixels(const Platform& p) {
  return static_cast<int64_t>(p.back_buffer.pixels.size()) + (p.backend ? p.backend->PixelsHeld() : 0);
}

// What a new sprite, quad texture or image may still take: of the budget of
// those, and of every surface's.
int64_t PixelsLeft(const Platform& p) {
  // Both limits apply and the tighter one wins. With a pixel budget of 1000, a surface budget of
  // 1200, 400 pixels in objects and 300 in the screen and backend, the result is min(600, 500) =
  // 500. The floor of 0 covers budgets that are already overspent.
  const int64_t objects = ObjectPixelsInUse(p);
  return std::max<int64_t>(
      0, std::min(p.pixel_budget - objects, p.surface_budget - objects - ScreenAndBackendPixels(p)));
}

// The drawing screen of w x h fits the surface budget in place of the
// current one.
bool ScreenFits(const Platform& p, int w, int h) {
  // Resizing replaces the current drawing screen, so its pixels are taken out of the total first.
  // Otherwise reopening at the same size could be refused. The product is made in 64 bits so that
  // large sides cannot overflow an int.
  const int64_t others = SurfacePixelsInUse(p) - static_cast<int64_t>(p.back_buffer.pixels.size());
  return int64_t{w} * h <= p.surface_budget - others;
}

// A picture being decoded when the viewer asks the show to end (Ctrl+C, a
// close box) is given up: start-up then ends at once.
StopRequested StopWhenCloseRequested(Platform& p) {
  // The callback holds a reference to the platform, so it must not outlive it. It is passed only
  // as an argument to the decode calls.
  return [&p] { return WindowCloseRequested(p); };
}

// An object about to be replaced under the same number still counts in PixelsLeft, so the old and
// the new one must fit together.
bool SurfaceFits(const Platform& p, int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide &&
         int64_t{w} * h <= PixelsLeft(p);
}

const Sprite* FindSpriteConst(const Platform& p, uint32_t n) {
  auto it = p.sprites.find(n);
  return it == p.sprites.end() ? nullptr : &it->second;
}

}  // namespace

int64_t SurfacePixelsInUse(const Platform& p) { return ObjectPixelsInUse(p) + ScreenAndBackendPixels(p); }

// --- Lifecycle -----------------------------------------------------------

Platform::Platform() = default;
// Destroying or moving the unique_ptr needs the complete Backend type, which the header only
// declares.
Platform::~Platform() = default;
Platform::Platform(Platform&&) = default;
Platform& Platform::operator=(Platform&&) = default;

// Seeding here makes RandomInt repeat the same sequence for the same seed. No display is opened
// yet.
void InitPlatform(Platform& p, std::unique_ptr<Backend> backend, uint32_t seed) {
  p.backend = std::move(backend);
  SeedRandom(p, seed);
}

// Without a backend there is nothing to finish: that counts as success and `error` is left as it
// was.
bool FinishOutputs(Platform& p, std::string& error) { return !p.backend || p.backend->FinishOutputs(error); }

// The display is closed first because that call goes through the backend, which is destroyed last.
// Clearing quads as well as sprites releases the textures they share.
void ShutdownPlatform(Platform& p) {
  CloseDisplay(p);
  p.sprites.clear();
  p.quads.clear();
  p.images.clear();
  p.device = Device3D{};
  p.backend.reset();
}

// --- Display -------------------------------------------------------------

bool OpenFullScreen(Platform& p, int w, int h, int depth, const std::string& title) {
  // Every check comes before the backend is asked, so a refused size leaves the present drawing
  // screen and flags as they are.
  if (!p.backend || !ScreenSizeAllowed(w, h) || !ScreenFits(p, w, h)) return false;
  if (!p.backend->OpenFullScreen(w, h, depth, title)) return false;
  p.back_buffer.Resize(w, h);
  p.display_open = true;
  p.windowed = false;
  // The backend gets the depth as asked, but only 16 is remembered as such; any other value is
  // stored as 32, and Present then skips the reduction.
  p.depth = depth == 16 ? 16 : 32;
  return true;
}

bool OpenWindowScreen(Platform& p, int x, int y, int w, int h, bool centred, const std::string& title,
                      int screen_w, int screen_h) {
  // Two sizes are involved: w x h is the window and must be allowed, while screen_w x screen_h is
  // the drawing screen and may be replaced below. The fit is tested after the window is open, so
  // it counts what the backend holds by then.
  if (!p.backend || !ScreenSizeAllowed(w, h)) return false;
  if (!p.backend->OpenWindow(x, y, w, h, centred, title)) return false;
  // The drawing screen always exists once the window does; a size the
  // surfaces cannot hold falls back to the 640 x 480 screen.
  if (!ScreenSizeAllowed(screen_w, screen_h) || !ScreenFits(p, screen_w, screen_h)) {
    screen_w = 640;
    screen_h = 480;
  }
  p.back_buffer.Resize(screen_w, screen_h);
  p.display_open = true;
  p.windowed = true;
  return true;
}

// A second call does nothing, since the flag is already down. The back buffer keeps its pixels,
// which go on counting against the surface budget.
void CloseDisplay(Platform& p) {
  if (p.display_open && p.backend) p.backend->CloseDisplay();
  p.display_open = false;
}

void Present(Platform& p) {
  // A 16-bit full screen holds the finished frame in RGB565; a window keeps
  // the desktop's depth.
  if (!p.windowed && p.depth == 16) ReduceToRgb565(p.back_buffer);
  if (p.backend) p.backend->Present(p.back_buffer);
}

// Like the other calls that only forward to the backend, this does nothing when there is none.
void SetFrameRate(Platform& p, int fps) {
  if (p.backend) p.backend->SetFrameRate(fps);
}

void SetFastForward(Platform& p, bool on) {
  if (p.backend) p.backend->SetFastForward(on);
}

void RestartFrameNumbers(Platform& p) {
  if (p.backend) p.backend->RestartFrameNumbers();
}

int PollWindowEvent(Platform& p) { return p.backend ? p.backend->PollWindowEvent() : 0; }
// Without a backend this returns 0 at once instead of waiting for the timeout, so a loop cannot
// count on it for its pace.
int WaitWindowEvent(Platform& p, int timeout_ms) { return p.backend ? p.backend->WaitWindowEvent(timeout_ms) : 0; }
void ShowDisplayWindow(Platform& p) {
  if (p.backend) p.backend->ShowWindow();
}
void BeginWindowDrag(Platform& p) {
  if (p.backend) p.backend->BeginWindowDrag();
}
// Also asked during image decoding, through StopWhenCloseRequested. Without a backend it stays
// false and decoding runs to its end.
bool WindowCloseRequested(Platform& p) { return p.backend && p.backend->CloseRequested(); }
bool InterruptRequested(Platform& p) { return p.backend && p.backend->InterruptRequested(); }
std::vector<DisplayModeInfo> ListDisplayModes(Platform& p) {
  return p.backend ? p.backend->DisplayModes() : std::vector<DisplayModeInfo>{};
}
DisplayModeInfo DesktopDisplayMode(Platform& p) { return p.backend ? p.backend->Desktop() : DisplayModeInfo{}; }
// The backend tells what the overlay would cost, and that is held against the surface budget only,
// not the budget of sprites, quads and images. Sizes of zero or less are refused before the
// backend is asked.
bool OverlayFits(const Platform& p, const OverlayWindow& overlay, int picture_w, int picture_h) {
  if (!p.backend || picture_w <= 0 || picture_h <= 0 || overlay.w <= 0 || overlay.h <= 0) return false;
  return p.backend->OverlayPixels(overlay, picture_w, picture_h) <= p.surface_budget - SurfacePixelsInUse(p);
}

// Needs a windowed display: a full screen gets no overlay. The picture's size is read for the
// check before the overlay is moved to the backend.
bool OpenOverlayWindow(Platform& p, OverlayWindow overlay) {
  if (!p.backend || !p.windowed || !OverlayFits(p, overlay, overlay.picture.width, overlay.picture.height)) {
    return false;
  }
  return p.backend->OpenOverlay(std::move(overlay));
}
void CloseOverlayWindow(Platform& p) {
  if (p.backend) p.backend->CloseOverlay();
}
bool OverlayWindowExists(Platform& p) { return p.backend && p.backend->HasOverlay(); }
void ActivateOverlayWindow(Platform& p) {
  if (p.backend) p.backend->ActivateOverlay();
}
// Without a backend this is false and `last` is not touched.
bool RunSetupDialogWindow(Platform& p, const SetupWindowSpec& spec, const SetupWindowHandler& handler,
                          SetupWindowEvent& last) {
  return p.backend && p.backend->RunSetupDialog(spec, handler, last);
}
int WindowClientWidth(Platform& p) { return p.backend ? p.backend->ClientWidth() : 0; }
int WindowClientHeight(Platform& p) { return p.backend ? p.backend->ClientHeight() : 0; }
void MoveWindowBy(Platform& p, int dx, int dy) {
  if (p.backend) p.backend->MoveWindowBy(dx, dy);
}

// --- Target ---------------------------------------------------------------

void SelectTarget(Platform& p, int32_t sprite) {
  // The sign is tested before the cast, so kBackBuffer and every other negative number select the
  // back buffer. The target is kept as a number, not a pointer, and is looked up again at each
  // use.
  p.target = (sprite >= 0 && SpriteExists(p, static_cast<uint32_t>(sprite))) ? sprite : kBackBuffer;
}

// Never returns null. A stale number can remain when the sprite table is emptied without resetting
// the target, as ShutdownPlatform does; it is repaired here. The pointer should not be kept across
// calls that free or replace sprites.
Surface* TargetSurface(Platform& p) {
  if (p.target != kBackBuffer) {
    if (Sprite* s = FindSprite(p, static_cast<uint32_t>(p.target))) return &s->texture->surface;
    p.target = kBackBuffer;  // the selected sprite was freed
  }
  return &p.back_buffer;
}

void ClearTarget(Platform& p, uint32_t colour) {
  Surface* s = TargetSurface(p);
  // Engine colours have red in the low byte and surfaces have it in the third, so the value is
  // converted first: engine red 0x0000FF becomes pixel 0xFF0000.
  FillRect(*s, Rect{0, 0, s->width, s->height}, PixelFromColour(colour));
}

void ClearTargetRows(Platform& p, int y, int h, uint32_t colour) {
  Surface* s = TargetSurface(p);
  FillRect(*s, Rect{0, y, s->width, h}, PixelFromColour(colour));
}

// --- Sprites --------------------------------------------------------------

bool CreateSprite(Platform& p, uint32_t n, int w, int h, int mode) {
  // On refusal an existing sprite n stays as it was. On success it is replaced: quads made from
  // the old one keep the old texture, and a target selected by this number now means the new
  // sprite.
  if (!ValidNumber(n) || !SurfaceFits(p, w, h)) return false;
  p.sprites[n] = MakeSprite(NewTexture(w, h), mode);
  return true;
}

// Every place that refers to the sprite by number is reset, or a later sprite created under the
// same number would silently become the target or drawing output. The pixels themselves live on
// while a quad shares the texture.
void FreeSprite(Platform& p, uint32_t n) {
  p.sprites.erase(n);
  if (p.target == static_cast<int32_t>(n)) p.target = kBackBuffer;
  if (p.render_target_3d == static_cast<int32_t>(n)) p.render_target_3d = kBackBuffer;
  if (p.draw_kind == DrawOutputKind::Sprite && p.draw_number == n) p.draw_kind = DrawOutputKind::None;
}

void FreeAllSprites(Platform& p) {
  // Quads are left alone and keep their textures, so this does not necessarily give back all the
  // pixels.
  p.sprites.clear();
  p.target = kBackBuffer;
  p.render_target_3d = kBackBuffer;
  if (p.draw_kind == DrawOutputKind::Sprite) p.draw_kind = DrawOutputKind::None;
}

bool SpriteExists(const Platform& p, uint32_t n) { return FindSpriteConst(p, n) != nullptr; }

// The full width of the surface, whatever part SetSpriteSource has chosen; 0 when there is no such
// sprite.
int SpriteWidth(const Platform& p, uint32_t n) {
  const Sprite* s = FindSpriteConst(p, n);
  return s ? s->texture->surface.width : 0;
}

int SpriteHeight(const Platform& p, uint32_t n) {
  const Sprite* s = FindSpriteConst(p, n);
  return s ? s->texture->surface.height : 0;
}

// The pointer survives the insertion of other sprites, since unordered_map does not move its
// elements, but not the erasure of this one.
Sprite* FindSprite(Platform& p, uint32_t n) {
  auto it = p.sprites.find(n);
  return it == p.sprites.end() ? nullptr : &it->second;
}

bool CreateSpriteFromImageBytes(Platform& p, uint32_t n, std::span<const uint8_t> bytes, int mode) {
  if (!ValidNumber(n)) return false;
  auto texture = NewTexture(0, 0);
  // The picture is decoded into a texture of its own and enters the table only on success, so bad
  // data, a picture over the budget or a stop request leaves the old sprite n in place. An empty
  // result counts as failure too.
  if (!DecodeImageBytes(bytes, texture->surface, nullptr, PixelsLeft(p), StopWhenCloseRequested(p)) ||
      texture->surface.Empty())
    return false;
  p.sprites[n] = MakeSprite(std::move(texture), mode);
  return true;
}

bool GrabSprite(Platform& p, uint32_t n, int x, int y, int w, int h, int mode) {
  if (!ValidNumber(n) || !SurfaceFits(p, w, h)) return false;
  // Copy before inserting: the new sprite may replace the current target.
  // Only the part of the rectangle inside the target is copied; the rest of
  // the new sprite stays black.
  const Surface& from = *TargetSurface(p);
  // For a 640 x 480 target and a grab of 100 x 50 at (-10, 0), the visible part is 90 x 50 at (0,
  // 0).
  const Rect visible = ClipToSurface(from, Rect{x, y, w, h});
  // Layers grab the same sprite every frame: when nothing else shares its
  // texture (no quad, no 3D stage), its pixel memory is reshaped and reused
  // instead of allocated and blackened again, as long as it is not more than
  // twice what the new size needs.
  std::shared_ptr<Texture> texture;
  Sprite* old = FindSprite(p, n);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Each condition guards the reuse: a use count above 1 means a quad would see its picture
  // change, and a sprite that is itself the target would be overwritten while being read. For a
  // 100 x 100 grab (10,000 pixels), memory for up to 20,000 is reused; a larger block is let go.
  if (old != nullptr && old->texture.use_count() == 1 && &old->texture->surface != &from &&
      old->texture->surface.pixels.capacity() <= 2 * count) {
    // This leaves the table entry with a null texture until the new sprite is stored at the end,
    // so nothing in between may return early or look up sprite n.
    texture = std::move(old->texture);
    // The old sprite may have had another key colour or none; the reused texture must start like
    // one from NewTexture.
    texture->has_key = true;
    texture->key = 0;
    Surface& to = texture->surface;
    to.width = w;
    to.height = h;
    to.pixels.resize(count);
    // Resizing the vector keeps the old pixels, so they are blackened unless the copy below covers
    // the whole sprite.
    if (visible.w != w || visible.h != h) FillRect(to, Rect{0, 0, w, h}, 0u);
  } else {
    texture = NewTexture(w, h);
  }
  if (visible.w > 0 && visible.h > 0) {
    // The visible part keeps its place within the rectangle: a grab starting at x = -10 has
    // visible.x = 0 and lands at column 10, leaving columns 0 to 9 black.
    BlitOpaque(texture->surface, visible.x - x, visible.y - y, from, visible);
  }
  p.sprites[n] = MakeSprite(std::move(texture), mode);
  return true;
}

void CopyTargetInto(Platform& p, uint32_t n, int x, int y) {
  // Unlike GrabSprite, this writes into the existing texture, so quads made from the sprite show
  // the new picture, and its key colour and source rectangle are kept.
  Sprite* s = FindSprite(p, n);
  if (!s) return;
  const Surface& from = *TargetSurface(p);
  Surface& to = s->texture->surface;
  if (&from == &to) return;
  // The whole sprite is blackened first, because the copy below writes only the part that lies
  // inside the target.
  FillRect(to, Rect{0, 0, to.width, to.height}, 0u);
  const Rect visible = ClipToSurface(from, Rect{x, y, to.width, to.height});
  if (visible.w > 0 && visible.h > 0) BlitOpaque(to, visible.x - x, visible.y - y, from, visible);
}

void SetSpriteKey(Platform& p, uint32_t n, int r, int g, int b) {
  // The key belongs to the texture, not the sprite, so quads sharing it follow the change at their
  // next drawing.
  if (Sprite* s = FindSprite(p, n)) {
    s->texture->has_key = true;
    s->texture->key = PixelRGB(static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b));
  }
}

void SetSpriteKeyOff(Platform& p, uint32_t n) {
  if (Sprite* s = FindSprite(p, n)) s->texture->has_key = false;
}

void SetSpriteSource(Platform& p, uint32_t n, int x, int y, int w, int h) {
  // Used by the sprite blits alone; quads take the whole texture. Making the sprite anew under
  // this number sets the rectangle back to the whole surface.
  if (Sprite* s = FindSprite(p, n)) s->source = Rect{x, y, w, h};
}

void DrawSprite(Platform& p, uint32_t n, int x, int y) {
  Sprite* s = FindSprite(p, n);
  if (!s) return;
  Surface* dst = TargetSurface(p);
  if (dst == &s->texture->surface) return;  // a sprite is never drawn onto itself
  // Copies black and key-coloured pixels like any others; the key plays no part here.
  BlitOpaque(*dst, x, y, s->texture->surface, s->source);
}

void DrawSpriteKeyed(Platform& p, uint32_t n, int x, int y) {
  Sprite* s = FindSprite(p, n);
  if (!s) return;
  Surface* dst = TargetSurface(p);
  if (dst == &s->texture->surface) return;
  BlitKeyed(*dst, x, y, s->texture->surface, s->source, s->texture->key);
}

// --- Quads ----------------------------------------------------------------

bool CreateQuad(Platform& p, uint32_t q, uint32_t sprite) {
  // The quad takes a share of the texture and no new pixels, so no budget is checked. It outlives
  // the sprite: freeing or replacing the sprite leaves the quad with the texture it was made from.
  Sprite* s = FindSprite(p, sprite);
  if (!ValidNumber(q) || !s || !s->texture_capable) return false;
  Quad quad;
  quad.texture = s->texture;
  const float w = static_cast<float>(s->texture->surface.width);
  const float h = static_cast<float>(s->texture->surface.height);
  // The corners run round the rectangle from the origin: a 64 x 32 sprite gives (0,0), (64,0),
  // (64,32), (0,32), so the quad starts at the sprite's own size.
  quad.corners = QuadCorners{{0, w, w, 0}, {0, 0, h, h}};
  p.quads[q] = std::move(quad);
  return true;
}

void FreeQuad(Platform& p, uint32_t q) { p.quads.erase(q); }

bool QuadExists(const Platform& p, uint32_t q) { return p.quads.count(q) != 0; }

Quad* FindQuad(Platform& p, uint32_t q) {
  auto it = p.quads.find(q);
  return it == p.quads.end() ? nullptr : &it->second;
}

void SetQuadCornerPoints(Platform& p, uint32_t q, const QuadCorners& corners) {
  if (Quad* quad = FindQuad(p, q)) quad->corners = corners;
}

void SetQuadSize(Platform& p, uint32_t q, float w, float h) {
  if (Quad* quad = FindQuad(p, q)) quad->corners = QuadCorners{{0, w, w, 0}, {0, 0, h, h}};
}

// Blending and filtering are settings of the platform, not of one quad: they are read at each draw
// and hold for all quads until changed.
void SetQuadBlending(Platform& p, bool additive) { p.quad_additive = additive; }
void SetQuadFiltering(Platform& p, bool bilinear) { p.quad_bilinear = bilinear; }

namespace {

void DrawQuadClipped(Platform& p, uint32_t q, float x, float y, int alpha, bool whole_target) {
  Quad* quad = FindQuad(p, q);
  if (!quad) return;
  // Quads go to the 3D target, which is chosen separately from the target of sprite blits. The
  // test below keeps a quad from reading the very surface it is writing.
  Surface* dst = RenderTargetSurface(p);
  if (dst == &quad->texture->surface) return;
  QuadDrawState state;
  state.additive = p.quad_additive;
  state.bilinear = p.quad_bilinear;
  state.has_key = quad->texture->has_key;
  state.key = quad->texture->key;
  state.clip = whole_target ? Rect{0, 0, dst->width, dst->height} : EffectiveViewport(p.device, dst->width, dst->height);
  // Tested before the budget, so an invisible quad neither uses it up nor counts as left out.
  if (alpha <= 0 || quad->texture->surface.Empty()) return;  // draws nothing, costs nothing
  const int64_t cost = QuadCoverage(x, y, quad->corners, ClipToSurface(*dst, state.clip));
  if (p.quad_pixels_left >= 0) {
    // A quad is drawn whole or not at all, and one left out takes nothing from the budget. With
    // 1000 pixels left, a quad of 600 leaves 400, one of 500 is then skipped, and one of 300 after
    // it is still drawn.
    if (cost > p.quad_pixels_left) {
      ++p.quads_left_out;
      return;
    }
    p.quad_pixels_left -= cost;
  }
  // Counted with or without a budget, so the total covers all quads that get this far.
  p.quad_pixels_drawn += cost;
  // The blit is tried first; only when it declines the quad does the general rasteriser draw it,
  // so the quad is never drawn twice.
  if (TryDrawQuadAsBlit(*dst, quad->texture->surface, x, y, quad->corners, alpha, state)) return;
  DrawTexturedQuad(*dst, quad->texture->surface, x, y, quad->corners, alpha, state);
}

}  // namespace

void DrawQuad(Platform& p, uint32_t q, float x, float y, int alpha) { DrawQuadClipped(p, q, x, y, alpha, false); }

void DrawQuadOverWholeTarget(Platform& p, uint32_t q, float x, float y, int alpha) {
  DrawQuadClipped(p, q, x, y, alpha, true);
}

// Negative amounts become 0, because -1 would mean no limit. Opening a budget replaces what was
// left of an earlier one, while the running counts of drawn and omitted quads go on.
void OpenQuadPixelBudget(Platform& p, int64_t pixels) { p.quad_pixels_left = std::max<int64_t>(0, pixels); }
void CloseQuadPixelBudget(Platform& p) { p.quad_pixels_left = -1; }

void Begin3DScene(Platform& p) {
  // The first scene brings the device into existence; End3DScene clears only the scene flag, so
  // the device stays.
  p.device.exists = true;
  p.device.in_scene = true;
}

void End3DScene(Platform& p) { p.device.in_scene = false; }

// --- Images and drawing sessions ------------------------------------------

bool DecodeImage(Platform& p, uint32_t n, std::span<const uint8_t> bytes) {
  if (!ValidNumber(n)) return false;
  Image image;
  // As with sprites, image n is replaced only after a complete decode, so a failure keeps the old
  // image.
  if (!DecodeImageBytes(bytes, image.surface, nullptr, PixelsLeft(p), StopWhenCloseRequested(p)) ||
      image.surface.Empty())
    return false;
  p.images[n] = std::move(image);
  return true;
}

bool CreateImage(Platform& p, uint32_t n, int w, int h) {
  // An image has neither key colour nor shared texture, but it draws on the same pixel budget as
  // sprites and quads.
  if (!ValidNumber(n) || !SurfaceFits(p, w, h)) return false;
  Image image;
  image.surface.Resize(w, h);
  p.images[n] = std::move(image);
  return true;
}

bool ImageExists(const Platform& p, uint32_t n) { return p.images.count(n) != 0; }

int ImageWidth(const Platform& p, uint32_t n) {
  auto it = p.images.find(n);
  return it == p.images.end() ? 0 : it->second.surface.width;
}

int ImageHeight(const Platform& p, uint32_t n) {
  auto it = p.images.find(n);
  return it == p.images.end() ? 0 : it->second.surface.height;
}

Image* FindImage(Platform& p, uint32_t n) {
  auto it = p.images.find(n);
  return it == p.images.end() ? nullptr : &it->second;
}

void FreeImage(Platform& p, uint32_t n) {
  p.images.erase(n);
  // Ends the session that was drawing on this image, so that a new image under the same number is
  // not drawn on by mistake.
  if (p.draw_kind == DrawOutputKind::Image && p.draw_number == n) p.draw_kind = DrawOutputKind::None;
}

bool StartDrawing(Platform& p, DrawOutputKind kind, uint32_t number) {
  // The output is recorded first because DrawingSurface reads these fields to find it. When the
  // object is missing the session is closed again, which also ends one that was open before the
  // call.
  p.draw_kind = kind;
  p.draw_number = number;
  if (!DrawingSurface(p)) {
    p.draw_kind = DrawOutputKind::None;
    return false;
  }
  return true;
}

void StopDrawing(Platform& p) { p.draw_kind = DrawOutputKind::None; }

// Looks the object up by number on every call, so the primitives follow an object that was
// replaced during the session and stop drawing, on null, once it is gone.
Surface* DrawingSurface(Platform& p) {
  switch (p.draw_kind) {
    case DrawOutputKind::BackBuffer:
      return &p.back_buffer;
    case DrawOutputKind::Sprite: {
      Sprite* s = FindSprite(p, p.draw_number);
      return s ? &s->texture->surface : nullptr;
    }
    case DrawOutputKind::Image: {
      Image* i = FindImage(p, p.draw_number);
      return i ? &i->surface : nullptr;
    }
    case DrawOutputKind::None:
      break;
  }
  return nullptr;
}


void DrawImageStretched(Platform& p, uint32_t image, int x, int y, int w, int h) {
  Surface* dst = DrawingSurface(p);
  Image* src = FindImage(p, image);
  if (!dst || !src) return;
  StretchBlit(*dst, x, y, w, h, src->surface);
}

void DrawImagePartStretched(Platform& p, uint32_t image, Rect part, int x, int y, int w, int h) {
  Surface* dst = DrawingSurface(p);
  Image* src = FindImage(p, image);
  // A part that reaches outside the image is refused, not clipped, since clipping would change the
  // scale of the stretch.
  if (!dst || !src || part.w <= 0 || part.h <= 0 || part.x < 0 || part.y < 0) return;
  // Added in 64 bits, since x + w could overflow an int for a large x and slip past the test.
  if (int64_t{part.x} + part.w > src->surface.width || int64_t{part.y} + part.h > src->surface.height) return;
  // StretchBlit takes a whole surface as its source, so the part is first copied into one of its
  // own size.
  Surface cell(part.w, part.h);
  BlitOpaque(cell, 0, 0, src->surface, part);
  StretchBlit(*dst, x, y, w, h, cell);
}

void DrawBox(Platform& p, int x, int y, int w, int h, uint32_t colour) {
  if (Surface* dst = DrawingSurface(p)) FillRect(*dst, Rect{x, y, w, h}, PixelFromColour(colour));
}

void DrawLineTo(Platform& p, int x1, int y1, int x2, int y2, uint32_t colour) {
  if (Surface* dst = DrawingSurface(p)) DrawLine(*dst, x1, y1, x2, y2, PixelFromColour(colour));
}

void DrawCircleAt(Platform& p, int x, int y, int r, uint32_t colour, bool filled) {
  if (Surface* dst = DrawingSurface(p)) DrawCircle(*dst, x, y, r, PixelFromColour(colour), filled);
}

void DrawPlot(Platform& p, int x, int y, uint32_t colour) {
  if (Surface* dst = DrawingSurface(p)) Plot(*dst, x, y, PixelFromColour(colour));
}

uint32_t ReadPoint(Platform& p, int x, int y) {
  Surface* s = DrawingSurface(p);
  // A result of 0 may mean black as well as a point outside the output or no open output.
  return s ? ColourFromPixel(s->At(x, y)) : 0u;
}

bool CaptureDesktopSprite(Platform& p, uint32_t n, int x, int y, int w, int h, int mode) {
  // Once CreateSprite has succeeded the lookup below cannot fail. Without a backend the sprite
  // stays black and the call still reports success.
  if (!CreateSprite(p, n, w, h, mode)) return false;
  if (p.backend) p.backend->CaptureDesktop(x, y, FindSprite(p, n)->texture->surface);
  return true;
}

// --- Input, time ----------------------------------------------------------

void TakeKeyboardSnapshot(Platform& p) {
  // Cleared first, so that without a backend every key reads as up. KeyHeld and AnyKeyHeld answer
  // from this snapshot, and a key pressed later shows only after the next one.
  p.keys.fill(false);
  if (p.backend) p.backend->KeyboardSnapshot(p.keys);
}

bool KeyHeld(const Platform& p, int scan_code) {
  // The range is tested before the index is used, so an unknown scan code simply reads as not
  // held.
  return scan_code >= 0 && scan_code < static_cast<int>(p.keys.size()) && p.keys[static_cast<size_t>(scan_code)];
}

bool AnyKeyHeld(const Platform& p) {
  return std::any_of(p.keys.begin(), p.keys.end(), [](bool k) { return k; });
}

// Stays 0 without a backend, so a loop waiting for time to pass would not end there.
uint32_t Milliseconds(Platform& p) { return p.backend ? p.backend->Milliseconds() : 0u; }

std::time_t Backend::WallClock() { return CurrentTime(); }

std::time_t WallClock(Platform& p) { return p.backend ? p.backend->WallClock() : CurrentTime(); }

void SleepMs(Platform& p, uint32_t ms) {
  if (p.backend) p.backend->SleepMs(ms);
}

void SeedRandom(Platform& p, uint32_t seed) { p.random.seed(seed); }

int32_t RandomInt(Platform& p, int32_t n) {
  // Returns before drawing from the generator, so such a call does not shift the numbers that
  // follow.
  if (n <= 0) return 0;
  // Modulo reduction of the raw 32-bit output keeps results identical across
  // standard libraries (distributions are not portable).
  return static_cast<int32_t>(p.random() % (static_cast<uint64_t>(n) + 1));
}

}  // namespace kalv
