// The platform context and the operations the engine draws, reads keys and
// keeps time with. Sprites, quads and images live in three tables indexed by
// 32-bit object numbers (0 to 0xFFFFF). Colours passed in and out here are
// engine colours (red in bits 0-7); surfaces store pixels as 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend/display.h"
#include "platform/device3d/device3d.h"
#include "platform/render/quad_corners.h"
#include "platform/render/surface.h"
#include "platform/system/input_limits.h"

namespace kalv {

// The display backend (platform/backend/backend.h): only the code that makes
// one or calls it directly needs to see it.
class Backend;

constexpr uint32_t kMaxObjectNumber = 0xFFFFF;  // objects are numbered 1 to this
constexpr int32_t kBackBuffer = -1;

// Sprite modes: plain, or texture-capable (may be turned into a quad).
constexpr int kSpritePlain = 0;
constexpr int kSpriteTexture = 4;

struct Sprite {
  std::shared_ptr<Texture> texture;  // pixels and key colour, shared with quads
  bool texture_capable = false;
  Rect source;                       // part drawn by blits (whole by default)
};

struct Quad {
  std::shared_ptr<Texture> texture;  // the sprite's surface: later drawing shows
  QuadCorners corners;
};

struct Image {
  Surface surface;
};

enum class DrawOutputKind { None, BackBuffer, Sprite, Image };

struct Platform {
  // Out of line, where the backend is known.
  Platform();
  ~Platform();
  Platform(Platform&&);
  Platform& operator=(Platform&&);

