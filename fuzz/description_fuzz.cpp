// The whole player on a fuzzed demo description, headless, for a few frames,
// after the show checks of `kalv --check` have read the same block.
//
// Input: one byte choosing the base block (bit 0: the built-in intro, else an
// empty block), one byte of the number of frames (1-8), then records of
//   slot index (1 byte), length (2 bytes, little-endian), that many bytes
// each written at the start of the named slot (cut at its capacity). Index
// 255 names the settings area from offset 8 to the end of the title. So short
// inputs reach every slot of the 4.6 MB block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/command_line.h"
#include "shell/demo_description.h"
#include "shell/demo_layout.h"
#include "shell/main_sequence.h"
#include "shell/show_checks.h"

namespace {

constexpr uint32_t kSettingsBegin = kalv::kLayerSettingsBegin;
constexpr uint32_t kSettingsEnd = kalv::setting::Title.offset + kalv::setting::Title.size;

const std::vector<uint8_t>& DefaultIntro() {
  static const std::vector<uint8_t> block = [] {
    kalv::Jcalg1Result r = kalv::Jcalg1Decode(kalv::DefaultDemoPacked());
    if (!r.ok) std::abort();
    return r.data;
  }();
  return block;
}

void PutInt(std::vector<uint8_t>& block, uint32_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

void Patch(std::vector<uint8_t>& block, uint32_t offset, uint32_t capacity, const uint8_t* data, size_t size) {
  const size_t n = std::min<size_t>(size, capacity);
  std::memcpy(block.data() + offset, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Tune files and the temporary folder go to a folder of this run only.
  static char folder[] = "/tmp/kalv-fuzz-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  setenv("TMPDIR", folder, 1);
  unsetenv("XDG_RUNTIME_DIR");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> block = (data[0] & 1) ? DefaultIntro() : std::vector<uint8_t>(kalv::kDemoBlockSize, 0);
  // A small window unless the input sets the settings itself: drawing is most
  // of the time of a run, and every size goes through the same code.
  PutInt(block, kalv::setting::DisplayMode.offset, 0);
  PutInt(block, kalv::setting::Width.offset, 160);
  PutInt(block, kalv::setting::Height.offset, 120);
  PutInt(block, kalv::setting::ScreenFollowsWindow.offset, 4);
  const int frames = 1 + data[1] % 8;
  size_t at = 2;
  while (at + 3 <= size) {
    const uint8_t index = data[at];
    const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    const uint8_t* bytes = data + at + 3;
    if (index == 255) {
      Patch(block, kSettingsBegin, kSettingsEnd - kSettingsBegin, bytes, length);
    } else {
      const kalv::SlotInfo& slot = kalv::kSlots[index % std::size(kalv::kSlots)];
      Patch(block, slot.offset, slot.capacity, bytes, length);
    }
    at += 3 + length;
  }
  // No native code and no program launch from a fuzzed block.
  std::memset(block.data() + kalv::slot::PluginModule.offset, 0, kalv::slot::PluginModule.capacity);
  std::memset(block.data() + kalv::slot::ExitDocument.offset, 0, kalv::slot::ExitDocument.capacity);

  kalv::DemoDescription demo{std::move(block)};
  for (const kalv::ShowFinding& f : kalv::CheckShow(demo)) {
    if (f.message.empty() || f.message.find('\n') != std::string::npos) std::abort();  // one line each
  }

  static std::FILE* sink = std::fopen("/dev/null", "w");
  const std::vector<std::string> params = {"--headless", "--frames=" + std::to_string(frames)};
  const kalv::RunOptionsResult options = kalv::ParseRunOptions(params);
  if (!options.ok()) std::abort();
  kalv::RunShow(params, options.options, std::move(demo), sink, sink);
  return 0;
}
