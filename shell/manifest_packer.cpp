/*
 * Runs the packer as a child process and turns the files it leaves into a PackOutcome.
 * StartPacking launches it, PollPacking reads the results once it has exited, and PackAndWait
 * loops over the two. The file names in the packer's folder are fixed, so a ManifestPacker can
 * serve only one packing at a time.
 */
#include "shell/manifest_packer.h"

#include "platform/system/system.h"

namespace kalv {
namespace {

constexpr uint64_t kMaxOutputText = 1u << 20;

// An unreadable file gives no lines, empty lines are dropped and a last line without a newline is
// kept: "a\n\nb" gives "a" and "b".
std::vector<std::string> LinesOf(const std::optional<std::vector<uint8_t>>& bytes) {
  std::vector<std::string> lines;
  if (!bytes) return lines;
  std::string line;
  for (const uint8_t b : *bytes) {
    if (b != '\n') {
      line += static_cast<char>(b);
    } else if (!line.empty()) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::string PackerBesidePlayer() { return EngineFolder() + "kalv-pack"; }

bool StartPacking(ManifestPacker& packer, std::string& error) {
  if (!IsRegularFile(packer.program)) {
    error = "--watch needs kalv-pack beside the player: " + packer.program + " is no such file";
    return false;
  }
  // File names are appended directly, so `folder` must end with a separator.
  const std::vector<std::string> args = {packer.manifest, "-o", packer.folder + "show.kalv", "--list-inputs"};
  std::optional<ChildProcess> child =
      StartChildProcess(packer.program, args, packer.folder + "inputs.txt", packer.folder + "messages.txt");
  if (!child) {
    error = "cannot start " + packer.program;
    return false;
  }
  packer.child = *child;
  return true;
}

std::optional<PackOutcome> PollPacking(ManifestPacker& packer) {
  const std::optional<int> code = PollChildProcess(packer.child);
  if (!code) return std::nullopt;
  PackOutcome out;
  out.messages = LinesOf(ReadWholeFile(packer.folder + "messages.txt", kMaxOutputText));
  // Read even after a failed packing, so the files behind the error can still be watched.
  out.inputs = LinesOf(ReadWholeFile(packer.folder + "inputs.txt", kMaxOutputText));
  if (*code == 0) {
    std::optional<std::vector<uint8_t>> block = ReadWholeFile(packer.folder + "show.kalv");
    out.ok = block.has_value();
    if (block) out.block = std::move(*block);
  }
  // Guarantees that a failure has at least one line to show.
  if (!out.ok && out.messages.empty()) {
    out.messages.push_back("kalv-pack: " + packer.manifest + ": packing failed (exit code " + std::to_string(*code) + ")");
  }
  return out;
}

PackOutcome PackAndWait(ManifestPacker& packer) {
  std::string error;
  if (!StartPacking(packer, error)) {
    PackOutcome failed;
    failed.messages.push_back("kalv: " + error);
    return failed;
  }
  for (;;) {
    if (std::optional<PackOutcome> done = PollPacking(packer)) return std::move(*done);
    SleepMicroseconds(2000);
  }
}

WatchedFiles WatchAfterPacking(const std::vector<std::string>& inputs, const WatchedFiles& before) {
  WatchedFiles after;
  after.paths = inputs.empty() ? before.paths : inputs;
  for (const std::string& path : after.paths) {
    size_t k = 0;
    while (k < before.paths.size() && before.paths[k] != path) ++k;
    // A known file keeps its old stamp, so an edit made during packing still differs on the next
    // look; a newly named file is stamped now.
    after.stamps.push_back(k < before.paths.size() ? before.stamps[k] : StampOfFile(path));
  }
  return after;
}

}  // namespace kalv
