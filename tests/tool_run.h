// Running our programs (or a shell line that uses them) from a test: in a
// folder, with the build folder first on PATH, stdout and stderr caught;
// and a fresh folder for each test to run them in.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A fresh, empty folder for each test (dir_), named by the test and the
// process, removed afterwards.
class FreshFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("kalv_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

}  // namespace kalv::testing_tools
