// The object text loaders and the objects they make, on fuzzed input.
//
// Input: one byte of choices, then the rest. Bit 0 of the choices: the rest
// is a chain of definitions (32-bit lengths and texts, possibly packed) and
// entry (choices >> 4) of it is loaded, as the layers and the script do;
// else the rest is one object text. Bit 1: the text is read as a bob object,
// else as a vector object. Bits 2-3: frames drawn afterwards (0-3), with
// wireframe drawing on bit 2, so that the draw-time bounds are exercised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fxlib/bob_object.h"
#include "fxlib/object_text.h"
#include "fxlib/vector_object.h"
#include "layer/layer_context.h"
#include "platform/backend/backend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choices = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  static kalv::LayerContext* c = [] {
    auto* context = new kalv::LayerContext;
    kalv::InitPlatform(context->platform, kalv::MakeHeadlessBackend(kalv::HeadlessOptions{}), 1);
    if (!kalv::OpenFullScreen(context->platform, 64, 48, 32, "fuzz")) std::abort();  // the fuzzer needs its screen
    kalv::InitEffectsLibrary(context->fxlib, context->platform);
    kalv::MakeShadeQuads(context->fxlib, context->platform, context->helpers);
    return context;
  }();
  kalv::LoadedResource text;
  if (choices & 1) {
    text = kalv::ObjectDefinition(c->helpers, rest, choices >> 4);
  } else {
    text.bytes = rest;
  }
  const int frames = (choices >> 2) & 3;
  if (choices & 2) {
    kalv::LoadBobObject(c->fxlib, text.bytes);
    for (int f = 0; f < frames; ++f) kalv::DrawBobObject(c->fxlib, c->platform);
  } else {
    kalv::LoadVectorObject(c->fxlib, c->platform, c->helpers, text.bytes);
    kalv::SetVectorWireframe(c->fxlib, choices & 4);
    for (int f = 0; f < frames; ++f) kalv::DrawVectorObject(c->fxlib, c->platform, c->scene3d);
  }
  return 0;
}
