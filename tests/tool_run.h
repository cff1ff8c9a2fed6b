// Running our programs (or a shell line that uses them) from a test: in a
// folder, with the build folder first on PATH, stdout and stderr caught.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kalv::testing_tools {

struct ToolRun {
  int exit_code = -1;
  std::string out, err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadTextFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `line` with bash in `dir` (which also receives the caught output as
// .run_stdout and .run_stderr, removed again). kalv and kalv-pack are found
// on PATH in the build folder. A hang ends as exit code 124 after `seconds`.
inline ToolRun RunShell(const std::filesystem::path& dir, const std::string& line, int seconds = 120) {
  const std::filesystem::path out = dir / ".run_stdout", err = dir / ".run_stderr";
  const std::string cmd = "cd " + ShellQuote(dir.string()) + " && PATH=" + ShellQuote(KALV_BINARY_DIR) +
                          ":\"$PATH\" timeout " + std::to_string(seconds) + " bash -c " + ShellQuote(line) +
                          " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " </dev/null";
  const int status = std::system(cmd.c_str());
  ToolRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadTextFile(out);
  r.err = ReadTextFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace kalv::testing_tools
