#include "fxlib/bob_object.h"

#include <algorithm>
#include <cmath>

#include "base/object_numbers.h"
#include "base/quad_helpers.h"
#include "base/value_helpers.h"
#include "fxlib/effects_library.h"

namespace kalv {
namespace {

constexpr float kFullTurn = 6.2831855f;
constexpr float kEyeDistance = 485.0f;
constexpr float kProjection = 256.0f;
constexpr float kUnscaledSize = 145.0f;

void Turn(float& angle, float spin) {
  angle += spin;
  if (angle >= kFullTurn) angle = 0.0f;
}

bool ValidTexture(const EffectsLibrary& lib, int32_t number) {
  return number >= 0 && static_cast<size_t>(number) < lib.BobTextures.size() &&
         static_cast<size_t>(number) < lib.BobQuads.size();
}

}  // namespace

void LoadBobTexture(EffectsLibrary& lib, Platform& p, SharedHelpers& h, int32_t number,
                    std::span<const uint8_t> image) {
  if (!ValidTexture(lib, number)) return;
  int32_t& quad = lib.BobQuads[static_cast<size_t>(number)];
  int32_t& sprite = lib.BobTextures[static_cast<size_t>(number)];
  if (quad != 0) FreeQuad(p, static_cast<uint32_t>(quad));
  if (sprite != 0) FreeSprite(p, static_cast<uint32_t>(sprite));
  quad = 0;
  sprite = 0;
  if (image.empty()) return;
  const int32_t n = NewObjectNumber(h, p);
  if (!CreateSpriteFromImageBytes(p, static_cast<uint32_t>(n), image, kSpriteTexture)) return;
  MakeQuad(p, n, n, 0);  // black is transparent
  sprite = n;
  quad = n;
}

void DrawBobObject(EffectsLibrary& lib, Platform& p) {
  BobObjectState& b = lib.Bob;
  const float pi = lib.LibraryPi;
  Turn(b.BobAngleX, b.BobSpinX);
  Turn(b.BobAngleY, b.BobSpinY);
  Turn(b.BobAngleZ, b.BobSpinZ);
  int32_t ox = RoundToInt32(std::sin(b.BobWobblePhaseX * pi / 360.0f) * b.BobWobbleAmplitudeX);
  int32_t oy = RoundToInt32(std::sin(b.BobWobblePhaseY * pi / 360.0f) * b.BobWobbleAmplitudeY);
  int32_t oz = RoundToInt32(std::sin(b.BobWobblePhaseZ * pi / 360.0f) * b.BobWobbleAmplitudeZ + 200.0f);
  b.BobWobblePhaseX += b.BobWobbleSpeedX;
  b.BobWobblePhaseY += b.BobWobbleSpeedY;
  b.BobWobblePhaseZ += b.BobWobbleSpeedZ;
  if (b.BobWobbleSpeedX == 0.0f) ox = RoundToInt32(b.BobOffsetX);
  if (b.BobWobbleSpeedY == 0.0f) oy = RoundToInt32(b.BobOffsetY);
  if (b.BobWobbleSpeedZ == 0.0f) oz = RoundToInt32(b.BobOffsetZ);
  const auto fox = static_cast<float>(ox), foy = static_cast<float>(oy), foz = static_cast<float>(oz);

  // Farthest first, by the depths of the frame before.
  lib.BobList.SortDescending(&BobRecord::Depth);

  const float cax = std::cos(b.BobAngleX), sax = std::sin(b.BobAngleX);
  const float cay = std::cos(b.BobAngleY), say = std::sin(b.BobAngleY);
  const float caz = std::cos(b.BobAngleZ), saz = std::sin(b.BobAngleZ);
  // Projected about the centre of the drawing screen, whatever the desktop.
  const float centre_x = static_cast<float>(p.back_buffer.width) / 2.0f;
  const float centre_y = static_cast<float>(p.back_buffer.height) / 2.0f;
  for (BobRecord& bob : lib.BobList.records) {
    const float mz = StepSineOscillator(bob.MotionZ, pi);
    const float my = StepSineOscillator(bob.MotionY, pi);
    const float mx = StepSineOscillator(bob.MotionX, pi);
    const float X = bob.X + mx, Y = bob.Y + my, Z = bob.Z + mz;
    bob.T1 = cax * Y - sax * Z;
    bob.T2 = sax * Y + cax * Z;
    bob.T3 = cay * X + say * bob.T2;
    const float zf = -say * X + cay * bob.T2 + foz;
    const float xf = caz * bob.T3 - saz * bob.T1 + fox;
    const float yf = saz * bob.T3 + caz * bob.T1 + foy;
    bob.Depth = zf;
    const int32_t v = RoundToInt32(static_cast<double>(zf) + 1000.0);
    const int32_t brightness = std::clamp(255 - v / 8, 0, 255);
    // The size factor is divided as a float: every factor scales the bob.
    const int64_t size = RoundToInt32(static_cast<float>(brightness) * (static_cast<float>(bob.Size) / kUnscaledSize));
    // At or behind the eye there is no projection: the bob is not drawn.
    const float d = std::nearbyint(zf + kEyeDistance);
    if (!(d > 0.0f)) continue;
    // The sway offsets count twice: inside the projection and after it.
    const int64_t sx = RoundToInt32(xf * kProjection / d + centre_x + fox);
    const int64_t sy = RoundToInt32(yf * kProjection / d + centre_y + foy);
    if (size < 2 || bob.Texture < 0 || bob.Texture >= kBobTextureNumbers || !ValidTexture(lib, bob.Texture)) continue;
    const int32_t quad = lib.BobQuads[static_cast<size_t>(bob.Texture)];
    if (quad == 0 || !QuadExists(p, static_cast<uint32_t>(quad))) continue;
    const auto side = static_cast<float>(size);
    SetQuadSize(p, static_cast<uint32_t>(quad), side, side);
    const int64_t alpha = std::clamp<int64_t>(255 - int64_t{bob.Transparency}, 0, 255);
    DrawQuad(p, static_cast<uint32_t>(quad), static_cast<float>(sx - size / 2), static_cast<float>(sy - size / 2),
             static_cast<int>(alpha));
  }
}

void ClearBobObject(EffectsLibrary& lib) { lib.BobList.Clear(); }

void SetBobOffsetX(EffectsLibrary& lib, float v) { lib.Bob.BobOffsetX = v; }
void SetBobOffsetY(EffectsLibrary& lib, float v) { lib.Bob.BobOffsetY = v; }
void SetBobOffsetZ(EffectsLibrary& lib, float v) { lib.Bob.BobOffsetZ = v; }
void SetBobSpinX(EffectsLibrary& lib, float v) { lib.Bob.BobSpinX = v / 100.0f; }
void SetBobSpinY(EffectsLibrary& lib, float v) { lib.Bob.BobSpinY = v / 100.0f; }
void SetBobSpinZ(EffectsLibrary& lib, float v) { lib.Bob.BobSpinZ = v / 100.0f; }
void SetBobAngleX(EffectsLibrary& lib, float v) { lib.Bob.BobAngleX = v / 60.0f; }
void SetBobAngleY(EffectsLibrary& lib, float v) { lib.Bob.BobAngleY = v / 60.0f; }
void SetBobAngleZ(EffectsLibrary& lib, float v) { lib.Bob.BobAngleZ = v / 60.0f; }
float GetBobAngleX(const EffectsLibrary& lib) { return lib.Bob.BobAngleX * 60.0f; }
float GetBobAngleY(const EffectsLibrary& lib) { return lib.Bob.BobAngleY * 60.0f; }
float GetBobAngleZ(const EffectsLibrary& lib) { return lib.Bob.BobAngleZ * 60.0f; }
void SetBobWobbleX(EffectsLibrary& lib, int32_t amplitude, float speed) {
  lib.Bob.BobWobbleAmplitudeX = static_cast<float>(amplitude);
  lib.Bob.BobWobbleSpeedX = speed;
}
void SetBobWobbleY(EffectsLibrary& lib, int32_t amplitude, float speed) {
  lib.Bob.BobWobbleAmplitudeY = static_cast<float>(amplitude);
  lib.Bob.BobWobbleSpeedY = speed;
}
void SetBobWobbleZ(EffectsLibrary& lib, int32_t amplitude, float speed) {
  lib.Bob.BobWobbleAmplitudeZ = static_cast<float>(amplitude);
  lib.Bob.BobWobbleSpeedZ = speed;
}

}  // namespace kalv
