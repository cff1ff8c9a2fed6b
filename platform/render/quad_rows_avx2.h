// The parts of the quad rasteriser's wide row loops that take eight pixels a
// step with AVX2. Each fills whole groups of eight from the start and
// returns how many pixels it did (0 where the processor or the build has no
// AVX2); the caller does the rest. Internal to the wide row loops.
#pragma once

#include <cstdint>

#include "platform/render/quad_row_kit.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kalv::quad {

// A bilinear run into `out`, as FetchBilinearFrom gives it.
int FetchBilinearAvx2(bool key, const FetchArgs& a, Pixel* out);

// The copy of a keyed cached run with marks (the wide loops' pair cache of
// `entries` from column kmin, u = s stepping du), as the blend loop copies it.
int CopyMarkedAcrossAvx2(Pixel* d, int n, const __m128i* entries, int32_t kmin, uint32_t s, uint32_t du);

}  // namespace kalv::quad
#endif
