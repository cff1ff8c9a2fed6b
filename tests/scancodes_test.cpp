/*
 * Checks Set1FromSdlScancode, which turns an SDL scan code into a set-1 code and answers 0 when
 * there is none. Fixed pairs come first, then inputs without a code, then a sweep over the whole
 * SDL range that looks for two keys with one code. The tests share no state.
 */
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <map>

#include "platform/backend/scancodes.h"

namespace kalv {
namespace {

TEST(ScancodesTest, MapsTheEngineKeys) {
  const struct {
    SDL_Scancode sdl;
    int set1;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_F1, 59},      {SDL_SCANCODE_F2, 60},        {SDL_SCANCODE_F3, 61},
      {SDL_SCANCODE_F4, 62},      {SDL_SCANCODE_F5, 63},        {SDL_SCANCODE_F6, 64},
      {SDL_SCANCODE_F7, 65},      {SDL_SCANCODE_F8, 66},        {SDL_SCANCODE_F9, 67},
      {SDL_SCANCODE_F10, 68},     {SDL_SCANCODE_F11, 87},       {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_0, 11},         {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_TAB, 15},     {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_LSHIFT, 42},  {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
      {SDL_SCANCODE_KP_7, 71},    {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_PERIOD, 83},
      // Extended keys sit at 0x80 + their base code.
      {SDL_SCANCODE_HOME, 0xC7},  {SDL_SCANCODE_UP, 0xC8},      {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_LEFT, 0xCB},  {SDL_SCANCODE_RIGHT, 0xCD},   {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_DOWN, 0xD0},  {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_KP_ENTER, 0x9C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "SDL scan code " << c.sdl);
    EXPECT_EQ(Set1FromSdlScancode(c.sdl), c.set1);
  }
}

TEST(ScancodesTest, UnknownAndOutOfRangeGiveZero) {
  EXPECT_EQ(Set1FromSdlScancode(SDL_SCANCODE_UNKNOWN), 0);
  // Mute is a real SDL key, so 0 also stands for known keys that have no mapping here.
  EXPECT_EQ(Set1FromSdlScancode(SDL_SCANCODE_MUTE), 0);
  // This and the next check lie just outside the range at either end, so a lookup by index needs
  // both bounds.
  EXPECT_EQ(Set1FromSdlScancode(-1), 0);
  EXPECT_EQ(Set1FromSdlScancode(SDL_NUM_SCANCODES), 0);
}

TEST(ScancodesTest, NoTwoKeysShareACode) {
  std::map<int, int> owner;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int code = Set1FromSdlScancode(sc);
    // Unmapped keys all give 0 and would otherwise count as duplicates of each other.
    if (code == 0) continue;
    EXPECT_LT(code, 256);
    // When the code is already taken, emplace keeps the first entry, so it->second names the
    // earlier key in the message.
    const auto [it, fresh] = owner.emplace(code, sc);
    EXPECT_TRUE(fresh) << "set-1 code " << code << " for both " << it->second << " and " << sc;
  }
  // Without this, a mapping that gave 0 for nearly everything would pass the loop.
  EXPECT_GT(owner.size(), 100u);
}

}  // namespace
}  // namespace kalv
