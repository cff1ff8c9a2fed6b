// Hostile pictures built in memory, for the decoder tests and benchmarks:
// PNG files whose image data inflates far past the rows the header asks
// for, and progressive JPEG files of many scans (through the libjpeg
// compressor call the codec tests use as well).
#pragma once

#include <zlib.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kalv::image_bombs {

using Bytes = std::vector<uint8_t>;

inline void PutBe32(Bytes& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

inline void PutChunk(Bytes& png, const char* type, const uint8_t* data, size_t n) {
  PutBe32(png, static_cast<uint32_t>(n));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data, data + n);
  PutBe32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(4 + n))));
}

struct PngBomb {
  uint32_t width = 1, height = 1;
  // The grey level of every pixel (8-bit grey, no filter), or noise.
  uint8_t level = 0;
  bool noise = false;
  int compression = 9;  // zlib's level: 0 stores the rows as they are
  // Zero bytes that the deflate stream goes on with after the last row.
  uint64_t extra_bytes = 0;
  // Stored (uncompressed) blocks of length 0 written before the rows: image
  // data that costs bytes but inflates to nothing (5 bytes each).
  uint64_t empty_blocks = 0;
  // When false, the stream stops right after the last row (no end code).
  bool finish_stream = true;
  // Largest IDAT chunk.
  size_t chunk_bytes = 1 << 20;
};

// A non-interlaced 8-bit grey PNG whose one zlib stream holds the rows and
// then what `b` asks for.
inline Bytes BuildPngBomb(const PngBomb& b) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  PutBe32(header, b.width);
  PutBe32(header, b.height);
  header.insert(header.end(), {8, 0, 0, 0, 0});
  PutChunk(png, "IHDR", header.data(), header.size());

  // The zlib wrapper is written here around raw deflate data, so that empty
  // stored blocks can go first.
  z_stream z{};
  deflateInit2(&z, b.compression, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes stream = {0x78, 0x01};
  for (uint64_t i = 0; i < b.empty_blocks; ++i) stream.insert(stream.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
  uLong adler = adler32(0, nullptr, 0);
  Bytes out(1 << 16);
  const auto drain = [&](int flush) {
    int ret;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      ret = deflate(&z, flush);
      stream.insert(stream.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
  };
  const auto feed = [&](const Bytes& piece, uint64_t total) {
    for (uint64_t left = total; left > 0;) {
      const uInt n = static_cast<uInt>(std::min<uint64_t>(left, piece.size()));
      adler = adler32(adler, piece.data(), n);
      z.next_in = const_cast<Bytef*>(piece.data());
      z.avail_in = n;
      drain(Z_NO_FLUSH);
      left -= n;
    }
  };
  Bytes row(1 + size_t{b.width}, b.level);
  row[0] = 0;  // filter type none
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < b.height; ++y) {
    for (size_t x = 1; b.noise && x < row.size(); ++x) row[x] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
    feed(row, row.size());
  }
  if (b.extra_bytes > 0) feed(Bytes(1 << 20, 0), b.extra_bytes);
  drain(b.finish_stream ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);
  if (b.finish_stream) PutBe32(stream, static_cast<uint32_t>(adler));

  for (size_t at = 0; at < stream.size(); at += b.chunk_bytes)
    PutChunk(png, "IDAT", stream.data() + at, std::min(b.chunk_bytes, stream.size() - at));
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

// Runs libjpeg's compressor on a w x h picture: `set_up` changes the
// settings after the defaults, `fill` writes the samples of row y.
inline Bytes CompressWithLibjpeg(int w, int h, int components, J_COLOR_SPACE space,
                                 const std::function<void(jpeg_compress_struct&)>& set_up,
                                 const std::function<void(int, JSAMPLE*)>& fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  set_up(c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// A grey or three-component (4:4:4 YCbCr) JPEG of a nearly flat picture, or
// of noise, with the given scan script; an empty script gives the library's
// standard progression, `progressive` false a baseline file.
inline Bytes BuildJpeg(int w, int h, int components, bool progressive, const std::vector<jpeg_scan_info>& scans = {},
                       bool noise = false) {
  const auto set_up = [&](jpeg_compress_struct& c) {
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (progressive && scans.empty()) jpeg_simple_progression(&c);
    if (progressive && !scans.empty()) {
      c.scan_info = scans.data();
      c.num_scans = static_cast<int>(scans.size());
    }
  };
  const size_t samples = static_cast<size_t>(w) * components;
  uint32_t seed = 12345;
  const auto fill = [&](int, JSAMPLE* row) {
    for (size_t i = 0; i < samples; ++i)
      row[i] = static_cast<JSAMPLE>(noise ? (seed = seed * 1103515245u + 12345u) >> 24
                                          : 60 + 50 * (i % components) + i / components % 7);
  };
  return CompressWithLibjpeg(w, h, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB, set_up, fill);
}

// A legal progressive script for a one-component picture: DC in `dc_steps`
// successive-approximation steps (1 to 11), then every AC coefficient on
// its own in `ac_steps` bit steps (0 to 11), 63 x ac_steps + dc_steps scans.
inline std::vector<jpeg_scan_info> ManyScans(int ac_steps, int dc_steps) {
  std::vector<jpeg_scan_info> s;
  const auto scan = [&](int ss, int se, int steps, int al) {
    jpeg_scan_info i{};
    i.comps_in_scan = 1;
    i.component_index[0] = 0;
    i.Ss = ss;
    i.Se = se;
    i.Ah = al == steps - 1 ? 0 : al + 1;
    i.Al = al;
    s.push_back(i);
  };
  for (int al = dc_steps - 1; al >= 0; --al) scan(0, 0, dc_steps, al);
  for (int k = 1; k <= 63; ++k)
    for (int al = ac_steps - 1; al >= 0; --al) scan(k, k, ac_steps, al);
  return s;
}

}  // namespace kalv::image_bombs
