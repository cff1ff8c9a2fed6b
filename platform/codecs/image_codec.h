// Image files in memory: PNG (libpng), JPEG (libjpeg-turbo) and BMP decoding
// into surfaces, and PNG and BMP encoding of surfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/render/surface.h"
#include "platform/system/input_limits.h"

namespace kalv {

enum class ImageFormat { Unknown, Png, Jpeg, Bmp };

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Asked now and then while a picture is decoded; true ends the decode as a
// failure (the viewer asked the show to end). Empty: never stop.
using StopRequested = std::function<bool()>;

// Decodes PNG, JPEG or BMP bytes. Truncated or corrupt data fails cleanly
// (false, `error` says why) and never reads outside `bytes`. Transparency in
// the file is dropped: surfaces are opaque. The size in the file's header is
// checked before any pixel memory is taken: a picture beyond the picture
// bounds of platform/system/input_limits.h, or of more than `max_pixels` pixels, is
// refused. The work is bounded by the picture's size: image data far beyond
// what the picture needs is refused or left unread. `stop` is asked before
// the decode and between its pieces.
[[nodiscard]] bool DecodeImageBytes(std::span<const uint8_t> bytes, Surface& out, std::string* error = nullptr,
                      int64_t max_pixels = kMaxPicturePixels, const StopRequested& stop = {});

std::vector<uint8_t> EncodePng(const Surface& s);
std::vector<uint8_t> EncodeBmp24(const Surface& s);

}  // namespace kalv
