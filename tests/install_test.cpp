// cmake --install puts the programs, their manual pages (with the sections
// the help texts leave out), the bash completions and the documentation
// with its pictures where an installed copy finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using namespace testing_tools;

using InstallTest = FreshFolderTest;

TEST_F(InstallTest, InstallsProgramsManualPagesCompletionsAndDocs) {
  const auto run = RunShell(dir_, "cmake --install " + ShellQuote(KALV_BINARY_DIR) + " --prefix " +
                                         ShellQuote(dir_.string()));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (const char* file : {"bin/kalv", "bin/kalv-pack", "share/bash-completion/completions/kalv",
                           "share/bash-completion/completions/kalv-pack", "share/doc/kalv/README.md",
                           "share/doc/kalv/manifest.md", "share/doc/kalv/first_intro.md",
                           "share/doc/kalv/script.md", "share/doc/kalv/charset_layout.png"}) {
    EXPECT_TRUE(fs::is_regular_file(dir_ / file)) << file;
  }
  struct Page {
    const char* file;
    std::vector<const char*> sections;
  };
  const Page pages[] = {
      {"share/man/man1/kalv.1", {"SYNOPSIS", "DESCRIPTION", "KEYS", "EXIT STATUS", "FILES", "ENVIRONMENT", "SEE ALSO"}},
      {"share/man/man1/kalv-pack.1", {"SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "ENVIRONMENT", "SEE ALSO"}},
  };
  for (const Page& page : pages) {
    const std::string text = ReadTextFile(dir_ / page.file);
    for (const char* section : page.sections) {
      EXPECT_NE(text.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << page.file << ": " << section;
    }
  }
  // Every picture and page the installed docs link to is installed beside them.
  const fs::path docs = dir_ / "share/doc/kalv";
  const std::regex link(R"(\]\(([A-Za-z0-9_./-]+\.(png|md))(#[a-z0-9-]*)?\))");
  for (const auto& entry : fs::directory_iterator(docs)) {
    if (entry.path().extension() != ".md") continue;
    const std::string text = ReadTextFile(entry.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      if (target.rfind("docs/", 0) == 0) continue;  // README.md names them from the source's top
      EXPECT_TRUE(fs::exists(docs / target)) << entry.path().filename() << " links to " << target;
    }
  }
}

}  // namespace
}  // namespace kalv
