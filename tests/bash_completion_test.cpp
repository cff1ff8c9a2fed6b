// The bash completions of scripts/completion in a real interactive bash on
// a terminal: readline splits "--scale=i" at the "=" as it does for a user,
// TAB completes, and the line that runs shows what was completed. The value
// lists are the ones kalv checks, and kalv-pack's list has every option its
// help names.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/trace.h"
#include "shell/command_line.h"
#include "tests/tool_run.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;
using namespace testing_tools;

const std::string kCompletions = std::string(KALV_SOURCE_DIR) + "/scripts/completion/";

// Gives every test a work folder whose only entry is "subfolder", so the typed prefix "subf" has
// one match, and an inputrc that keeps readline from ringing the bell into the captured output.
class BashCompletionTest : public FreshFolderTest {
 protected:
  void SetUp() override {
    FreshFolderTest::SetUp();
    fs::create_directories(dir_ / "work/subfolder");
    std::ofstream(dir_ / "inputrc") << "set bell-style none\n";
  }

  // Types `lines` into `bash -i` on a terminal and returns what the
  // programs printed: kalv and kalv-pack are shell functions that print
  // their arguments (kalv --help still runs kalv, for the option list).
  // `setup` runs first.
  std::vector<std::string> TypeIntoBash(const std::vector<std::string>& lines, const std::string& setup = "") {
    int terminal = -1;
    // A pseudo-terminal is needed because bash uses readline, and with it TAB completion, only
    // when its input is a terminal.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      // These strings must stay alive until execve, since the arrays below only point into them.
      const std::string home = "HOME=" + dir_.string(), inputrc = "INPUTRC=" + (dir_ / "inputrc").string();
      const std::string path = std::string("PATH=") + KALV_BINARY_DIR + ":/usr/bin:/bin";
      if (chdir((dir_ / "work").c_str()) != 0) _exit(127);
      char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>("--norc"), const_cast<char*>("--noprofile"),
                            const_cast<char*>("-i"), nullptr};
      // The environment is replaced as a whole, so the settings of whoever runs the tests cannot
      // change the result. PATH puts the built programs first.
      char* const envp[] = {const_cast<char*>(home.c_str()), const_cast<char*>(inputrc.c_str()),
                            const_cast<char*>(path.c_str()), const_cast<char*>("TERM=dumb"), nullptr};
      execve("/bin/bash", argv, envp);
      // Reached only if execve fails. _exit leaves without running the exit handlers or flushing
      // the buffers the child inherited from the test program.
      _exit(127);
    }
    EXPECT_GT(child, 0);
    // ASSERT macros need a function that returns void, so the failure is recorded by EXPECT and
    // the return is written out.
    if (child <= 0) return {};
    // The functions print RESULT and "=" as two printf arguments. The terminal echoes these
    // definitions as well, and the echo does not contain "RESULT=", so the search below finds only
    // what a call printed.
    std::string input = "PS1='$ '; source " + ShellQuote(kCompletions + "kalv") + "; source " +
                        ShellQuote(kCompletions + "kalv-pack") + "\n" +
                        "kalv() { if [[ $1 == --help ]]; then command kalv --help; else printf '%s%s\\n' RESULT \"=$*\"; fi; }\n" +
                        "kalv-pack() { printf '%s%s\\n' RESULT \"=$*\"; }\n" + setup + "\n";
    for (const std::string& line : lines) input += line + "\n";
    input += "exit\n";
    std::string output;
    size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      // Writability is asked for only while input is left. A terminal is nearly always writable,
      // so asking afterwards would make poll return at once and the loop spin.
      pollfd p{terminal, static_cast<short>(POLLIN | (written < input.size() ? POLLOUT : 0)), 0};
      if (poll(&p, 1, 100) < 0) break;
      // Reading comes before the hang-up check, so that the last output is still collected when
      // both are reported together.
      if (p.revents & POLLIN) {
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // bash has left
        output.append(buffer, static_cast<size_t>(n));
      } else if (p.revents & (POLLHUP | POLLERR)) {
        break;
      }
      // One character at a time, so readline sees each TAB as a user's.
      if ((p.revents & POLLOUT) && written < input.size()) {
        if (write(terminal, input.data() + written, 1) == 1) ++written;
        // Gives bash 50 ms to complete or run the line before more characters arrive.
        if (input[written - 1] == '\t' || input[written - 1] == '\n') usleep(50000);
      }
    }
    // Usually bash has left by now. If the time ran out instead, the kill keeps waitpid from
    // blocking forever.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(terminal);
    std::vector<std::string> results;
    // The match stops at a carriage return because the terminal turns each newline into "\r\n".
    const std::regex result("RESULT=([^\r\n]*)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), result); it != std::sregex_iterator(); ++it) {
      results.push_back((*it)[1]);
    }
    // Every typed line should print one result, whether or not TAB completed anything. The whole
    // output is shown otherwise.
    EXPECT_EQ(results.size(), lines.size()) << output;
    return results;
  }
};

