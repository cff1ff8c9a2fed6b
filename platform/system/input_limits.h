// The memory budget for outside input. A demo description is a few MB, but
// a header inside it may claim any size; every size read from outside input
// is checked against these bounds before anything is allocated for it, so a
// tiny file can never make the player take gigabytes.
#pragma once

#include <cstdint>

namespace kalv {

// One decoded picture (PNG, JPEG, BMP): each side at most 8192 pixels and at
// most 16 M pixels in all (64 MB at 4 bytes a pixel).
constexpr int kMaxPictureSide = 8192;
constexpr int64_t kMaxPicturePixels = int64_t{16} << 20;

// All sprites, quad textures and images of one show together: at most 64 M
// pixels (256 MB). A surface that would go beyond it is not created, and
// the feature that asked for it is switched off. The same picture decoded
// for eight objects counts eight times.
constexpr int64_t kMaxShowPixels = int64_t{64} << 20;

// Every surface of the show together: those, the drawing screen and what the
// backend keeps for the show (the window's picture, the overlay window's
// picture, a frame composed for writing) at most 128 M pixels (512 MB). At
// 7680 x 4320 a screen is a quarter of it; a surface that would go beyond it
// is not made and its feature is switched off, like one beyond the sprites'
// budget.
constexpr int64_t kMaxSurfacePixels = int64_t{128} << 20;

// The drawing screen and the window: each side at most 8192 pixels and at
// most 7680 x 4320 (8K UHD) pixels in all.
constexpr int kMaxScreenSide = 8192;
constexpr int64_t kMaxScreenPixels = int64_t{7680} * 4320;

// JCALG1 unpacking: the header's size is refused before anything is
// allocated when it is larger than what the caller can use. A packed
// picture file: the largest picture as an uncompressed 32-bit BMP and then
// some. Any other resource without a bound of its own: the same.
constexpr uint32_t kMaxPictureFileBytes = (64u << 20) + (1u << 20);
constexpr uint32_t kMaxUnpackedResource = kMaxPictureFileBytes;
// A library image (plugin or module slot).
constexpr uint32_t kMaxLibraryImageBytes = 16u << 20;
// The music data, unpacked or read from the file the slot names; a pack of
// 12 full PSID tunes is under 800 KB.
constexpr uint32_t kMaxMusicDataBytes = 4u << 20;
// One object text of a definition chain, unpacked.
constexpr uint32_t kMaxObjectTextBytes = 1u << 20;

constexpr bool PictureSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

constexpr bool ScreenSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxScreenSide && h <= kMaxScreenSide && w * h <= kMaxScreenPixels;
}

}  // namespace kalv
