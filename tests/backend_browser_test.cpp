// The browser backend as a page drives it: the page's clock, the keys it
// hands over, the sound it takes for its worklet, the screenshot offered as
// the frame's PNG, and what the backend says it cannot do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend_browser.h"
#include "platform/codecs/image_codec.h"
#include "shell/builtin_demo.h"
#include "shell/engine.h"
#include "shell/show_steps.h"

namespace kalv {
namespace {

struct Page {
  uint32_t now_ms = 0;
  std::vector<std::pair<std::vector<uint8_t>, std::string>> downloads;
  BrowserPage* page = nullptr;
  std::unique_ptr<Engine> engine;

  // Starts the built-in intro on a browser backend with `edit` applied.
  bool Start(const std::function<void(DemoDescription&)>& edit = nullptr) {
    engine = std::make_unique<Engine>();
    engine->demo = DemoDescription::FromBytes(BuiltinDemoBlock());
    engine->demo.WriteInt(setting::LateEffectOn, 0);
    if (edit) edit(engine->demo);
    BrowserHost host;
    host.milliseconds = [this] { return now_ms; };
    host.download = [this](const std::vector<uint8_t>& png, const std::string& name) {
      downloads.emplace_back(png, name);
    };
    BrowserBackendPair b = MakeBrowserBackend(std::move(host));
    page = b.page;
    return StartShow(*engine, std::move(b.backend), stderr) == -1;
  }
  // One animation frame 16 ms after the last.
  ShowStep Frame() {
    now_ms += 16;
    return RunShowFrame(*engine);
  }
};

TEST(BrowserBackendTest, SaysWhatAPageCannotDo) {
  const BackendAbilities a = MakeBrowserBackend({}).backend->Abilities();
  EXPECT_TRUE(a.viewer);
  EXPECT_FALSE(a.audio_thread);
  EXPECT_FALSE(a.opens_documents);
  EXPECT_FALSE(a.loads_plugins);
  EXPECT_FALSE(a.desktop);
  EXPECT_TRUE(a.hands_over_screenshots);
}

TEST(BrowserBackendTest, ShowRunsOnThePagesClockKeysAndSound) {
  Page p;
  ASSERT_TRUE(p.Start());
  // The frame loop feeds the sound: no thread of the page's would.
  EXPECT_FALSE(p.engine->music.own_thread);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(p.Frame(), ShowStep::Frame);
  EXPECT_EQ(p.page->FramesPresented(), 60u);
  EXPECT_EQ(p.page->Frame().width, p.engine->settings.ScreenWidth);
  EXPECT_EQ(p.page->Frame().pixels, p.engine->platform.back_buffer.pixels);
  // The sound queued ahead of what the worklet played is the page's to take.
  std::vector<int16_t> sound(44100 * 2);
  const size_t taken = p.page->TakeSound(sound.data(), 44100);
  EXPECT_GT(taken, 0u);
  EXPECT_EQ(p.page->TakeSound(sound.data(), 44100), 0u);
  p.page->SoundPlayed(taken);
  // Escape held: the show fades out and ends; the end wait passes on the
  // page's clock.
  p.page->SetKey(1, true);
  int frames = 0;
  ShowStep step = ShowStep::Frame;
  while ((step = p.Frame()) == ShowStep::Frame && frames < 200) ++frames;
  EXPECT_EQ(frames, 52);  // the frame that saw the key, then the 51 of the fade
  while (step == ShowStep::Waiting && frames < 400) {
    step = p.Frame();
    ++frames;
  }
  EXPECT_EQ(step, ShowStep::Ended);
  EXPECT_EQ(EndShow(*p.engine, stderr), 0);
}

TEST(BrowserBackendTest, ScreenshotIsTheFramesPngAsADownload) {
  Page p;
  ASSERT_TRUE(p.Start());
  for (int i = 0; i < 70; ++i) p.Frame();
  p.page->SetKey(14, true);
  ASSERT_EQ(p.Frame(), ShowStep::Frame);
  const std::vector<Pixel> shot = p.engine->platform.back_buffer.pixels;
  p.page->SetKey(14, false);
  EXPECT_TRUE(p.downloads.empty());  // offered after the first half second
  while (p.Frame() == ShowStep::Waiting) {
  }
  ASSERT_EQ(p.downloads.size(), 1u);
  Surface decoded;
  ASSERT_TRUE(DecodeImageBytes(p.downloads[0].first, decoded));
  EXPECT_EQ(decoded.pixels, shot);
  EXPECT_EQ(p.downloads[0].second.substr(0, 9), "KALV_Shot");
  EXPECT_EQ(p.downloads[0].second.substr(p.downloads[0].second.size() - 4), ".png");
  EXPECT_EQ(EndShow(*p.engine, stderr), 0);
}

TEST(BrowserBackendTest, SetupDialogReplaysTheFormsClicks) {
  BrowserHost host;
  host.setup_events = {{SetupWindowEvent::Windowed, 0}, {SetupWindowEvent::Start, 2}};
  auto backend = MakeBrowserBackend(host).backend;
  std::vector<std::pair<SetupWindowEvent, int>> seen;
  SetupWindowEvent last = SetupWindowEvent::Close;
  EXPECT_TRUE(backend->RunSetupDialog({}, [&](SetupWindowEvent e, int selected) {
    seen.emplace_back(e, selected);
    return SetupWindowView{};
  }, last));
  EXPECT_EQ(seen, host.setup_events);
  EXPECT_EQ(last, SetupWindowEvent::Start);
  // No clicks: the form was not shown, the show starts as described.
  EXPECT_FALSE(MakeBrowserBackend({}).backend->RunSetupDialog({}, nullptr, last));
}

}  // namespace
}  // namespace kalv
