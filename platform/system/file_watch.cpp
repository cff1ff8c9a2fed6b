/*
 * Reduces stat results to stamps that compare by value, and supplies the monotonic clock and sleep
 * for spacing the polls.
 */
#include "platform/system/file_watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace kalv {

FileStamp StampOfFile(const std::string& path) {
  struct stat st {};
  // Every stat failure, not just a missing file, gives the default stamp, so two failures compare
  // equal.
  if (::stat(path.c_str(), &st) != 0) return {};
  FileStamp s;
  s.exists = true;
  s.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<uint64_t>(st.st_size);
  s.inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

std::vector<FileStamp> StampsOfFiles(const std::vector<std::string>& paths) {
  std::vector<FileStamp> stamps;
  stamps.reserve(paths.size());
  for (const std::string& path : paths) stamps.push_back(StampOfFile(path));
  return stamps;
}

uint64_t SteadyMicroseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void SleepMicroseconds(uint64_t micros) {
  timespec left{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000 * 1000)};
  // An interrupting signal leaves the unslept time in left, so the loop resumes with the remainder
  // instead of starting over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace kalv
