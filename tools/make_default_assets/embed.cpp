// embed_default_demo: packs a demo description with JCALG1 and writes it as
// a C++ source file defining kalv::DefaultDemoPacked() (demos/default_demo.h),
// so the player carries its default intro inside itself.
//
//   embed_default_demo default.kalv default_demo_data.cpp
//
// The packed block is decoded again before anything is written: a block that
// would not unpack to the very same bytes stops the build. The source is
// written to a temporary file and renamed, so a failed run leaves no
// half-written file behind.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/jcalg1/jcalg1.h"

namespace {

namespace fs = std::filesystem;

// Largest match distance: the whole block is in memory, so a wide window
// costs only packing time and finds the repeats between pictures.
constexpr uint32_t kWindow = 1u << 20;

int Fail(const std::string& message) {
  std::fprintf(stderr, "embed_default_demo: %s\n", message.c_str());
  return 1;
}

std::string SourceText(const std::vector<uint8_t>& packed, const std::string& from) {
  std::string out;
  out.reserve(packed.size() * 5 + 1024);
  out += "// Made by embed_default_demo from " + from + "; do not edit.\n";
  out += "// The default intro's demo description, JCALG1-packed (\"JC\" header included).\n";
  out += "#include \"demos/default_demo.h\"\n\nnamespace kalv {\nnamespace {\n\n";
  out += "const unsigned char kDefaultDemoPacked[" + std::to_string(packed.size()) + "] = {\n";
  char number[8];
  for (size_t i = 0; i < packed.size(); ++i) {
    std::snprintf(number, sizeof number, "%u,", static_cast<unsigned>(packed[i]));
    out += number;
    out += (i % 24 == 23 || i + 1 == packed.size()) ? '\n' : ' ';
  }
  out += "};\n\n}  // namespace\n\n";
  out += "std::span<const uint8_t> DefaultDemoPacked() { return {kDefaultDemoPacked, sizeof kDefaultDemoPacked}; }\n\n";
  out += "}  // namespace kalv\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_default_demo BLOCK OUTPUT.cpp\n");
    return 2;
  }
  const fs::path input = argv[1], output = argv[2];
  std::ifstream in(input, std::ios::binary);
  if (!in) return Fail("cannot read " + input.string());
  const std::vector<uint8_t> block{std::istreambuf_iterator<char>(in), {}};
  if (block.size() < 8 || std::string(block.begin(), block.begin() + 8) != std::string("KALVDAT\0", 8)) {
    return Fail(input.string() + " is not a demo description");
  }

  const std::vector<uint8_t> packed = kalv::Jcalg1Encode(block, kWindow);
  const kalv::Jcalg1Result check = kalv::Jcalg1Decode(packed);
  if (!check.ok) return Fail("the packed block does not decode: " + check.error);
  if (check.data != block) return Fail("the packed block decodes to different bytes");

  const fs::path temp = output.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string text = SourceText(packed, input.filename().string());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return Fail("cannot write " + temp.string());
  }
  std::error_code ec;
  fs::rename(temp, output, ec);
  if (ec) return Fail("cannot rename " + temp.string() + " to " + output.string() + ": " + ec.message());
  std::printf("embed_default_demo: %zu bytes packed to %zu\n", block.size(), packed.size());
  return 0;
}
