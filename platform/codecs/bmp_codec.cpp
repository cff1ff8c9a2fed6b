// BMP decoding and 24-bit BMP encoding.
//
// Read: the file header, then an OS/2 core header (12 bytes) or a Windows
// info header of 40 bytes or more (V2 to V5 add colour masks and colour
// space data, which only the masks matter for); 1, 4 and 8-bit palettes,
// 16-bit 555 or colour masks, 24-bit, 32-bit plain or with colour masks,
// 8 and 4-bit run-length data; bottom-up and top-down rows. Every offset and
// size is checked against the buffer before it is used.
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/render/surface.h"
#include "platform/system/input_limits.h"

namespace kalv {
namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;

struct Bytes {
  std::span<const uint8_t> b;
  bool Has(uint64_t off, uint64_t n) const { return off <= b.size() && n <= b.size() - off; }
  uint32_t U16(size_t off) const { return b[off] | (b[off + 1] << 8); }
  uint32_t U32(size_t off) const {
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
  }
};

// One colour channel of a masked pixel, scaled to 0-255 with rounding.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  uint32_t Read(uint32_t value) const {
    if (max == 0) return 0;
    const uint64_t v = (value & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
  }
};

bool MakeChannel(uint32_t mask, Channel& c) {
  c = {};
  if (mask == 0) return true;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  return (c.max & (c.max + 1)) == 0;  // one run of set bits
}

struct BmpInfo {
  int width = 0;
  int height = 0;
  bool top_down = false;
  uint32_t bpp = 0;
  uint32_t compression = kBiRgb;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<Pixel> palette;
  size_t pixel_offset = 0;
};

bool Refuse(std::string& error, const char* why) {
  error = std::string("BMP: ") + why;
  return false;
}

