// Library images loaded from memory: a real shared library's bytes give a
// working private copy; anything else gives no handle.
#include "platform/system/library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/system/system.h"

namespace kalv {
namespace {

// The bytes of the zlib shared library this test program runs with.
std::vector<uint8_t> ZlibImage() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0 || !info.dli_fname) return {};
  return ReadWholeFile(info.dli_fname).value_or(std::vector<uint8_t>{});
}

TEST(Library, LoadsAPrivateCopyFromMemoryAndCallsAnExport) {
  const std::vector<uint8_t> image = ZlibImage();
  ASSERT_GT(image.size(), 1000u);
  LoadedLibrary lib = LoadLibraryFromMemory(image);
  ASSERT_NE(lib.handle, nullptr);
  void* symbol = LookupExport(lib, "zlibVersion");
  ASSERT_NE(symbol, nullptr);
  // A second copy, not the one the program itself is linked with.
  EXPECT_NE(symbol, reinterpret_cast<void*>(&zlibVersion));
  using VersionFn = const char* (*)();
  EXPECT_STREQ(reinterpret_cast<VersionFn>(symbol)(), zlibVersion());
  EXPECT_EQ(LookupExport(lib, "NoSuchExport"), nullptr);
  EXPECT_EQ(LookupExport(lib, ""), nullptr);
  FreeLibraryImage(lib);
  EXPECT_EQ(lib.handle, nullptr);
  FreeLibraryImage(lib);  // freeing twice is harmless
  EXPECT_EQ(LookupExport(lib, "zlibVersion"), nullptr);
}

TEST(Library, EveryLoadIsItsOwnCopy) {
  const std::vector<uint8_t> image = ZlibImage();
  LoadedLibrary a = LoadLibraryFromMemory(image), b = LoadLibraryFromMemory(image);
  ASSERT_NE(a.handle, nullptr);
  ASSERT_NE(b.handle, nullptr);
  EXPECT_NE(LookupExport(a, "zlibVersion"), LookupExport(b, "zlibVersion"));
  FreeLibraryImage(a);
  using VersionFn = const char* (*)();
  EXPECT_STREQ(reinterpret_cast<VersionFn>(LookupExport(b, "zlibVersion"))(), zlibVersion());
  FreeLibraryImage(b);
  // Loading again after both are gone gives a fresh, working copy.
  LoadedLibrary c = LoadLibraryFromMemory(image);
  ASSERT_NE(c.handle, nullptr);
  EXPECT_STREQ(reinterpret_cast<VersionFn>(LookupExport(c, "zlibVersion"))(), zlibVersion());
  FreeLibraryImage(c);
}

TEST(Library, BytesThatAreNoLibraryGiveNoHandle) {
  std::mt19937 random(7);
  std::vector<uint8_t> noise(4096);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> elf_noise = noise;
  std::memcpy(elf_noise.data(), "\x7f" "ELF", 4);
  const std::vector<uint8_t> exe = ReadWholeFile(EngineExecutablePath()).value_or(std::vector<uint8_t>{});
  ASSERT_GT(exe.size(), 4u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"noise", noise},
      {"ELF magic then noise", elf_noise},
      {"ELF magic only", {0x7F, 'E', 'L', 'F'}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"an executable, not a library", exe},
  };
  for (const Case& c : cases) {
    LoadedLibrary lib = LoadLibraryFromMemory(c.bytes);
    EXPECT_EQ(lib.handle, nullptr) << c.name;
    EXPECT_EQ(LookupExport(lib, "zlibVersion"), nullptr) << c.name;
    FreeLibraryImage(lib);
  }
}

}  // namespace
}  // namespace kalv
