#include "platform/codecs/zstd_codec.h"

#include <zstd.h>

#include <memory>

namespace kalv {
namespace {

// A frame made by ZstdCompress for a block of a few MB never needs a window
// above 8 MiB; the decoder refuses frames that ask for more.
constexpr int kMaxWindowLog = 23;

struct FreeDctx {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
struct FreeCctx {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

}  // namespace

std::vector<uint8_t> ZstdCompress(std::span<const uint8_t> data, int level) {
  const std::unique_ptr<ZSTD_CCtx, FreeCctx> cctx(ZSTD_createCCtx());
  if (!cctx) return {};
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, kMaxWindowLog);
  std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
  const size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), data.data(), data.size());
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  return out;
}

std::optional<std::vector<uint8_t>> ZstdDecodeExact(std::span<const uint8_t> packed, size_t expected_size) {
  if (packed.empty() || expected_size == 0) return std::nullopt;
  // The header must name the size; an unknown or other size is refused
  // before anything is allocated.
  const unsigned long long named = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (named == ZSTD_CONTENTSIZE_UNKNOWN || named == ZSTD_CONTENTSIZE_ERROR || named != expected_size) {
    return std::nullopt;
  }
  // Exactly one frame and nothing after it.
  const size_t frame = ZSTD_findFrameCompressedSize(packed.data(), packed.size());
  if (ZSTD_isError(frame) || frame != packed.size()) return std::nullopt;
  const std::unique_ptr<ZSTD_DCtx, FreeDctx> dctx(ZSTD_createDCtx());
  if (!dctx) return std::nullopt;
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, kMaxWindowLog);
  std::vector<uint8_t> out(expected_size);
  // The output buffer is the bound: a stream that would write more fails.
  const size_t n = ZSTD_decompressDCtx(dctx.get(), out.data(), out.size(), packed.data(), packed.size());
  if (ZSTD_isError(n) || n != expected_size) return std::nullopt;
  return out;
}

}  // namespace kalv