bool ReadHeaders(const Bytes& in, BmpInfo& bmp, std::string& error, int64_t max_pixels) {
  if (!in.Has(0, kFileHeaderSize + 4)) return Refuse(error, "file header truncated");
  bmp.pixel_offset = in.U32(10);
  const uint32_t header_size = in.U32(14);
  const size_t h = kFileHeaderSize;
  int64_t width = 0, height = 0;
  uint32_t colours_used = 0;
  size_t palette_entry = 4;
  uint64_t palette_start = kFileHeaderSize + static_cast<uint64_t>(header_size);
  if (header_size == kCoreHeaderSize) {
    if (!in.Has(h, kCoreHeaderSize)) return Refuse(error, "core header truncated");
    width = in.U16(h + 4);
    height = in.U16(h + 6);
    bmp.bpp = in.U16(h + 10);
    palette_entry = 3;
  } else if (header_size >= kInfoHeaderSize) {
    if (!in.Has(h, header_size)) return Refuse(error, "info header truncated");
    width = static_cast<int32_t>(in.U32(h + 4));
    height = static_cast<int32_t>(in.U32(h + 8));
    bmp.bpp = in.U16(h + 14);
    bmp.compression = in.U32(h + 16);
    colours_used = in.U32(h + 32);
  } else {
    return Refuse(error, "unknown header size");
  }

  if (height < 0) {
    bmp.top_down = true;
    height = -height;
  }
  if (!PictureSizeAllowed(width, height) || width * height > max_pixels) return Refuse(error, "image size out of range");
  bmp.width = static_cast<int>(width);
  bmp.height = static_cast<int>(height);

  switch (bmp.compression) {
    case kBiRgb:
      if (bmp.bpp != 1 && bmp.bpp != 4 && bmp.bpp != 8 && bmp.bpp != 16 && bmp.bpp != 24 && bmp.bpp != 32)
        return Refuse(error, "unsupported bit depth");
      break;
    case kBiRle8:
    case kBiRle4:
      if (bmp.bpp != (bmp.compression == kBiRle8 ? 8u : 4u)) return Refuse(error, "run-length data with wrong bit depth");
      if (bmp.top_down) return Refuse(error, "top-down run-length data");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (bmp.bpp != 16 && bmp.bpp != 32) return Refuse(error, "colour masks with wrong bit depth");
      break;
    default:
      return Refuse(error, "unsupported compression");
  }

  if (bmp.compression == kBiBitfields || bmp.compression == kBiAlphaBitfields) {
    // Masks sit right after the 40-byte part: inside a V2+ header, or after
    // a plain info header (which then is followed by them).
    const size_t at = kFileHeaderSize + kInfoHeaderSize;
    if (!in.Has(at, 12)) return Refuse(error, "colour masks truncated");
    for (int i = 0; i < 3; ++i) bmp.masks[i] = in.U32(at + 4 * i);
    if (header_size == kInfoHeaderSize) palette_start += bmp.compression == kBiAlphaBitfields ? 16 : 12;
  } else if (bmp.bpp == 16) {
    bmp.masks[0] = 0x7C00;
    bmp.masks[1] = 0x03E0;
    bmp.masks[2] = 0x001F;
  } else if (bmp.bpp == 32) {
    bmp.masks[0] = 0xFF0000;
    bmp.masks[1] = 0x00FF00;
    bmp.masks[2] = 0x0000FF;
  }

  if (bmp.bpp <= 8) {
    // The palette holds the colours the header says (all of them when it
    // says 0), but never reaches into the pixel data: many writers store
    // fewer entries than the bit depth allows and place the pixels after.
    const uint32_t most = 1u << bmp.bpp;
    uint64_t count = colours_used == 0 || colours_used > most ? most : colours_used;
    if (bmp.pixel_offset > palette_start) {
      const uint64_t room = (bmp.pixel_offset - palette_start) / palette_entry;
      if (room < count) count = room;
    }
    if (!in.Has(palette_start, count * palette_entry)) return Refuse(error, "palette truncated");
    bmp.palette.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < bmp.palette.size(); ++i) {
      const size_t at = static_cast<size_t>(palette_start) + i * palette_entry;
      bmp.palette[i] = PixelRGB(in.b[at + 2], in.b[at + 1], in.b[at]);
    }
  }
  if (bmp.pixel_offset >= in.b.size()) return Refuse(error, "pixel data missing");
  return true;
}

Pixel PaletteColour(const BmpInfo& bmp, uint32_t index) {
  return index < bmp.palette.size() ? bmp.palette[index] : 0u;
}

