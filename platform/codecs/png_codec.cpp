// PNG through libpng: decoding from memory straight into a surface with the
// progressive reader, and encoding a surface as 8-bit RGB.
//
// libpng reports errors by longjmp. Everything with a destructor lives in a
// record owned by the caller of the function that calls setjmp, so a jump
// skips no destructor and leaves nothing to clean up but the libpng structs.
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "platform/render/surface.h"
#include "platform/system/input_limits.h"
#include "platform/system/out_of_memory.h"

namespace kalv {
namespace {

// Ancillary chunks libpng keeps in memory (text, palettes, profiles) are
// refused beyond this size.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// The file is handed to libpng in pieces of this size; between pieces the
// decoder asks whether to stop.
constexpr size_t kFeedBytes = 64u << 10;

struct PngRead {
  std::span<const uint8_t> bytes;
  int64_t max_pixels = kMaxPicturePixels;
  const StopRequested* stop = nullptr;
  char message[160] = "";
  png_structp png = nullptr;
  png_infop info = nullptr;
  Surface* out = nullptr;
  std::vector<png_bytep> rows;
  int final_pass = 0;      // the last interlace pass that holds pixels
  bool rows_done = false;  // the last row of the final pass has arrived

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

// Where each Adam7 pass starts and how far apart its pixels lie.
constexpr int kPassStartX[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassStartY[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kPassStepX[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr int kPassStepY[7] = {8, 8, 8, 4, 4, 2, 2};

int64_t PassSide(int64_t side, int start, int step) { return side > start ? (side - start + step - 1) / step : 0; }

// The header fields the image data's size follows from.
struct PngHeader {
  int64_t width = 0, height = 0;
  int bits_per_pixel = 64;  // the most any colour type takes, until known
  bool interlaced = false;
};

PngHeader ReadHeader(const uint8_t* ihdr) {
  PngHeader h;
  h.width = LoadBe32(ihdr);
  h.height = LoadBe32(ihdr + 4);
  const int depth = ihdr[8], colour_type = ihdr[9];
  const int channels = colour_type == 0 || colour_type == 3 ? 1 : colour_type == 2 ? 3 : colour_type == 4 ? 2 : 4;
  if (depth >= 1 && depth <= 16) h.bits_per_pixel = channels * depth;
  h.interlaced = ihdr[12] != 0;
  return h;
}

// The most compressed image data the picture's rows can need. The rows
// hold a filter byte and the row's pixels, for each pass of an interlaced
// picture. Deflate stores incompressible data with a few bytes a block,
// and even fixed codes need at most 9 bits a byte; a quarter more than the
// rows, 16 bytes a row (a flush per row) and 64 KiB for the wrapper leave
// room for any encoder. Anything beyond is padding.
uint64_t MostImageData(const PngHeader& h) {
  uint64_t raw = 0, rows = 0;
  for (int pass = 0; pass < (h.interlaced ? 7 : 1); ++pass) {
    const int64_t w = h.interlaced ? PassSide(h.width, kPassStartX[pass], kPassStepX[pass]) : h.width;
    const int64_t n = h.interlaced ? PassSide(h.height, kPassStartY[pass], kPassStepY[pass]) : h.height;
    if (w == 0 || n == 0) continue;
    raw += static_cast<uint64_t>(n) * (1 + (static_cast<uint64_t>(w) * h.bits_per_pixel + 7) / 8);
    rows += static_cast<uint64_t>(n);
  }
  return raw + raw / 4 + rows * 16 + (64u << 10);
}

// The image data as the chunk walk finds it: the IDAT chunks that follow
// one another, their total length, and where the last whole one ends.
struct ImageData {
  uint64_t total = 0;
  size_t end = 0;         // just past the last whole IDAT chunk's checksum
  bool complete = false;  // there is image data and no IDAT chunk is cut off
};

// Checks what libpng would allocate for before it sees the file: the size
// in the header (the first chunk) against the picture bounds, and every
// chunk length against the bytes that remain; and the image data against
// what the picture can need. Returns the reason for refusing, or null.
const char* CheckBeforeReading(std::span<const uint8_t> bytes, int64_t max_pixels, ImageData& data) {
  constexpr size_t kSignature = 8, kChunkHead = 8, kCrc = 4;
  PngHeader header;
  if (bytes.size() >= kSignature + kChunkHead + 13 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    header = ReadHeader(bytes.data() + 16);
    if (!PictureSizeAllowed(header.width, header.height) || header.width * header.height > max_pixels)
      return "image size out of range";
  }
  const uint64_t most_image_data = MostImageData(header);
  size_t at = kSignature;
  bool cut = false;
  while (bytes.size() >= at && bytes.size() - at >= kChunkHead) {
    const uint32_t length = LoadBe32(bytes.data() + at);
    const bool idat = std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
    if (length > 0x7FFFFFFFu) return "chunk length out of range";
    // The image data ends at the first other chunk after it.
    if (data.end != 0 && !idat) break;
    const size_t remaining = bytes.size() - at - kChunkHead;
    if (idat) {
      data.total += length;
      if (data.total > most_image_data) return "image data far larger than the picture needs";
      // A file cut inside its image data lacks part of the picture.
      if (remaining < size_t{length} + kCrc) {
        cut = true;
        break;
      }
      data.end = at + kChunkHead + length + kCrc;
    } else {
      if (length > remaining) return "chunk longer than the data that remains";
      if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
    }
    at += kChunkHead + length + kCrc;
  }
  // The file may end anywhere after its image data: the end chunks carry
  // nothing the picture needs.
  data.complete = data.end != 0 && !cut;
  return nullptr;
}

int FinalPass(png_uint_32 w, png_uint_32 h) {
  int last = 0;
  for (int pass = 0; pass < 7; ++pass)
    if (w > png_uint_32(kPassStartX[pass]) && h > png_uint_32(kPassStartY[pass])) last = pass;
  return last;
}

// libpng has read the chunks before the image data: the picture's size is
// known, the surface is made and the conversion set up.
void OnInfo(png_structp png, png_infop info) {
  auto* r = static_cast<PngRead*>(png_get_progressive_ptr(png));
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (!PictureSizeAllowed(w, h) || int64_t{w} * h > r->max_pixels) png_error(png, "image size out of range");

  RequestNativeWords(png);
  const bool interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4 || png_get_channels(png, info) != 4)
    png_error(png, "unexpected row layout after conversion");

  // No exception may pass through libpng, and no jump through a handler.
  const bool made = FinishesWithinMemory([&] {
    r->out->Resize(static_cast<int>(w), static_cast<int>(h));
    r->rows.resize(h);
  });
  if (!made) png_error(png, "not enough memory for the picture");
  if (r->out->Empty()) png_error(png, "image size out of range");
  for (png_uint_32 y = 0; y < h; ++y) r->rows[y] = reinterpret_cast<png_bytep>(r->out->Row(static_cast<int>(y)));
  r->final_pass = interlaced ? FinalPass(w, h) : 0;
}

// One row of one pass; libpng merges the pixels of each interlace pass into
// the picture's row (a row without pixels of this pass comes as null).
void OnRow(png_structp png, png_bytep new_row, png_uint_32 row, int pass) {
  auto* r = static_cast<PngRead*>(png_get_progressive_ptr(png));
  if (row >= r->rows.size()) return;
  png_progressive_combine_row(png, r->rows[row], new_row);
  if (row + 1 == r->rows.size() && pass >= r->final_pass) r->rows_done = true;
}

// Reads through libpng's progressive reader, which stops inflating once
// the last row is complete: image data that goes on past it is checked
// against its chunk checksums but never inflated.
bool RunPngRead(PngRead& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  ImageData data;
  if (const char* problem = CheckBeforeReading(r.bytes, r.max_pixels, data)) png_error(r.png, problem);
  if (!data.complete) png_error(r.png, "data ends before the image is complete");
  png_set_progressive_read_fn(r.png, &r, OnInfo, OnRow, nullptr);
  png_set_user_limits(r.png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
  // libpng does not write to the bytes it is given.
  auto* bytes = const_cast<png_bytep>(r.bytes.data());
  for (size_t at = 0; at < data.end; at += kFeedBytes) {
    if (r.stop && *r.stop && (*r.stop)()) png_error(r.png, "stopped");
    png_process_data(r.png, r.info, bytes + at, std::min(kFeedBytes, data.end - at));
  }
  // The header of a chunk after the image data: libpng refuses it here if
  // the compressed stream is still waiting for more.
  static const png_byte kNextChunk[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
  png_process_data(r.png, r.info, const_cast<png_bytep>(kNextChunk), sizeof kNextChunk);
  if (!r.rows_done) png_error(r.png, "not enough image data");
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

bool DecodePng(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels,
               const StopRequested& stop) {
  PngRead r;
  r.bytes = bytes;
  r.max_pixels = max_pixels;
  r.stop = &stop;
  r.out = &out;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.message, OnPngError, OnPngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.png || !r.info) {
    error = "PNG: out of memory";
    return false;
  }
  if (!RunPngRead(r)) {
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
