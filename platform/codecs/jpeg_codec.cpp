// JPEG decoding through libjpeg-turbo's libjpeg interface, from memory
// straight into a surface.
//
// libjpeg's default error handling ends the process; here errors, and the
// warnings that mean the data ended before the picture did, jump back to
// the decoder instead. As in png_codec.cpp, the function that calls setjmp
// owns nothing with a destructor.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <span>
#include <string>

#include "platform/codecs/image_codec.h"
#include "platform/render/surface.h"
#include "platform/system/input_limits.h"

namespace kalv {
namespace {

// Legitimate progressive files have a dozen scans; a stream with thousands
// is built to burn time, so decoding stops past this many.
constexpr int kMaxScans = 256;

// Each scan makes the decoder work through every block (8 x 8 samples) of
// the components it holds, so a file's work is the blocks of all its scans
// together. Real encoders write about ten scans, one component each except
// for the DC scans: at the largest picture allowed (16 M pixels, three
// full-size components) some 14 components' worth of blocks. More than 32
// is refused, before the scan that would go beyond it is read.
constexpr int64_t kBlocksPerComponent = kMaxPicturePixels / 64;
constexpr int64_t kMaxScanBlocks = 32 * kBlocksPerComponent;

// The decoder's own working memory (a progressive file keeps every
// coefficient of the picture): enough for the largest picture allowed.
constexpr long kMaxDecoderMemory = 192l << 20;

struct JpegErrors {
  jpeg_error_mgr mgr;  // first, so the library's pointer to it is one to us
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

void OnErrorExit(j_common_ptr c) { Fail(c); }

// Warnings are silent, except those saying the data ran out or a scan was
// cut short: the library would fill the rest with grey, and a picture that
// is partly missing counts as a failure here.
void OnMessage(j_common_ptr c, int level) {
  if (level >= 0) return;
  const int code = c->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) Fail(c);
  c->err->num_warnings++;
}

// The progress monitor, called once per row of blocks (or of pixels) the
// library works through; `stop` is asked every kStopCheckCalls calls.
struct JpegProgress {
  jpeg_progress_mgr mgr;  // first, so the library's pointer to it is one to us
  const StopRequested* stop = nullptr;
  int calls = 0;
  int scan = 0;             // the scan last seen
  int64_t scan_blocks = 0;  // the blocks of the scans seen so far
};
constexpr int kStopCheckCalls = 16;

[[noreturn]] void Refuse(j_common_ptr c, const char* why) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  std::snprintf(e->message, sizeof e->message, "%s", why);
  std::longjmp(e->jump, 1);
}

void OnProgress(j_common_ptr c) {
  if (!c->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(c);
  auto* p = reinterpret_cast<JpegProgress*>(c->progress);
  if (d->input_scan_number > kMaxScans) {
    char why[64];
    std::snprintf(why, sizeof why, "more than %d scans", kMaxScans);
    Refuse(c, why);
  }
  // The monitor runs before the first row of every scan is read.
  if (d->input_scan_number != p->scan) {
    p->scan = d->input_scan_number;
    for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i) {
      const jpeg_component_info* comp = d->cur_comp_info[i];
      if (comp) p->scan_blocks += int64_t{comp->width_in_blocks} * comp->height_in_blocks;
    }
    if (p->scan_blocks > kMaxScanBlocks) Refuse(c, "scans cover more blocks than any real picture needs");
  }
  if (++p->calls % kStopCheckCalls == 0 && *p->stop && (*p->stop)()) Refuse(c, "stopped");
}

struct JpegRead {
  jpeg_decompress_struct info{};  // zeroed, so destroying it is safe at any point
  JpegErrors errors{};
  JpegProgress progress{};

  ~JpegRead() { jpeg_destroy_decompress(&info); }
};

bool RunJpegRead(JpegRead& r, std::span<const uint8_t> bytes, Surface& out, int64_t max_pixels) {
  if (setjmp(r.errors.jump)) return false;
  jpeg_create_decompress(&r.info);
  r.info.mem->max_memory_to_use = kMaxDecoderMemory;
  r.info.progress = &r.progress.mgr;
  jpeg_mem_src(&r.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&r.info, TRUE);

  const JDIMENSION w = r.info.image_width;
  const JDIMENSION h = r.info.image_height;
  if (!PictureSizeAllowed(w, h) || int64_t{w} * h > max_pixels) {
    std::snprintf(r.errors.message, sizeof r.errors.message, "image size %ux%u out of range", w, h);
    return false;
  }
  switch (r.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: break;
    default:
      std::snprintf(r.errors.message, sizeof r.errors.message, "only grey, YCbCr and RGB images are supported");
      return false;
  }
  // Four bytes per pixel in the order that makes one native 0x??RRGGBB word;
  // the fourth byte is cleared afterwards.
  r.info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
  r.info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&r.info);
  if (r.info.output_width != w || r.info.output_height != h || r.info.output_components != 4) {
    std::snprintf(r.errors.message, sizeof r.errors.message, "unexpected output layout");
    return false;
  }

  out.Resize(static_cast<int>(w), static_cast<int>(h));
  if (out.Empty()) {
    std::snprintf(r.errors.message, sizeof r.errors.message, "image size out of range");
    return false;
  }
  while (r.info.output_scanline < h) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out.Row(static_cast<int>(r.info.output_scanline)));
    if (jpeg_read_scanlines(&r.info, &row, 1) != 1) {
      std::snprintf(r.errors.message, sizeof r.errors.message, "decoder stopped early");
      return false;
    }
  }
  // Everything after the last scan line (the end marker) is not needed, so a
  // file cut just after its image data still gives the whole picture.
  return true;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, Surface& out, std::string& error, int64_t max_pixels,
                const StopRequested& stop) {
  JpegRead r;
  r.info.err = jpeg_std_error(&r.errors.mgr);
  r.errors.mgr.error_exit = OnErrorExit;
  r.errors.mgr.emit_message = OnMessage;
  r.errors.message[0] = '\0';
  r.progress.mgr.progress_monitor = OnProgress;
  r.progress.stop = &stop;
  if (!RunJpegRead(r, bytes, out, max_pixels)) {
    error = std::string("JPEG: ") + (r.errors.message[0] ? r.errors.message : "decoding failed");
    return false;
  }
  for (Pixel& p : out.pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace kalv
