// PNG through libpng's classic interface: decoding from a bounded memory
// reader straight into a surface, and encoding a surface as 8-bit RGB.
//
// libpng reports errors by longjmp. Everything with a destructor lives in a
// record owned by the caller of the function that calls setjmp, so a jump
// skips no destructor and leaves nothing to clean up but the libpng structs.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/input_limits.h"
#include "platform/surface.h"

namespace kalv {
namespace {

// Ancillary chunks libpng keeps in memory (text, palettes, profiles) are
// refused beyond this size.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

struct PngRead {
  std::span<const uint8_t> bytes;
  int64_t max_pixels = kMaxPicturePixels;
  size_t pos = 0;
  char message[160] = "";
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;

  ~PngRead() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void OnPngError(png_structp png, png_const_charp message) {
  char* dst = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(dst, sizeof(PngRead::message), "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep dst, size_t n) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (n > r->bytes.size() - r->pos) png_error(png, "data ends before the image is complete");
  std::memcpy(dst, r->bytes.data() + r->pos, n);
  r->pos += n;
}

// Sets up the transformations that turn any colour type and bit depth into
// four bytes per pixel laid out as one native 0x??RRGGBB word; the top byte
// (alpha or filler) is cleared afterwards.
void RequestNativeWords(png_structp png) {
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // only added where no alpha exists
  } else {
    png_set_swap_alpha(png);
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
}

uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Checks what libpng would allocate for before it sees the file: the size
// in the header (the first chunk) against the picture bounds, and every
// chunk length against the bytes that remain. A chunk that is cut off once
// the image data has begun is left to libpng, which stops as soon as the
// picture is complete. Returns the reason for refusing, or null.
const char* CheckBeforeReading(std::span<const uint8_t> bytes, int64_t max_pixels) {
  constexpr size_t kSignature = 8, kChunkHead = 8, kCrc = 4;
  if (bytes.size() >= kSignature + kChunkHead + 8 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    const uint32_t w = LoadBe32(bytes.data() + 16);
    const uint32_t h = LoadBe32(bytes.data() + 20);
    if (!PictureSizeAllowed(w, h) || int64_t{w} * h > max_pixels) return "image size out of range";
  }
  bool image_data = false;
  size_t at = kSignature;
  while (bytes.size() >= at && bytes.size() - at >= kChunkHead) {
    const uint32_t length = LoadBe32(bytes.data() + at);
    const uint8_t* type = bytes.data() + at + 4;
    if (length > 0x7FFFFFFFu) return "chunk length out of range";
    if (std::memcmp(type, "IDAT", 4) == 0) image_data = true;
    const size_t remaining = bytes.size() - at - kChunkHead;
    if (length > remaining) return image_data ? nullptr : "chunk longer than the data that remains";
    if (std::memcmp(type, "IEND", 4) == 0) return nullptr;
    at += kChunkHead + length + kCrc;
  }
  return nullptr;
}

bool RunPngRead(PngRead& r, Surface& out) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  if (const char* problem = CheckBeforeReading(r.bytes, r.max_pixels)) png_error(r.png, problem);
  png_set_read_fn(r.png, &r, ReadFromMemory);
  png_set_user_limits(r.png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
  png_read_info(r.png, r.info);

  const png_uint_32 w = png_get_image_width(r.png, r.info);
  const png_uint_32 h = png_get_image_height(r.png, r.info);
  if (!PictureSizeAllowed(w, h) || int64_t{w} * h > r.max_pixels) png_error(r.png, "image size out of range");

  RequestNativeWords(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(w) * 4 || png_get_channels(r.png, r.info) != 4)
    png_error(r.png, "unexpected row layout after conversion");

  out.Resize(static_cast<int>(w), static_cast<int>(h));
  if (out.Empty()) png_error(r.png, "image size out of range");
  r.rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = reinterpret_cast<png_bytep>(out.Row(static_cast<int>(y)));
  png_read_image(r.png, r.rows.data());
  // The end chunks carry nothing the picture needs; a file cut after its
  // image data is still a complete picture, so they are not read.
  return true;
}

struct PngWrite {
  char message[sizeof(PngRead::message)] = "";
  std::vector<uint8_t> bytes;
  std::vector<png_byte> row;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngWrite() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void WriteToMemory(png_structp png, png_bytep src, size_t n) {
  auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
  w->bytes.insert(w->bytes.end(), src, src + n);
}

void FlushNothing(png_structp) {}

bool RunPngWrite(PngWrite& w, const Surface& s) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, WriteToMemory, FlushNothing);
  // Fixed settings, no time or text chunks: the same surface always gives
  // the same bytes.
  png_set_compression_level(w.png, 6);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(w.png, w.info);
  for (int y = 0; y < s.height; ++y) {
    const Pixel* src = s.Row(y);
    png_byte* dst = w.row.data();
    for (int x = 0; x < s.width; ++x) {
      *dst++ = static_cast<png_byte>(PixelRed(src[x]));
      *dst++ = static_cast<png_byte>(PixelGreen(src[x]));
      *dst++ = static_cast<png_byte>(PixelBlue(src[x]));
    }
    png_write_row(w.png, w.row.data());
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

bool DecodePng(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels) {
  PngRead r;
  r.bytes = bytes;
  r.max_pixels = max_pixels;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.message, OnPngError, OnPngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) {
    error = "PNG: out of memory";
    return false;
  }
  if (!RunPngRead(r, out)) {
    error = std::string("PNG: ") + r.message;
    return false;
  }
  for (Pixel& p : out.pixels) p &= 0x00FFFFFFu;
  return true;
}

std::vector<uint8_t> EncodePng(const Surface& s) {
  if (s.Empty() || s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height)) return {};
  PngWrite w;
  w.row.resize(static_cast<size_t>(s.width) * 3);
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.message, OnPngError, OnPngWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.png || !w.info) return {};
  if (!RunPngWrite(w, s)) return {};
  return std::move(w.bytes);
}

}  // namespace kalv
