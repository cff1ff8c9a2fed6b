// What a description may make the player do beyond drawing: run a plugin
// module (only with --allow-plugin, never for --dump-settings) and open an
// exit document (only files inside the engine's folder, links resolved).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/jcalg1/jcalg1.h"
#include "platform/system/system.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/initialise.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

TEST(FileInsideAFolder, OnlyNamesThatStayInside) {
  struct Case {
    const char* name;
    bool allowed;
  } cases[] = {
      {"readme.txt", true},       {"read..me.txt", true},     {"docs/readme.txt", true},
      {"docs\\..x\\a.txt", true}, {"...", true},              {"a..", true},
      {"", false},                {"/etc/passwd", false},     {"\\share\\x", false},
      {"..", false},              {"../x.txt", false},        {"docs/../../x", false},
      {"docs\\..\\x", false},     {"a/..", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameStaysInside(c.name), c.allowed) << c.name;
}

// Links are followed before the check: a file or a sub-folder linked to
// somewhere outside is refused whatever its name; links that stay inside,
// and a folder that is itself reached through a link, are fine.
TEST(FileInsideAFolder, LinksAreResolvedBeforeTheCheck) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("kalv_inside_test_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  root = fs::canonical(root);  // the resolved paths are compared
  const fs::path player = root / "player", outside = root / "outside";
  fs::create_directories(player / "docs");
  fs::create_directories(outside);
  std::ofstream(player / "readme.txt") << "inside";
  std::ofstream(player / "docs" / "a.txt") << "inside";
  std::ofstream(outside / "secret.txt") << "outside";
  fs::create_symlink("../outside/secret.txt", player / "secret.txt");
  fs::create_symlink(outside, player / "linked");
  fs::create_symlink("readme.txt", player / "again.txt");
  fs::create_symlink("docs", player / "papers");
  fs::create_symlink(player, root / "player-link");
  struct Case {
    fs::path folder;
    const char* name;
    fs::path resolved;  // empty: refused
  } cases[] = {
      {player, "readme.txt", player / "readme.txt"},
      {player, "docs/a.txt", player / "docs" / "a.txt"},
      {player, "again.txt", player / "readme.txt"},
      {player, "papers/a.txt", player / "docs" / "a.txt"},
      {root / "player-link", "readme.txt", player / "readme.txt"},
      {player, "secret.txt", {}},
      {player, "linked/secret.txt", {}},
      {player, "missing.txt", {}},
      {player, "../outside/secret.txt", {}},
      {player, ".", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolvedFileInside(c.folder.string() + "/", c.name), c.resolved.string());
  }
  fs::remove_all(root);
}

// The zlib library this program runs with, packed into the plugin slot, with
// a harmless function as its start-up export.
std::unique_ptr<Engine> EngineWithPlugin() {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  Dl_info info{};
  // dladdr gives the path of the loaded object that holds zlibVersion, so the slot gets a real
  // module that exports the name written below.
  if (dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0 || !info.dli_fname) return nullptr;
  const std::vector<uint8_t> image = ReadWholeFile(info.dli_fname).value_or(std::vector<uint8_t>{});
  const std::vector<uint8_t> packed = Jcalg1Encode(image, 1u << 20);
  std::span<uint8_t> slot_bytes = e->demo.SlotBytes(slot::PluginModule);
  // An unreadable module or one that packs larger than the slot gives null, which the caller
  // asserts on; this must come before the copy, which does no bounds check.
  if (image.empty() || packed.size() > slot_bytes.size()) return nullptr;
  std::copy(packed.begin(), packed.end(), slot_bytes.begin());
  // The size stored is that of the packed bytes, not of the module after unpacking.
  e->demo.WriteInt(slot::PluginSize.offset, static_cast<int32_t>(packed.size()));
  const std::string name = "zlibVersion";
  std::copy(name.begin(), name.end(), e->demo.SlotBytes(slot::PluginStartupExport).begin());
  e->demo.WriteInt(setting::FunctionKeysOn, 1);
  return e;
}

// The dump setting outranks permission: with it on, nothing is loaded and nothing counts as
// refused, even when plugins are allowed. Refusal is reported only for a normal run without
// permission.
TEST(PluginModule, LoadedOnlyWhenAllowedAndNeverForTheSettingsDump) {
  struct Case {
    bool allow, dump, loaded, refused;
  } cases[] = {
      {false, false, false, true},
      {true, false, true, false},
      {true, true, false, false},
      {false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allow ? "allowed" : "not allowed") + (c.dump ? ", dump" : ""));
    auto e = EngineWithPlugin();
    ASSERT_NE(e, nullptr);
    // Both options have to be in place before InitialiseEngine, since the load or refusal is
    // already decided when it returns.
    e->options.allow_plugin = c.allow;
    e->options.dump_settings = c.dump;
    InitPlatform(e->platform, MakeHeadlessBackend(HeadlessOptions{}), 1);
    // A refused plugin does not make initialisation fail; it is expected to succeed in all four
    // cases.
    ASSERT_TRUE(InitialiseEngine(*e));
    EXPECT_EQ(e->plugin.library.handle != nullptr, c.loaded);
    EXPECT_EQ(e->plugin.startup != nullptr, c.loaded);
    EXPECT_EQ(e->plugin.refused, c.refused);
    ShutDownPlugin(*e);
    ShutdownPlatform(e->platform);
  }
}

}  // namespace
}  // namespace kalv
