// The body of the image decoder targets: the input, given the format's magic
// at its start, is decoded; the decoder must fail cleanly or give a picture
// whose pixel count matches its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/codecs/image_codec.h"

inline int FuzzImageDecoder(const uint8_t* data, size_t size, std::span<const uint8_t> magic) {
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() < magic.size()) bytes.resize(magic.size());
  for (size_t i = 0; i < magic.size(); ++i) bytes[i] = magic[i];
  kalv::Surface picture;
  if (kalv::DecodeImageBytes(bytes, picture)) {
    if (picture.Empty()) std::abort();
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) std::abort();
  }
  return 0;
}
