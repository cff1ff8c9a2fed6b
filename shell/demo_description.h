#pragma once
// The demo description: the one block of bytes that drives the whole show, with
// bounds-checked readers, and the search that finds it in a file, appended to the
// player, or falls back to the built-in block.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/demo_layout.h"
#include "shell/param_fields.h"

namespace kalv {

// The block, always exactly kDemoBlockSize bytes. Every reader checks its bounds: a read
// that would leave the block (or the slot it names) gives 0 or an empty result, so a
// damaged description can never make the engine read outside it.
struct DemoDescription {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kDemoBlockSize, 0);

  // Copies `data` into a fresh block; shorter data leaves the rest zero, longer data is cut.
  static DemoDescription FromBytes(std::span<const uint8_t> data);

  int32_t ReadInt(uint32_t offset) const;    // 0 when the 4 bytes leave the block
  float ReadFloat(uint32_t offset) const;    // 0 when the 4 bytes leave the block
  uint32_t ReadUint(uint32_t offset) const;  // colours and other raw 32-bit values
  bool WriteInt(uint32_t offset, int32_t value);  // false (nothing written) when outside

  int32_t ReadInt(const SettingField& field) const { return ReadInt(field.offset); }
  bool WriteInt(const SettingField& field, int32_t value) { return WriteInt(field.offset, value); }

  // Text from `offset` up to the first zero byte or `bound` bytes, whichever comes first,
  // and never past the block's end.
  std::string ReadText(uint32_t offset, uint32_t bound) const;

  // Exactly the slot's capacity, or empty when the slot does not lie inside the block.
  std::span<const uint8_t> SlotBytes(const SlotInfo& slot) const;
  std::span<uint8_t> SlotBytes(const SlotInfo& slot);
  // A slot is empty when its first 4 bytes are 0; a name is empty when its first byte is 0.
  bool SlotEmpty(const SlotInfo& slot) const;
  // Numbers inside a slot, at a byte offset from the slot's start; 0 past its capacity
  // or when the slot itself does not lie inside the block.
  int32_t ReadInt(const SlotInfo& slot, uint32_t byte_offset) const;
  float ReadFloat(const SlotInfo& slot, uint32_t byte_offset) const;
  // The one integer of a slot that holds a single number (PluginSize,
  // MusicFirstTune, DeleteTempFolder, ...).
  int32_t SlotNumber(const SlotInfo& slot) const { return ReadInt(slot, 0); }
  // A named field of a parameter block; for a field of a repeated record,
  // that of record `record`. 0 for a record index past the run.
  int32_t ReadInt(const ParamField& f, uint32_t record = 0) const {
    if (f.record != nullptr && record >= f.record->count) return 0;
    return ReadInt(*f.block, f.OffsetIn(record));
  }
  float ReadFloat(const ParamField& f, uint32_t record = 0) const {
    if (f.record != nullptr && record >= f.record->count) return 0.0f;
    return ReadFloat(*f.block, f.OffsetIn(record));
  }
  bool WriteInt(const ParamField& f, int32_t value, uint32_t record = 0) {
    if (f.record != nullptr && record >= f.record->count) return false;
    return WriteInt(f.block->offset + f.OffsetIn(record), value);
  }
  // The slot's text, bounded by its capacity.
  std::string SlotText(const SlotInfo& slot) const;
};

// The offset of the first "KALVDAT\0" in `data`, if any.
std::optional<size_t> FindDemoMagic(std::span<const uint8_t> data);
// True when `data` ends with a whole block: the magic sits kDemoBlockSize bytes before
// its end. This is how a block appended to an executable is found before any magic
// that comes earlier in the file.
bool HasAppendedBlock(std::span<const uint8_t> data);

// Where the block was found.
enum class DemoSource { File, Appended, Builtin };

struct DemoLoadResult {
  DemoDescription demo;
  DemoSource source = DemoSource::Builtin;
  std::string file;   // the file read (for File and Appended)
  // How the block was stored in that file: at `offset`, or at its end
  // (`appended`), plain or compressed (then `stored_size` bytes of frame).
  size_t offset = 0;
  bool appended = false;
  bool compressed = false;
  size_t stored_size = kDemoBlockSize;
  std::string error;  // one line naming the file and the problem; empty on success
  bool ok() const { return error.empty(); }
};

// Reads a whole file; nullopt when it cannot be read, with the reason in `problem` ("no
// such file"). The player passes the platform's file reader; tests pass an in-memory one.
using ReadFileFunction = std::function<std::optional<std::vector<uint8_t>>(const std::string&, std::string& problem)>;

// The block taken from one file's bytes: an appended block when the data ends with one
// (plain, or compressed as kalv-pack stores it in a player), else the block at the first
// magic. Error text when there is no magic or the block is cut off, or when the only
// block is a compressed one that is damaged.
DemoLoadResult DemoFromFileBytes(std::span<const uint8_t> data, const std::string& file);

// Finds the block, in this order: (a) the demo file named on the command line (an error if
// it cannot be used); (b) a block appended to our own executable, plain or compressed (a
// damaged one is passed over silently); (c) the built-in block.
DemoLoadResult LoadDemoDescription(const std::optional<std::string>& demo_file,
                                   const std::string& own_executable_path,
                                   std::span<const uint8_t> builtin,
                                   const ReadFileFunction& read_file);

}  // namespace kalv
