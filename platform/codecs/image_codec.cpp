// Image format detection and the decoder dispatch. The per-format work lives
// in png_codec.cpp, jpeg_codec.cpp and bmp_codec.cpp.
#include "platform/codecs/image_codec.h"

#include <utility>

#include "platform/system/out_of_memory.h"

namespace kalv {

// Per-format decoders. Each fills `out` only when it returns true and sets
// `error` to a one-line reason when it returns false.
// Each refuses a header size beyond PictureSizeAllowed or `max_pixels`
// before it allocates the picture. The PNG and JPEG decoders ask `stop`
// between pieces of their work.
bool DecodePng(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels,
               const StopRequested& stop);
bool DecodeJpeg(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels,
                const StopRequested& stop);
bool DecodeBmp(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels);

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto starts_with = [&](std::span<const uint8_t> magic) {
    if (bytes.size() < magic.size()) return false;
    for (size_t i = 0; i < magic.size(); ++i)
      if (bytes[i] != magic[i]) return false;
    return true;
  };
  static constexpr uint8_t kJpegMagic[3] = {0xFF, 0xD8, 0xFF};
  static constexpr uint8_t kBmpMagic[2] = {'B', 'M'};
  if (starts_with(kPngMagic)) return ImageFormat::Png;
  if (starts_with(kJpegMagic)) return ImageFormat::Jpeg;
  if (starts_with(kBmpMagic)) return ImageFormat::Bmp;
  return ImageFormat::Unknown;
}

bool DecodeImageBytes(std::span<const uint8_t> bytes, Surface& out, std::string* error, int64_t max_pixels,
                      const StopRequested& stop) {
  Surface decoded;
  std::string reason;
  bool ok = false;
  const bool fitted = FinishesWithinMemory([&] {
    if (stop && stop()) {
      reason = "stopped";
    } else {
      switch (DetectImageFormat(bytes)) {
        case ImageFormat::Png: ok = DecodePng(bytes, decoded, reason, max_pixels, stop); break;
        case ImageFormat::Jpeg: ok = DecodeJpeg(bytes, decoded, reason, max_pixels, stop); break;
        case ImageFormat::Bmp: ok = DecodeBmp(bytes, decoded, reason, max_pixels); break;
        case ImageFormat::Unknown: reason = "not a PNG, JPEG or BMP image"; break;
      }
    }
  });
  if (!fitted) {  // a large picture that does not fit in memory
    ok = false;
    reason = "not enough memory for the picture";
  }
  if (ok && decoded.Empty()) {
    ok = false;
    reason = "image has no pixels";
  }
  if (!ok) {
    if (error) *error = reason.empty() ? "image could not be decoded" : reason;
    return false;
  }
  out = std::move(decoded);
  if (error) error->clear();
  return true;
}

}  // namespace kalv
