// Running another program of ours (kalv-pack for the live preview) without
// waiting for it: it is started, then asked now and then whether it ended.
// No shell is involved; its standard output and error go to files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalv {

struct ChildProcess {
  int pid = -1;
  bool running() const { return pid > 0; }
};

// Starts `program` with `args` (argv[1..]); standard input reads nothing,
// standard output and error are written into the two files (created or
// truncated). Nullopt when it cannot be started.
std::optional<ChildProcess> StartChildProcess(const std::string& program, const std::vector<std::string>& args,
                                              const std::string& stdout_file, const std::string& stderr_file);

// Nullopt while the child runs; once it ended, its exit code (128 + the
// signal for one ended by a signal) and `child` is no longer running.
std::optional<int> PollChildProcess(ChildProcess& child);

// Ends a child that still runs and waits for it.
void StopChildProcess(ChildProcess& child);

// A new private folder under the user's temporary-files folder, ending in
// '/'; empty when none could be made. The caller deletes it.
std::string MakePrivateTempFolder(const std::string& prefix);

}  // namespace kalv