  std::unique_ptr<Backend> backend;
  std::unordered_map<uint32_t, Sprite> sprites;
  std::unordered_map<uint32_t, Quad> quads;
  std::unordered_map<uint32_t, Image> images;
  Surface back_buffer;
  int32_t target = kBackBuffer;          // sprite blits draw here
  int32_t render_target_3d = kBackBuffer;  // quads and meshes draw here
  DrawOutputKind draw_kind = DrawOutputKind::None;
  uint32_t draw_number = 0;
  bool quad_additive = false;
  bool quad_bilinear = false;
  Device3D device;
  KeyboardState keys{};
  std::mt19937 random{0};
  bool display_open = false;
  bool windowed = false;
  // Pixels that sprites, quads and images may hold together, and that every
  // surface of the show may hold: those, the drawing screen and what the
  // backend keeps (tests lower them).
  int64_t pixel_budget = kMaxShowPixels;
  int64_t surface_budget = kMaxSurfacePixels;
  int depth = 32;  // colour depth of the full screen; 16 shows every frame in RGB565
  // Pixels the quads drawn from now on may still cover, or -1 for no limit
  // (see OpenQuadPixelBudget).
  int64_t quad_pixels_left = -1;
  // Pixels covered by every quad drawn so far, and the quads left out
  // because the budget was used up.
  int64_t quad_pixels_drawn = 0;
  int64_t quads_left_out = 0;
};

// Pixels held now by every surface of the show: sprites, quad textures,
// images, the drawing screen and what the backend keeps.
int64_t SurfacePixelsInUse(const Platform& p);

// --- Lifecycle -----------------------------------------------------------
void InitPlatform(Platform& p, std::unique_ptr<Backend> backend, uint32_t seed);
void ShutdownPlatform(Platform& p);
// Finishes the files the backend writes (a video export) once the sound has
// closed; false with one line when one could not be finished.
bool FinishOutputs(Platform& p, std::string& error);

// --- Display -------------------------------------------------------------
[[nodiscard]] bool OpenFullScreen(Platform& p, int w, int h, int depth, const std::string& title);
// Borderless window of w x h at (x, y) or centred, with a drawing screen of
// screen_w x screen_h stretched to its client area.
[[nodiscard]] bool OpenWindowScreen(Platform& p, int x, int y, int w, int h, bool centred, const std::string& title,
                      int screen_w, int screen_h);
void CloseDisplay(Platform& p);
void Present(Platform& p);
void SetFrameRate(Platform& p, int fps);
// See Backend::SetFastForward and Backend::RestartFrameNumbers.
void SetFastForward(Platform& p, bool on);
void RestartFrameNumbers(Platform& p);
int PollWindowEvent(Platform& p);
int WaitWindowEvent(Platform& p, int timeout_ms);
void ShowDisplayWindow(Platform& p);
void BeginWindowDrag(Platform& p);
bool WindowCloseRequested(Platform& p);
bool InterruptRequested(Platform& p);
std::vector<DisplayModeInfo> ListDisplayModes(Platform& p);
DisplayModeInfo DesktopDisplayMode(Platform& p);
int WindowClientWidth(Platform& p);
int WindowClientHeight(Platform& p);
void MoveWindowBy(Platform& p, int dx, int dy);
// The overlay window over the show's window (see OverlayWindow).
// The overlay's picture moves to the backend. False, with nothing opened,
// when what the backend would keep for it does not fit the show's surface
// budget (see OverlayFits).
[[nodiscard]] bool OpenOverlayWindow(Platform& p, OverlayWindow overlay);
// True when what the backend would keep for an overlay of overlay.w x
// overlay.h with a picture of picture_w x picture_h fits what is left of the
// show's surface budget. Ask before making the picture.
bool OverlayFits(const Platform& p, const OverlayWindow& overlay, int picture_w, int picture_h);
void CloseOverlayWindow(Platform& p);
bool OverlayWindowExists(Platform& p);
void ActivateOverlayWindow(Platform& p);

// --- Target ---------------------------------------------------------------
// Selects a sprite (or kBackBuffer) as the target of blits; an unknown sprite
// selects the back buffer.
void SelectTarget(Platform& p, int32_t sprite);
Surface* TargetSurface(Platform& p);
void ClearTarget(Platform& p, uint32_t colour);
// Fills the target's rows y .. y + h - 1 (clipped to it) with `colour`.
void ClearTargetRows(Platform& p, int y, int h, uint32_t colour);

// --- Sprites --------------------------------------------------------------
// What makes an object or opens an output says whether it did. An object
// that was not made is missing, and every later operation on it does
// nothing, so a layer may go on without it and draw nothing there; a call
// that does so is written `(void)Create...`, one that cares tests the result.
[[nodiscard]] bool CreateSprite(Platform& p, uint32_t n, int w, int h, int mode);
void FreeSprite(Platform& p, uint32_t n);
void FreeAllSprites(Platform& p);
bool SpriteExists(const Platform& p, uint32_t n);
int SpriteWidth(const Platform& p, uint32_t n);
int SpriteHeight(const Platform& p, uint32_t n);
Sprite* FindSprite(Platform& p, uint32_t n);
// Decodes PNG, JPEG or BMP bytes into sprite n; false on bad data.
[[nodiscard]] bool CreateSpriteFromImageBytes(Platform& p, uint32_t n, std::span<const uint8_t> bytes, int mode);
// Copies a rectangle of the current target into new sprite n (parts outside
// the target are black).
[[nodiscard]] bool GrabSprite(Platform& p, uint32_t n, int x, int y, int w, int h, int mode);
// Copies the rectangle (x, y) of the current target, as large as sprite n,
// into sprite n at (0, 0) without making a new sprite (parts outside the
// target become black). Nothing happens without sprite n or when sprite n is
// the target.
void CopyTargetInto(Platform& p, uint32_t n, int x, int y);
// Saves sprite n (or the back buffer for kBackBuffer) as a 24-bit BMP file.
// Writes a sprite (or the back buffer) as a 24-bit BMP file; on failure
// `error`, when given, receives the errno of the write (0 when there was
// nothing to save).
bool SaveSpriteBmp(Platform& p, int32_t n, const std::string& path, int* error = nullptr);
// Hands sprite n to a backend that offers screenshots to its host itself
// (BackendAbilities::hands_over_screenshots) under `name`.
bool HandOverSpriteScreenshot(Platform& p, int32_t n, const std::string& name);
void SetSpriteKey(Platform& p, uint32_t n, int r, int g, int b);
// Removes the key colour: keyed blits and quads then draw every pixel.
void SetSpriteKeyOff(Platform& p, uint32_t n);
void SetSpriteSource(Platform& p, uint32_t n, int x, int y, int w, int h);
void DrawSprite(Platform& p, uint32_t n, int x, int y);
void DrawSpriteKeyed(Platform& p, uint32_t n, int x, int y);

// --- Quads ----------------------------------------------------------------
[[nodiscard]] bool CreateQuad(Platform& p, uint32_t q, uint32_t sprite);
void FreeQuad(Platform& p, uint32_t q);
bool QuadExists(const Platform& p, uint32_t q);
Quad* FindQuad(Platform& p, uint32_t q);
void SetQuadCornerPoints(Platform& p, uint32_t q, const QuadCorners& corners);
// Corners (0,0), (w,0), (w,h), (0,h).
void SetQuadSize(Platform& p, uint32_t q, float w, float h);
void SetQuadBlending(Platform& p, bool additive);
void SetQuadFiltering(Platform& p, bool bilinear);
// Draws quad q at (x, y) with alpha 0-255 into the 3D target, inside the 3D
// viewport.
void DrawQuad(Platform& p, uint32_t q, float x, float y, int alpha);
// The same over the whole 3D target, whatever the viewport (the screen fade).
void DrawQuadOverWholeTarget(Platform& p, uint32_t q, float x, float y, int alpha);
// A budget of covered pixels for the quads drawn until it is closed: each
// quad costs the pixels of its bounding box inside the clip rectangle, and a
// quad that costs more than is left is not drawn. It bounds the work of one
// layer's frame whatever its description asks for.
void OpenQuadPixelBudget(Platform& p, int64_t pixels);
void CloseQuadPixelBudget(Platform& p);
void Begin3DScene(Platform& p);
void End3DScene(Platform& p);

// --- Images and drawing sessions ------------------------------------------
[[nodiscard]] bool DecodeImage(Platform& p, uint32_t n, std::span<const uint8_t> bytes);
[[nodiscard]] bool CreateImage(Platform& p, uint32_t n, int w, int h);
bool ImageExists(const Platform& p, uint32_t n);
int ImageWidth(const Platform& p, uint32_t n);
int ImageHeight(const Platform& p, uint32_t n);
Image* FindImage(Platform& p, uint32_t n);
void FreeImage(Platform& p, uint32_t n);
// Drawing on a sprite's, an image's or the back buffer's pixels; the
// primitives below draw into the open output and do nothing without one.
[[nodiscard]] bool StartDrawing(Platform& p, DrawOutputKind kind, uint32_t number = 0);
void StopDrawing(Platform& p);
Surface* DrawingSurface(Platform& p);
void DrawImageStretched(Platform& p, uint32_t image, int x, int y, int w, int h);
// Stretches the `part` rectangle of the image (nothing when it does not lie
// wholly inside the image) over w x h at (x, y), nearest sampling.
void DrawImagePartStretched(Platform& p, uint32_t image, Rect part, int x, int y, int w, int h);
void DrawBox(Platform& p, int x, int y, int w, int h, uint32_t colour);
void DrawLineTo(Platform& p, int x1, int y1, int x2, int y2, uint32_t colour);
void DrawCircleAt(Platform& p, int x, int y, int r, uint32_t colour, bool filled);
void DrawPlot(Platform& p, int x, int y, uint32_t colour);
uint32_t ReadPoint(Platform& p, int x, int y);  // 0 outside the output
// Copies the desktop under the window (x, y, w, h) into new sprite n of the
// given sprite mode.
[[nodiscard]] bool CaptureDesktopSprite(Platform& p, uint32_t n, int x, int y, int w, int h, int mode = kSpritePlain);

// --- 3D device ------------------------------------------------------------
// The surface quads and meshes draw into: the back buffer or the render-target
// sprite chosen by SetRenderTarget3D.
Surface* RenderTargetSurface(Platform& p);
[[nodiscard]] bool MakeRenderTargetSprite(Platform& p, uint32_t n, int w, int h);
void SetRenderTarget3D(Platform& p, int32_t sprite);
// Fills the device's viewport on the current render target with `colour`
// (an engine colour), as a clear without rectangles does.
void ClearViewport3D(Platform& p, uint32_t colour);

// --- Input, time ----------------------------------------------------------
void TakeKeyboardSnapshot(Platform& p);
bool KeyHeld(const Platform& p, int scan_code);
bool AnyKeyHeld(const Platform& p);
uint32_t Milliseconds(Platform& p);
void SleepMs(Platform& p, uint32_t ms);
// The backend's date and time (the real one without a backend).
std::time_t WallClock(Platform& p);
void SeedRandom(Platform& p, uint32_t seed);
int32_t RandomInt(Platform& p, int32_t n);  // 0..n inclusive (n <= 0 gives 0)

}  // namespace kalv
