// Image files in memory: PNG (libpng), JPEG (libjpeg-turbo) and BMP decoding
// into surfaces, and PNG and BMP encoding of surfaces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/input_limits.h"
#include "platform/surface.h"

namespace kalv {

enum class ImageFormat { Unknown, Png, Jpeg, Bmp };

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Decodes PNG, JPEG or BMP bytes. Truncated or corrupt data fails cleanly
// (false, `error` says why) and never reads outside `bytes`. Transparency in
// the file is dropped: surfaces are opaque. The size in the file's header is
// checked before any pixel memory is taken: a picture beyond the picture
// bounds of platform/input_limits.h, or of more than `max_pixels` pixels, is
// refused.
bool DecodeImageBytes(std::span<const uint8_t> bytes, Surface& out, std::string* error = nullptr,
                      int64_t max_pixels = kMaxPicturePixels);

std::vector<uint8_t> EncodePng(const Surface& s);
std::vector<uint8_t> EncodeBmp24(const Surface& s);

}  // namespace kalv
