// make_default_assets: draws the pictures of the default intro and writes
// them as PNG files into the folder named on the command line, next to
// which demos/default/manifest.toml is packed:
//
//   layer1.png            the mirrored scroller's picture (Layer1Image)
//   layer23_pictures.bin  the picture objects' area (Layer23Pictures)
//   logo.png, star.png, ball.png, shadow.png   the area's pictures on their own
//   charset8.png, charset16.png, charset32.png  character sets A, B and C
//   bar8.png, bar16.png, bar32.png            the colour bars for them
//
// The area holds each picture at a fixed offset, picture k at k x 65536, so
// the manifest can name the offsets as plain numbers. A picture that grows
// past its place stops the build instead of shifting the others.
//
// Everything is computed; the one file read is the font the character sets
// are rendered from (the second argument, or the one the build found), so the same program and font
// write the same bytes on every run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codecs/image_codec.h"
#include "shell/demo_layout.h"
#include "tools/make_default_assets/pictures.h"

namespace {

namespace fs = std::filesystem;
using kalv::Surface;

constexpr uint32_t kPicturePlace = 65536;  // bytes reserved per area picture

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_default_assets: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

std::vector<uint8_t> Png(const Surface& s, const char* name) {
  std::vector<uint8_t> png = kalv::EncodePng(s);
  if (png.empty()) std::fprintf(stderr, "make_default_assets: cannot encode %s\n", name);
  return png;
}

struct AreaPicture {
  const char* file;
  Surface picture;
};

// Character sets and colour bars, each a PNG that must fit its slot.
bool WriteTextPictures(const fs::path& dir, const char* font_file) {
  for (int cell : {8, 16, 32}) {
    const std::string charset = "charset" + std::to_string(cell) + ".png";
    const std::vector<uint8_t> sheet = Png(kalv::assets::DrawCharset(font_file, cell), charset.c_str());
    if (sheet.empty() || !WriteFile(dir / charset, sheet)) return false;
    if (sheet.size() > kalv::slot::CharsetA.capacity) {
      std::fprintf(stderr, "make_default_assets: %s is %zu bytes, a character-set slot holds %u\n", charset.c_str(),
                   sheet.size(), kalv::slot::CharsetA.capacity);
      return false;
    }
    const std::string bar = "bar" + std::to_string(cell) + ".png";
    const std::vector<uint8_t> bar_png = Png(kalv::assets::DrawColourBar(cell), bar.c_str());
    if (bar_png.empty() || !WriteFile(dir / bar, bar_png)) return false;
    if (bar_png.size() > kalv::slot::kColourBarImageSize) {
      std::fprintf(stderr, "make_default_assets: %s is %zu bytes, a colour-bar image holds %u\n", bar.c_str(),
                   bar_png.size(), kalv::slot::kColourBarImageSize);
      return false;
    }
  }
  return true;
}

int Run(const fs::path& dir, const char* font_file) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!WriteTextPictures(dir, font_file)) return 1;

  const std::vector<uint8_t> scenery = Png(kalv::assets::DrawScenery(), "layer1.png");
  if (scenery.empty() || !WriteFile(dir / "layer1.png", scenery)) return 1;
  if (scenery.size() > kalv::slot::Layer1Image.capacity) {
    std::fprintf(stderr, "make_default_assets: layer1.png is %zu bytes, Layer1Image holds %u\n", scenery.size(),
                 kalv::slot::Layer1Image.capacity);
    return 1;
  }

  // The order gives each picture its place in the area: the manifest's
  // Picture<n>Offset values are these places.
  const AreaPicture pictures[] = {
      {"logo.png", kalv::assets::DrawLogo()},
      {"star.png", kalv::assets::DrawStar()},
      {"ball.png", kalv::assets::DrawBallSheet()},
      {"shadow.png", kalv::assets::DrawBallShadow()},
  };
  static_assert(std::size(pictures) * kPicturePlace <= kalv::slot::Layer23Pictures.capacity);
  std::vector<uint8_t> area;
  for (size_t k = 0; k < std::size(pictures); ++k) {
    const std::vector<uint8_t> png = Png(pictures[k].picture, pictures[k].file);
    if (png.empty() || !WriteFile(dir / pictures[k].file, png)) return 1;
    if (png.size() > kPicturePlace) {
      std::fprintf(stderr, "make_default_assets: %s is %zu bytes, its place in the area holds %u\n",
                   pictures[k].file, png.size(), kPicturePlace);
      return 1;
    }
    area.resize(k * kPicturePlace, 0);
    area.insert(area.end(), png.begin(), png.end());
    std::printf("%-10s at offset %6zu: %4d x %3d, %6zu bytes\n", pictures[k].file, k * kPicturePlace,
                pictures[k].picture.width, pictures[k].picture.height, png.size());
  }
  return WriteFile(dir / "layer23_pictures.bin", area) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_default_assets OUTPUT_FOLDER [FONT_FILE]\n");
    return 2;
  }
  // The build names the font it found (KALV_CHARSET_FONT).
  return Run(argv[1], argc == 3 ? argv[2] : KALV_CHARSET_FONT);
}
