// Ctrl+C (SIGINT) or SIGTERM while the show is being prepared ends the
// start-up before its next step, and a picture being decoded is given up.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "tests/test_engine.h"

namespace kalv {
namespace {

// The built-in intro, initialised on a headless display that ends the show
// on an interrupt as the player's does.
std::unique_ptr<Engine> InitialisedIntro() {
  auto e = std::make_unique<Engine>();
  e->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
  HeadlessOptions options;
  options.end_on_interrupt = true;
  InitPlatform(e->platform, MakeHeadlessBackend(options), 1);
  if (!InitialiseEngine(*e)) return nullptr;
  return e;
}

class StartUpInterrupt : public ::testing::TestWithParam<int> {
 protected:
  // The handler the backend installed stays after it; the default one is
  // put back for the rest of the test program.
  void TearDown() override { std::signal(GetParam(), SIG_DFL); }
};

TEST_P(StartUpInterrupt, EndsPreparationBeforeItsNextStep) {
  auto plain = InitialisedIntro();
  ASSERT_NE(plain, nullptr);
  const size_t before = plain->platform.sprites.size();
  EXPECT_TRUE(PrepareEffects(*plain));
  EXPECT_GT(plain->platform.sprites.size(), before);  // the intro's layers make sprites
  ShutdownPlatform(plain->platform);

  auto e = InitialisedIntro();
  ASSERT_NE(e, nullptr);
  const size_t initialised = e->platform.sprites.size();
  std::raise(GetParam());
  EXPECT_FALSE(PrepareEffects(*e));
  EXPECT_EQ(e->platform.sprites.size(), initialised);
  EXPECT_TRUE(e->platform.images.empty());
  // A picture made after the request is not decoded.
  const std::vector<uint8_t> png = EncodePng(Surface(4, 4));
  EXPECT_FALSE(CreateSpriteFromImageBytes(e->platform, 1000, png, kSpritePlain));
  ShutdownPlatform(e->platform);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartUpInterrupt, ::testing::Values(SIGINT, SIGTERM));

}  // namespace
}  // namespace kalv
