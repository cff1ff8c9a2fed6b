// The live preview's packer: kalv-pack, run beside the player as a program
// of its own on a manifest, without waiting for it. The packer is not linked
// into the player: a player (and every intro made from it) stays free of the
// TOML parser and the packing code, and a packer that fails cannot stop the
// show that plays.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/system/child_process.h"
#include "platform/system/file_watch.h"

namespace kalv {

struct PackOutcome {
  bool ok = false;
  std::vector<uint8_t> block;           // the packed description, when ok
  std::vector<std::string> messages;    // kalv-pack's lines (its error, warnings)
  std::vector<std::string> inputs;      // the files packing read, manifest first
};

struct ManifestPacker {
  std::string program;   // kalv-pack
  std::string manifest;
  std::string folder;    // private temporary folder for the outputs
  ChildProcess child;
};

// The kalv-pack beside the running player.
std::string PackerBesidePlayer();

// Starts packing; false (with one line in `error`) when kalv-pack cannot run.
[[nodiscard]] bool StartPacking(ManifestPacker& packer, std::string& error);
// Nullopt while kalv-pack runs; then what it made.
std::optional<PackOutcome> PollPacking(ManifestPacker& packer);
// Starts packing and waits for it.
PackOutcome PackAndWait(ManifestPacker& packer);

// The files a show came from and their stamps when they were packed.
struct WatchedFiles {
  std::vector<std::string> paths;
  std::vector<FileStamp> stamps;
  bool Changed() const { return StampsOfFiles(paths) != stamps; }
};

// The files to watch after a packing that read `inputs`, taken while
// `before` (the last watched files, stamped when packing began) held: a file
// changed while it was packed is seen as changed on the next look.
WatchedFiles WatchAfterPacking(const std::vector<std::string>& inputs, const WatchedFiles& before);

}  // namespace kalv