TEST_F(BashCompletionTest, TabCompletesOptionsAndTheirValuesInARealBash) {
  struct Case {
    const char* typed;
    // The arguments alone, without the command's name, because the shell function prints "$*".
    const char* runs;
  };
  // Each prefix is meant to have a single match, so one TAB finishes it. In a list, only the part
  // after the last comma is completed: "music,scre" keeps "music".
  const Case cases[] = {
      {"kalv --scale=i\t", "--scale=integer"},
      {"kalv --scale=st\t", "--scale=stretch"},
      {"kalv --trace=mu\t", "--trace=music"},
      {"kalv --trace=music,scre\t", "--trace=music,screenshot"},
      {"kalv --trace=timeline,cp\t", "--trace=timeline,cpu"},
      {"kalv --png=subf\t", "--png=subfolder/"},
      {"kalv --shots=subf\t", "--shots=subfolder/"},
      {"kalv --hea\t", "--headless"},
      {"kalv --allow-\t", "--allow-plugin"},
      {"kalv-pack --len\t", "--lenient"},
      {"kalv-pack --field\t", "--field-tables"},
      {"kalv-pack ne\t", "new"},
      {"kalv-pack new subf\t", "new subfolder/"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.typed);
  const std::vector<std::string> results = TypeIntoBash(lines);
  // The second bound matters because a wrong number of results is reported without stopping the
  // test.
  for (size_t i = 0; i < std::size(cases) && i < results.size(); ++i) {
    std::string ran = results[i];
    while (!ran.empty() && ran.back() == ' ') ran.pop_back();
    EXPECT_EQ(ran, cases[i].runs) << "typed: " << cases[i].typed;
  }
}

// With "=" taken out of COMP_WORDBREAKS, bash hands over "--scale=f" as one word and not as three.
// The completions have to give the same result in both settings.
TEST_F(BashCompletionTest, ValuesCompleteAlsoWhenEqualsSignsDoNotSplitWords) {
  const std::vector<std::string> results =
      TypeIntoBash({"kalv --scale=f\t", "kalv --trace=files,ke\t"}, "COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}");
  EXPECT_EQ(results, (std::vector<std::string>{"--scale=fit", "--trace=files,keys"}));
}

// A bash variable of a completion file, as words.
std::set<std::string> CompletionWords(const fs::path& dir, const std::string& file, const std::string& variable) {
  // The variable is left unquoted so that the shell splits it and printf writes one word on each
  // line.
  const auto run = RunShell(dir, "source " + ShellQuote(kCompletions + file) +
                                                           " && printf '%s\\n' $" + variable);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::set<std::string> words;
  std::istringstream in(run.out);
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

using BashCompletionListsTest = FreshFolderTest;

// Comparing sets ignores order and repeats, but catches a value missing on either side.
TEST_F(BashCompletionListsTest, ValueListsAreTheOnesKalvChecks) {
  EXPECT_EQ(CompletionWords(dir_, "kalv", "_kalv_trace_kinds"), std::set<std::string>(std::begin(kTraceKinds), std::end(kTraceKinds)));
  EXPECT_EQ(CompletionWords(dir_, "kalv", "_kalv_scale_modes"), std::set<std::string>(std::begin(kScaleModes), std::end(kScaleModes)));
}

TEST_F(BashCompletionListsTest, KalvPackCompletesEveryOptionItsHelpNames) {
  const auto help = RunShell(dir_, "kalv-pack --help");
  ASSERT_EQ(help.exit_code, 0);
  const std::set<std::string> offered = CompletionWords(dir_, "kalv-pack", "_kalv_pack_options");
  // An option counts only at the start or after white space or "(", so the "-pack" in "kalv-pack"
  // is not taken for one. The option itself is the second group.
  const std::regex option(R"((^|[\s(])(--?[a-z][a-z-]*))");
  int named = 0;
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
    ++named;
    EXPECT_EQ(offered.count((*it)[2]), 1u) << (*it)[2] << " is not completed";
  }
  // Without this, a change in the help's layout that left the pattern with no matches would let
  // the loop pass unnoticed.
  EXPECT_GT(named, 5);
  // Both files are loaded into one shell, which shows that neither replaces the other's
  // registration.
  const auto registered = RunShell(dir_, "source " + ShellQuote(kCompletions + "kalv") +
                                                                  "; source " + ShellQuote(kCompletions + "kalv-pack") +
                                                                  "; complete -p kalv kalv-pack");
  EXPECT_EQ(registered.out, "complete -F _kalv kalv\ncomplete -F _kalv_pack kalv-pack\n");
}

}  // namespace
}  // namespace kalv
