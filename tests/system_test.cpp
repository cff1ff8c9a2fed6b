// System services: folders, whole-file reads and writes, deleting a folder
// tree without following links, opening a document and formatting the date.
#include "platform/system/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kalv {
namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the system services against the real file system, environment and processes, mostly in
// a temporary folder that SystemFiles makes for each test and deletes afterwards. Small helpers
// inspect the results with plain system calls and streams, so the functions under test do not
// vouch for their own results. ScopedEnv and Unprivileged change state of the whole process and
// put it back when they go out of scope. As locals of a test body they do so before TearDown runs,
// which itself relies on DeleteFolderTree.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable for the test, which differs from setting it to an empty
  // string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The text is copied because the pointer from getenv need not survive the setenv below; had_
    // tells a variable that was empty from one that was not set.
    if (had_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

std::set<std::string> List(const std::string& folder) {
  std::set<std::string> names;
  // A folder that cannot be opened gives the same empty set as one with nothing in it.
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a link whose target is gone still exists here.
  return lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // Links are not followed, so a link to a folder is not a folder here.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  // Drops the file type and keeps the permission, set-ID and sticky bits. If lstat failed, the
  // zeroed structure gives 0.
  return st.st_mode & 07777;
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadText(const std::string& path) {
  // A missing file reads as an empty string, so a test that expects "" needs another check that
  // the file is there.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Root ignores file permissions, so permission tests switch the effective
// user to "nobody" when the tests run as root, and back afterwards.
class Unprivileged {
 public:
  explicit Unprivileged(const std::string& folder) {
    if (geteuid() != 0) return;
    // The folder is handed over first, while the process is still root, because the new user could
    // not do it and would be unable to create anything in there. Only the folder itself changes
    // owner, not what it already holds.
    if (chown(folder.c_str(), kNobody, kNobody) == 0 && seteuid(kNobody) == 0) switched_ = true;
  }
  ~Unprivileged() {
    if (switched_) {
      // Only the effective user was changed, so the process may still return to root.
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  bool Switched() const { return switched_; }
  // Meant to be asked after an object was made: the answer is still false if root could not
  // switch.
  static bool PermissionsApply() { return geteuid() != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool switched_ = false;
};

class SystemFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = TempFilesFolder() + "kalv-system-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { EXPECT_TRUE(DeleteFolderTree(dir_)); }
  std::string dir_;
};

// --- Folders -------------------------------------------------------------

TEST(SystemFolders, TempFilesFolderFromTheEnvironment) {
  struct Case {
    const char* tmpdir;
    const char* want;
  } cases[] = {
      {nullptr, "/tmp/"},           {"/var/scratch", "/var/scratch/"}, {"/var/scratch/", "/var/scratch/"},
      {"relative/dir", "/tmp/"},    {"", "/tmp/"},                     {"/", "/"},
  };
  // Only an absolute TMPDIR is taken; an unset, empty or relative one gives /tmp/. The result ends
  // in one slash, so "/var/scratch" gains one while "/var/scratch/" and "/" stay as they are.
  for (const Case& c : cases) {
    ScopedEnv env("TMPDIR", c.tmpdir);
    EXPECT_EQ(TempFilesFolder(), c.want) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST(SystemFolders, EngineFolderIsWhereTheExecutableIs) {
  const std::string folder = EngineFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(folder + "kalv_tests", EngineExecutablePath());
  struct stat here {}, built {};
  ASSERT_EQ(stat(folder.c_str(), &here), 0);
  ASSERT_EQ(stat(KALV_BINARY_DIR "/tests", &built), 0);
  // Inode numbers are compared instead of text, because one folder can be reached by differently
  // spelled paths.
  EXPECT_EQ(here.st_ino, built.st_ino);
}

TEST_F(SystemFiles, CreateFoldersMakesEveryMissingLevel) {
  EXPECT_TRUE(CreateFolders(dir_ + "a/b/c"));
  EXPECT_TRUE(IsFolder(dir_ + "a/b/c"));
  EXPECT_TRUE(CreateFolders(dir_ + "a/b/c"));     // already there
  EXPECT_TRUE(CreateFolders(dir_ + "a/b/d/"));    // trailing separator
  EXPECT_TRUE(CreateFolders(dir_ + "a//b/e"));    // doubled separator
  EXPECT_TRUE(IsFolder(dir_ + "a/b/d"));
  EXPECT_TRUE(IsFolder(dir_ + "a/b/e"));
  EXPECT_FALSE(CreateFolders(""));
}

TEST_F(SystemFiles, PrivateModeMakesOwnerOnlyFolders) {
  ASSERT_EQ(mkdir((dir_ + "shared").c_str(), 0755), 0);
  // mkdir's mode is reduced by the umask; chmod sets exactly 0755, which the check below depends
  // on.
  ASSERT_EQ(chmod((dir_ + "shared").c_str(), 0755), 0);
  EXPECT_TRUE(CreateFolders(dir_ + "shared/p/q", true));
  EXPECT_EQ(Mode(dir_ + "shared"), 0755u);  // existing folders keep their mode
  EXPECT_EQ(Mode(dir_ + "shared/p"), 0700u);
  EXPECT_EQ(Mode(dir_ + "shared/p/q"), 0700u);
}

TEST_F(SystemFiles, CreateFoldersFailsOnAFileInTheWay) {
  WriteText(dir_ + "f", "x");
  // The path exists, but success means that a folder is there, so a file as the last part fails
  // too.
  EXPECT_FALSE(CreateFolders(dir_ + "f"));
  EXPECT_FALSE(CreateFolders(dir_ + "f/x/y"));
  EXPECT_FALSE(Exists(dir_ + "f/x"));
  EXPECT_EQ(ReadText(dir_ + "f"), "x");
}

// --- Whole files -----------------------------------------------------------

TEST_F(SystemFiles, WriteWholeFileWritesAndReplaces) {
  const std::string path = dir_ + "data.bin";
  ASSERT_TRUE(WriteWholeFile(path, B("first contents")));
  EXPECT_EQ(ReadText(path), "first contents");
  ASSERT_TRUE(WriteWholeFile(path, B("two")));
  EXPECT_EQ(ReadText(path), "two");
  ASSERT_TRUE(WriteWholeFile(path, {}));
  EXPECT_EQ(ReadText(path), "");
  // The exact listing also proves that the empty write above left a file, which the empty text
  // alone would not.
  EXPECT_EQ(List(dir_), std::set<std::string>{"data.bin"});  // no temporary left over
}

TEST_F(SystemFiles, FailedWritesLeaveNothingBehind) {
  EXPECT_FALSE(WriteWholeFile(dir_ + "missing/file", B("x")));
  EXPECT_TRUE(List(dir_).empty());

  ASSERT_EQ(mkdir((dir_ + "folder").c_str(), 0755), 0);
  EXPECT_FALSE(WriteWholeFile(dir_ + "folder", B("x")));  // a folder is in the way
  EXPECT_FALSE(WriteWholeFile(dir_ + "folder/", B("x")));
  EXPECT_EQ(List(dir_), std::set<std::string>{"folder"});
  EXPECT_TRUE(List(dir_ + "folder").empty());
}

TEST_F(SystemFiles, AWriteCutShortKeepsTheOldFile) {
  const std::string path = dir_ + "kept.txt";
  ASSERT_TRUE(WriteWholeFile(path, B("old")));
  // A file size limit makes the write itself fail part way.
  struct sigaction ignore {}, old_action {};
  // By default SIGXFSZ ends the process. With the signal ignored, the write that goes beyond the
  // limit returns an error instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so it can be raised again afterwards. The 5000 bytes written
  // below cannot fit into 1000.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteWholeFile(path, Bytes(5000, 'x'));
  // The limit and the signal handling are put back before any result is checked, so that a failed
  // check cannot return early and leave them changed for later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(path), "old");
  EXPECT_EQ(List(dir_), std::set<std::string>{"kept.txt"});
}

TEST_F(SystemFiles, WriteIntoAReadOnlyFolderFails) {
  // Created before the folder and the file, so that both belong to the unprivileged user and the
  // mode bits really apply.
  Unprivileged user(dir_);
  if (!Unprivileged::PermissionsApply()) GTEST_SKIP() << "running as root without an unprivileged user";
  ASSERT_EQ(mkdir((dir_ + "ro").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(dir_ + "ro/file", B("before")));
  // No entry can be added, renamed or removed in a folder with mode 0555. It stays that way at the
  // end, so TearDown has to delete it as it is.
  ASSERT_EQ(chmod((dir_ + "ro").c_str(), 0555), 0);
  EXPECT_FALSE(WriteWholeFile(dir_ + "ro/file", B("after")));
  EXPECT_EQ(ReadText(dir_ + "ro/file"), "before");
  EXPECT_EQ(List(dir_ + "ro"), std::set<std::string>{"file"});
}

TEST_F(SystemFiles, ReadWholeFileReadsRegularFilesOnly) {
  WriteText(dir_ + "text", "hello\nworld");
  WriteText(dir_ + "empty", "");
  ASSERT_EQ(mkfifo((dir_ + "fifo").c_str(), 0600), 0);
  const auto text = ReadWholeFile(dir_ + "text");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, B("hello\nworld"));
  const auto empty = ReadWholeFile(dir_ + "empty");
  // An empty file is a successful read of zero bytes, unlike the failures below, which hold no
  // value at all.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(ReadWholeFile(dir_ + "missing").has_value());
  EXPECT_FALSE(ReadWholeFile(dir_).has_value());
  EXPECT_FALSE(ReadWholeFile(dir_ + "fifo").has_value());  // refused, without waiting for a writer
  EXPECT_FALSE(ReadWholeFile("").has_value());
}

// --- Deleting a folder tree -------------------------------------------------

TEST_F(SystemFiles, DeleteFolderTreeRemovesReadOnlyPartsAndNeverFollowsLinks) {
  // Makes the permissions below count when the tests run as root, who would pass through them
  // unhindered.
  Unprivileged user(dir_);
  const std::string tree = dir_ + "tree/", outside = dir_ + "outside/";
  ASSERT_TRUE(CreateFolders(tree + "deep/a/b/c"));
  ASSERT_TRUE(CreateFolders(tree + "readonly"));
  ASSERT_TRUE(CreateFolders(tree + "locked"));
  ASSERT_TRUE(CreateFolders(outside + "inner"));
  WriteText(tree + "file", "f");
  WriteText(tree + "deep/a/b/c/file", "d");
  WriteText(tree + "readonly/inner", "r");
  WriteText(tree + "locked/secret", "s");
  WriteText(outside + "keep.txt", "keep");
  WriteText(outside + "inner/also.txt", "also");
  ASSERT_EQ(chmod((tree + "file").c_str(), 0444), 0);
  ASSERT_EQ(chmod((tree + "readonly/inner").c_str(), 0444), 0);
  ASSERT_EQ(chmod((tree + "readonly").c_str(), 0555), 0);
  // With mode 0 the owner can neither list nor enter the folder, so deleting its contents takes a
  // change of mode first. The file inside is written before this for the same reason.
  ASSERT_EQ(chmod((tree + "locked").c_str(), 0), 0);
  ASSERT_EQ(chmod((outside + "keep.txt").c_str(), 0444), 0);
  // Set last, since nothing can be created in the folder afterwards. The mode is also evidence: a
  // deletion that changed permissions through folder_link would show up in the checks below.
  ASSERT_EQ(chmod(outside.c_str(), 0555), 0);
  ASSERT_EQ(symlink(outside.c_str(), (tree + "folder_link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "keep.txt").c_str(), (tree + "readonly_file_link").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "nowhere").c_str(), (tree + "dangling").c_str()), 0);

  EXPECT_TRUE(DeleteFolderTree(tree));
  EXPECT_FALSE(Exists(dir_ + "tree"));
  // The link targets outside are untouched, permissions included.
  EXPECT_EQ(ReadText(outside + "keep.txt"), "keep");
  // The inner folder is not made read-only as outside is, so a deletion that went through the link
  // could really remove this file.
  EXPECT_EQ(ReadText(outside + "inner/also.txt"), "also");
  EXPECT_EQ(Mode(outside + "keep.txt"), 0444u);
  EXPECT_EQ(Mode(outside), 0555u);
  chmod(outside.c_str(), 0755);
}

TEST_F(SystemFiles, DeleteFolderTreeOnALinkRemovesOnlyTheLink) {
  ASSERT_TRUE(CreateFolders(dir_ + "target"));
  WriteText(dir_ + "target/keep", "k");
  ASSERT_EQ(symlink((dir_ + "target").c_str(), (dir_ + "link").c_str()), 0);
  EXPECT_TRUE(DeleteFolderTree(dir_ + "link"));
  EXPECT_FALSE(Exists(dir_ + "link"));
  EXPECT_EQ(ReadText(dir_ + "target/keep"), "k");
  EXPECT_TRUE(DeleteFolderTree(dir_ + "link/"));  // nothing there any more
}

TEST_F(SystemFiles, DeleteFolderTreeRefusesRootsAndAcceptsMissingPaths) {
  // A path that does not exist counts as deleted, because nothing remains there.
  EXPECT_TRUE(DeleteFolderTree(dir_ + "never-created"));
  EXPECT_FALSE(DeleteFolderTree(""));
  EXPECT_FALSE(DeleteFolderTree("/"));
  // A last part of "." or ".." is refused. The second would name the parent, the folder for all
  // temporary files.
  EXPECT_FALSE(DeleteFolderTree(dir_ + "."));
  EXPECT_FALSE(DeleteFolderTree(dir_ + ".."));
  EXPECT_TRUE(IsFolder(dir_));
}

TEST_F(SystemFiles, DeleteFolderTreeReportsWhatRemained) {
  // A folder of another user inside the tree cannot be emptied.
  if (geteuid() != 0) GTEST_SKIP() << "needs a folder owned by another user";
  ASSERT_TRUE(CreateFolders(dir_ + "tree/foreign"));
  WriteText(dir_ + "tree/foreign/file", "x");
  WriteText(dir_ + "tree/mine", "m");
  ASSERT_EQ(chmod((dir_ + "tree/foreign").c_str(), 0755), 0);
  // The tree and the file "mine" go to the unprivileged user, who may then remove entries from the
  // tree. The folder "foreign" stays with root, so that user can read it but not take its file
  // out.
  ASSERT_EQ(chown((dir_ + "tree").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((dir_ + "tree/mine").c_str(), 65534, 65534), 0);
  bool deleted = true;
  {
    // The inner block limits the switch of user to the deletion; the checks after it run as root
    // again.
    Unprivileged user(dir_);
    if (!user.Switched()) GTEST_SKIP() << "cannot switch to an unprivileged user";
    deleted = DeleteFolderTree(dir_ + "tree");
  }
  EXPECT_FALSE(deleted);
  EXPECT_EQ(ReadText(dir_ + "tree/foreign/file"), "x");
  // One part that cannot be deleted does not keep the others from going, whatever the order in
  // which they are met.
  EXPECT_FALSE(Exists(dir_ + "tree/mine"));
}

// --- Opening a document -------------------------------------------------------

// Waits (bounded) for a condition that another process makes true.
template <typename F>
bool Eventually(F condition) {
  // At most 1000 waits of 10 ms, about ten seconds, then one last try.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Children of this process that have ended but were not collected.
int ZombieChildren() {
  int zombies = 0;
  const std::string self = std::to_string(getpid());
  if (DIR* d = opendir("/proc")) {
    while (const dirent* e = readdir(d)) {
      // In /proc, the entries whose names are numbers stand for processes.
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const std::string stat = ReadText(std::string("/proc/") + e->d_name + "/stat");
      // The command name stands in parentheses and may itself contain spaces or a parenthesis, so
      // the last one is looked for. From "12 (a) b) Z 7" the rest is " Z 7": state Z, parent 7.
      const size_t close = stat.rfind(')');
      // A process can end between the listing and the read; its text is then empty and it is
      // skipped.
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 1));
      std::string state, ppid;
      fields >> state >> ppid;
      if (ppid == self && state == "Z") ++zombies;
    }
    closedir(d);
  }
  return zombies;
}

class SystemOpenDocument : public SystemFiles {
 protected:
  // A stand-in opener on PATH that records its arguments and working folder.
  void InstallOpener() {
    ASSERT_TRUE(CreateFolders(dir_ + "bin"));
    // The script logs three lines: the number of arguments, the first one and the working folder.
    // It writes to a ".part" file and renames it, so once the log exists it is complete. mv has a
    // full path because the tests reduce PATH to this one folder.
    WriteText(dir_ + "bin/xdg-open",
              "#!/bin/sh\n"
              "printf '%s\\n' \"$#\" \"$1\" \"$(pwd)\" > \"$KALV_OPEN_LOG.part\"\n"
              "exec /bin/mv \"$KALV_OPEN_LOG.part\" \"$KALV_OPEN_LOG\"\n");
    ASSERT_EQ(chmod((dir_ + "bin/xdg-open").c_str(), 0755), 0);
  }
};

TEST_F(SystemOpenDocument, StartsTheOpenerWithOneArgumentInTheWorkingFolder) {
  InstallOpener();
  ASSERT_TRUE(CreateFolders(dir_ + "work folder"));
  const std::string log = dir_ + "opened.log";
  // PATH is replaced, not extended, so an opener installed on the machine cannot be started
  // instead.
  ScopedEnv path("PATH", (dir_ + "bin").c_str());
  ScopedEnv log_env("KALV_OPEN_LOG", log.c_str());
  // Shell syntax in the name stays part of the one argument.
  const std::string document = dir_ + "read me; $(touch oops) 'x'.txt";
  ASSERT_TRUE(OpenDocument(document, dir_ + "work folder"));
  ASSERT_TRUE(Eventually([&] { return Exists(log); }));
  // The leading 1 is the argument count: spaces, quotes and the semicolon did not split the name.
  EXPECT_EQ(ReadText(log), "1\n" + document + "\n" + dir_ + "work folder\n");
  EXPECT_FALSE(Exists(dir_ + "work folder/oops"));
  // The opener may still be running when its log appears, so its collection is waited for.
  EXPECT_TRUE(Eventually([] { return ZombieChildren() == 0; }));
}

TEST_F(SystemOpenDocument, FailsWhenTheOpenerCannotStart) {
  InstallOpener();
  ASSERT_TRUE(CreateFolders(dir_ + "empty"));
  {
    ScopedEnv path("PATH", (dir_ + "empty").c_str());
    EXPECT_FALSE(OpenDocument(dir_ + "doc.txt", dir_));
  }
  ScopedEnv path("PATH", (dir_ + "bin").c_str());
  ScopedEnv log_env("KALV_OPEN_LOG", (dir_ + "never.log").c_str());
  // Here the opener can be found but the working folder cannot be entered, and the caller must
  // learn of that as well.
  EXPECT_FALSE(OpenDocument(dir_ + "doc.txt", dir_ + "no such folder"));
  EXPECT_TRUE(Eventually([] { return ZombieChildren() == 0; }));
  EXPECT_FALSE(Exists(dir_ + "never.log"));
}

// --- Date and time -----------------------------------------------------------

TEST(SystemDateTime, TokensBecomeTwoDigitsInAnyCase) {
  ScopedEnv tz("TZ", "UTC");
  // Makes the C library take up the new TZ value, which not all of its time functions do by
  // themselves.
  tzset();
  const std::time_t when = 1296741909;  // 2011-02-03 14:05:09 UTC
  // A token is a percent sign and one of the known letters twice, in either case. In "%%yy" the
  // first sign is followed by another, so it stays and "%yy" becomes 11. In "%yyy" the token ends
  // after two letters and the third is left over. Anything else, such as "%ym" or a sign at the
  // end, is copied unchanged.
  struct Case {
    const char* pattern;
    const char* want;
  } cases[] = {
      {"KALV_Shot%yy%mm%dd%hh%ii%ss.BMP", "KALV_Shot110203140509.BMP"},
      {"%YY-%Mm-%dD %HH:%Ii:%sS", "11-02-03 14:05:09"},
      {"%y%m%", "%y%m%"},
      {"%%yy", "%11"},
      {"%yyy", "11y"},
      {"%xx %ym 100%", "%xx %ym 100%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, when), c.want) << c.pattern;
}

TEST(SystemDateTime, UsesTheLocalTimeZone) {
  const std::time_t when = 1296741909;
  // In a TZ value the sign counts westwards, the reverse of the usual notation. "UTC-2" is
  // therefore ahead, 14:05 becoming 16:05, and "UTC+15" is behind, 14:05 on the 3rd becoming 23:05
  // on the 2nd.
  struct Case {
    const char* tz;
    const char* want;
  } cases[] = {
      {"UTC", "110203140509"},
      {"UTC-2", "110203160509"},   // two hours east
      {"UTC+15", "110202230509"},  // the day before
  };
  for (const Case& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    // There is no tzset call between the cases, so FormatDateTime itself has to notice that TZ has
    // changed.
    EXPECT_EQ(FormatDateTime("%yy%mm%dd%hh%ii%ss", when), c.want) << c.tz;
  }
  // The last ScopedEnv is gone and TZ has its old value again; this brings the C library's zone
  // back in line with it for later tests.
  tzset();
}

}  // namespace
}  // namespace kalv
