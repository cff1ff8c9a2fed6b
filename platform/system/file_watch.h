// Noticing that files changed, by polling: the caller takes a stamp of each
// file now and then and compares it with the last one. Polling needs no
// thread and no kernel notification, and a test decides when it happens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv {

// What a file looks like from outside: a rewrite, a replacement by rename,
// a removal or a new file all change it.
struct FileStamp {
  bool exists = false;
  int64_t modified_ns = 0;  // last modification, nanoseconds since the epoch
  uint64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` (links followed); a missing file has exists false.
FileStamp StampOfFile(const std::string& path);
std::vector<FileStamp> StampsOfFiles(const std::vector<std::string>& paths);

// A steady clock for pacing and polling intervals (not the show's clock).
uint64_t SteadyMicroseconds();
void SleepMicroseconds(uint64_t micros);

}  // namespace kalv
