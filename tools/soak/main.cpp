// kalv-soak: plays random demo descriptions headless, one after another, so
// that a sanitizer build shows any fault a description can provoke. Every
// settings field and every resource slot is randomised: numbers mostly in
// small ranges with wild values between, pictures real or garbage, packed or
// plain, texts of printable characters. Only the plugin module and the exit
// document stay empty (native code and program launch are not under test).
//
//   kalv-soak FIRST COUNT FRAMES      plays seeds FIRST .. FIRST+COUNT-1
//   kalv-soak --write DIR FIRST COUNT  writes their descriptions as DIR/seedN.kalv
//                                      (raw blocks), to be played by kalv itself
//
// Prints one line per show that fails and a summary; exit code 1 when any
// show did not run its frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/show_steps.h"

namespace kalv {
namespace {

uint32_t RandomWord(std::mt19937& rng) {
  uint32_t word = rng();
  switch (rng() % 5) {
    case 0: return word % 32;
    case 1: return static_cast<uint32_t>(static_cast<int32_t>(word % 2000) - 1000);
    case 2: {
      const float f = static_cast<float>(static_cast<int32_t>(rng() % 2000) - 1000) * 0.37f;
      std::memcpy(&word, &f, 4);
      return word;
    }
    case 3: return rng() % 2 ? 0 : 1;
    default: return word;
  }
}

void RandomWords(std::span<uint8_t> bytes, size_t limit, std::mt19937& rng) {
  const size_t n = std::min(bytes.size(), limit);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t w = RandomWord(rng);
    std::memcpy(bytes.data() + i, &w, 4);
  }
}

std::vector<uint8_t> RandomPicture(std::mt19937& rng) {
  Surface s(1 + static_cast<int>(rng() % 96), 1 + static_cast<int>(rng() % 96));
  for (Pixel& p : s.pixels) p = rng() % 3 == 0 ? 0 : rng() & 0xFFFFFF;
  std::vector<uint8_t> bytes = rng() % 2 ? EncodePng(s) : EncodeBmp24(s);
  if (rng() % 4 == 0) bytes = Jcalg1Encode(bytes);
  if (rng() % 8 == 0 && !bytes.empty()) bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
  return bytes;
}

void Put(std::span<uint8_t> slot, size_t at, const std::vector<uint8_t>& bytes) {
  if (at < slot.size() && bytes.size() <= slot.size() - at) std::copy(bytes.begin(), bytes.end(), slot.begin() + at);
}

DemoDescription RandomDescription(uint32_t seed) {
  std::mt19937 rng(seed);
  DemoDescription d = DemoDescription::FromBytes(BuiltinDemoBlock());
  for (const SlotInfo& slot : kSlots) {
    std::span<uint8_t> bytes = d.SlotBytes(slot);
    if (rng() % 4 == 0) continue;  // some slots stay as they are
    switch (slot.kind) {
      case SlotKind::Library:
        break;
      case SlotKind::Image:
        if (rng() % 3) Put(bytes, 0, RandomPicture(rng));
        else RandomWords(bytes, 512, rng);
        break;
      case SlotKind::Text:
      case SlotKind::Name:
        for (size_t i = 0; i < std::min<size_t>(bytes.size(), 1 + rng() % 600); ++i) {
          bytes[i] = static_cast<uint8_t>(rng() % 8 == 0 ? rng() : 32 + rng() % 95);
        }
        bytes[std::min<size_t>(bytes.size() - 1, rng() % 600)] = 0;
        break;
      case SlotKind::Data:
        RandomWords(bytes, 4096, rng);
        for (int k = 0; k < 4; ++k) Put(bytes, rng() % 8192, RandomPicture(rng));
        break;
      case SlotKind::Params:
      case SlotKind::Music:
        RandomWords(bytes, 4096, rng);
        break;
    }
  }
  std::memset(d.SlotBytes(slot::PluginModule).data(), 0, slot::PluginModule.capacity);
  std::memset(d.SlotBytes(slot::ExitDocument).data(), 0, slot::ExitDocument.capacity);
  d.WriteInt(slot::DeleteTempFolder.offset, 0);
  d.WriteInt(slot::MusicLength.offset, static_cast<int32_t>(rng() % slot::MusicData.capacity));
  for (const SettingField& f : kSettingFields) {
    if (f.type == FieldType::Text) continue;
    const uint32_t w = f.type == FieldType::Flag ? (rng() % 4 ? 1 : 0) : RandomWord(rng);
    d.WriteInt(f, static_cast<int32_t>(w));
  }
  // A small window keeps each show quick; sometimes another size.
  d.WriteInt(setting::DisplayMode, 0);
  d.WriteInt(setting::Width, rng() % 8 ? 160 : static_cast<int32_t>(1 + rng() % 700));
  d.WriteInt(setting::Height, rng() % 8 ? 120 : static_cast<int32_t>(1 + rng() % 500));
  d.WriteInt(setting::ScreenFollowsWindow, 4);
  d.WriteInt(setting::IdleDelay, static_cast<int32_t>(rng() % 3));
  d.WriteInt(setting::SetupDialogOn, 0);
  // The tick length stays short so the timeline really runs.
  d.WriteInt(slot::TimelineHeader.offset + 4, static_cast<int32_t>(rng() % 3));
  return d;
}

// True when the show ran its frames (or ended by itself).
bool PlaySeed(uint32_t seed, int frames) {
  auto e = std::make_unique<Engine>();
  e->demo = RandomDescription(seed);
  e->options.seed = seed;
  e->options.frames = frames;
  if (StartShow(*e, MakeHeadlessBackend(HeadlessOptions{}), stderr) >= 0) {
    std::printf("seed %u: the display did not open\n", seed);
    return false;
  }
  while (RunShowFrameAndWait(*e) != ShowStep::Ended) {
  }
  if (std::getenv("KALV_SOAK_VERBOSE")) {
    std::printf("seed %u: %llu frames\n", seed, static_cast<unsigned long long>(e->frame_count));
  }
  EndShow(*e, stderr);
  return true;
}

// Writes the descriptions of seeds first .. first+count-1 into dir.
int WriteDescriptions(const std::string& dir, uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const std::string path = dir + "/seed" + std::to_string(first + i) + ".kalv";
    int error = 0;
    if (!WriteWholeFile(path, RandomDescription(first + i).bytes, {}, &error)) {
      std::fprintf(stderr, "kalv-soak: cannot write %s: %s\n", path.c_str(), std::strerror(error));
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace kalv

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
    return kalv::WriteDescriptions(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                                   static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: kalv-soak FIRST COUNT FRAMES\n       kalv-soak --write DIR FIRST COUNT\n");
    return 2;
  }
  const auto first = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto count = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int frames = std::atoi(argv[3]);
  uint32_t failed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!kalv::PlaySeed(first + i, frames)) ++failed;
  }
  std::printf("soak: %u shows from seed %u, %d frames each, %u failed\n", count, first, frames, failed);
  return failed == 0 ? 0 : 1;
}