bool DecodeRows(const Bytes& in, const BmpInfo& bmp, Surface& out, std::string& error) {
  const uint64_t row_bytes = (static_cast<uint64_t>(bmp.width) * bmp.bpp + 7) / 8;
  const uint64_t stride = (static_cast<uint64_t>(bmp.width) * bmp.bpp + 31) / 32 * 4;
  // The last row's padding may be missing; its pixels may not.
  if (!in.Has(bmp.pixel_offset, stride * (bmp.height - 1) + row_bytes)) return Refuse(error, "pixel data truncated");
  Channel ch[3];
  for (int i = 0; i < 3; ++i)
    if (!MakeChannel(bmp.masks[i], ch[i])) return Refuse(error, "colour mask bits are not contiguous");

  out.Resize(bmp.width, bmp.height);
  for (int r = 0; r < bmp.height; ++r) {
    const uint8_t* src = in.b.data() + bmp.pixel_offset + stride * r;
    Pixel* dst = out.Row(bmp.top_down ? r : bmp.height - 1 - r);
    for (int x = 0; x < bmp.width; ++x) {
      switch (bmp.bpp) {
        case 1: dst[x] = PaletteColour(bmp, (src[x >> 3] >> (7 - (x & 7))) & 1u); break;
        case 4: dst[x] = PaletteColour(bmp, (src[x >> 1] >> (x & 1 ? 0 : 4)) & 15u); break;
        case 8: dst[x] = PaletteColour(bmp, src[x]); break;
        case 24: dst[x] = PixelRGB(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        case 16:
        case 32: {
          const uint8_t* p = src + x * (bmp.bpp / 8);
          uint32_t v = p[0] | (p[1] << 8);
          if (bmp.bpp == 32) v |= (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
          dst[x] = PixelRGB(ch[0].Read(v), ch[1].Read(v), ch[2].Read(v));
          break;
        }
      }
    }
  }
  return true;
}

// 8 and 4-bit run-length data. Rows count from the bottom; pixels that runs
// or deltas push past the edges are dropped, pixels never drawn stay black.
bool DecodeRunLength(const Bytes& in, const BmpInfo& bmp, Surface& out, std::string& error) {
  const std::span<const uint8_t> d = in.b.subspan(bmp.pixel_offset);
  const bool four = bmp.compression == kBiRle4;
  const uint64_t w = static_cast<uint64_t>(bmp.width), h = static_cast<uint64_t>(bmp.height);
  uint64_t x = 0, y = 0;
  out.Resize(bmp.width, bmp.height);
  auto put = [&](uint32_t index) {
    if (x < w && y < h) out.Row(static_cast<int>(h - 1 - y))[x] = PaletteColour(bmp, index);
    ++x;
  };
  size_t pos = 0;
  while (y < h) {
    if (d.size() - pos < 2) return Refuse(error, "run-length data ends before the image is complete");
    const uint8_t count = d[pos], value = d[pos + 1];
    pos += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15u : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (d.size() - pos < 2) return Refuse(error, "run-length data ends before the image is complete");
      x += d[pos];
      y += d[pos + 1];
      pos += 2;
    } else {
      const size_t used = four ? (value + 1u) / 2 : value;
      const size_t padded = (used + 1) & ~size_t{1};
      if (d.size() - pos < used) return Refuse(error, "run-length data ends before the image is complete");
      for (int i = 0; i < value; ++i) put(four ? (i & 1 ? d[pos + i / 2] & 15u : d[pos + i / 2] >> 4) : d[pos + i]);
      pos += padded <= d.size() - pos ? padded : d.size() - pos;
    }
  }
  return true;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels) {
  const Bytes in{bytes};
  BmpInfo bmp;
  if (!ReadHeaders(in, bmp, error, max_pixels)) return false;
  if (bmp.compression == kBiRle8 || bmp.compression == kBiRle4) return DecodeRunLength(in, bmp, out, error);
  return DecodeRows(in, bmp, out, error);
}

std::vector<uint8_t> EncodeBmp24(const Surface& s) {
  if (s.Empty() || s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height)) return {};
  const uint32_t stride = (static_cast<uint32_t>(s.width) * 3 + 3) & ~3u;
  const uint32_t image_size = stride * static_cast<uint32_t>(s.height);
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<uint8_t> v;
  v.reserve(offset + image_size);
  v.push_back('B');
  v.push_back('M');
  Put32(v, offset + image_size);
  Put32(v, 0);  // reserved
  Put32(v, offset);
  Put32(v, kInfoHeaderSize);
  Put32(v, static_cast<uint32_t>(s.width));
  Put32(v, static_cast<uint32_t>(s.height));  // positive: rows stored bottom-up
  Put16(v, 1);                                // planes
  Put16(v, 24);
  Put32(v, kBiRgb);
  Put32(v, image_size);
  Put32(v, 2835);  // 72 dots per inch, in dots per metre
  Put32(v, 2835);
  Put32(v, 0);  // colours used
  Put32(v, 0);  // important colours
  for (int y = s.height - 1; y >= 0; --y) {
    const Pixel* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      v.push_back(static_cast<uint8_t>(PixelBlue(row[x])));
      v.push_back(static_cast<uint8_t>(PixelGreen(row[x])));
      v.push_back(static_cast<uint8_t>(PixelRed(row[x])));
    }
    for (uint32_t pad = static_cast<uint32_t>(s.width) * 3; pad < stride; ++pad) v.push_back(0);
  }
  return v;
}

}  // namespace kalv
