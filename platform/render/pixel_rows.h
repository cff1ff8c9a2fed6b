// Row loops shared by the 1:1 blits (keyed sprite blits and quads drawn at
// their own size): texels copied with the top byte cleared, key texels
// skipped. Each has an SSE2 loop and an AVX2 loop that gives the same bytes;
// the AVX2 one is taken when the processor has it. A WebAssembly build with
// SIMD has a loop of its own instead.
#pragma once

#include "platform/render/surface.h"

namespace kalv {

// out[i] = in[i] (kReversed: in[-i]) with the top byte cleared, for i < n;
// with has_key, texels whose low 24 bits equal key (low 24 bits) leave out[i]
// alone.
void CopyTexelRow(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key);
void CopyTexelRowReversed(Pixel* out, const Pixel* in, int n, bool has_key, Pixel key);

// The loops by name, for tests that hold them against each other.
enum class RowLoop { kScalar, kSse2, kAvx2, kSimd128 };
bool RowLoopAvailable(RowLoop loop);
void CopyTexelRowWith(RowLoop loop, bool reversed, Pixel* out, const Pixel* in, int n, bool has_key, Pixel key);

}  // namespace kalv
