// The player as a web page sees it: functions the page's script calls
// (exported from the WebAssembly module) to load a description, run its setup
// form, start the show, run it one animation frame at a time, hand over keys
// and sound, and end it. Everything of one page lives in one PageSession
// whose address the page keeps; the page's own functions (its clock, the
// screenshot download) are imported from the module "kalv".
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demos/default_demo.h"
#include "platform/backend/backend_browser.h"
#include "platform/jcalg1/jcalg1.h"
#include "shell/builtin_demo.h"
#include "shell/demo_info.h"
#include "shell/engine.h"
#include "shell/main_sequence.h"
#include "shell/setup_dialog_run.h"
#include "shell/show_steps.h"

extern "C" {
__attribute__((import_module("kalv"), import_name("milliseconds"))) uint32_t kalv_host_milliseconds();
__attribute__((import_module("kalv"), import_name("download"))) void kalv_host_download(const uint8_t* png,
                                                                                        uint32_t size,
                                                                                        const char* name);
}

namespace kalv {
namespace {

struct PageSession {
  DemoLoadResult loaded;
  std::vector<std::string> params;
  DisplayModeInfo screen{1920, 1080, 60};
  // The setup form: its list, its state and the clicks so far.
  SetupModeList setup_list;
  SetupDialogState setup_state;
  std::vector<std::pair<SetupWindowEvent, int>> setup_events;
  std::unique_ptr<Engine> engine;
  BrowserPage* page = nullptr;
  std::string text;  // the last text handed to the page
  // A drawing screen of this size asked for by the page (?size=WxH), else 0.
  int32_t size_w = 0, size_h = 0;
};

std::vector<uint8_t> DefaultIntro() {
  Jcalg1Result intro = Jcalg1Decode(DefaultDemoPacked());
  return intro.ok ? std::move(intro.data) : BuiltinDemoBlock();
}

// A drawing screen of the page's size: a full screen of it, which the page
// shows in its canvas like any other.
void ApplyPageSize(const PageSession& s, DemoDescription& demo) {
  if (s.size_w <= 0 || s.size_h <= 0) return;
  demo.WriteInt(setting::DisplayMode, 1);
  demo.WriteInt(setting::Width, s.size_w);
  demo.WriteInt(setting::Height, s.size_h);
}

// The description with the page's switches ("-@", "-W" ...) written in.
DemoDescription SwitchedDemo(const PageSession& s) {
  DemoDescription demo = s.loaded.demo;
  ApplyPageSize(s, demo);
  ApplySwitches(demo, s.params);
  return demo;
}

const char* Hand(PageSession& s, std::string text) {
  s.text = std::move(text);
  return s.text.c_str();
}

std::string ViewJson(const SetupWindowView& v) {
  return "{\"selected\":" + std::to_string(v.selected) + ",\"windowed\":" + (v.windowed ? "true" : "false") +
         ",\"lowQuality\":" + (v.low_quality ? "true" : "false") +
         ",\"lowQualityEnabled\":" + (v.low_quality_enabled ? "true" : "false") + "}";
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What a page leaves out, for --info's summary.
std::string PageLimits(const BackendAbilities& a) {
  std::string off;
  if (!a.desktop) off += "desktop capture and overlay, window dragging, ";
  if (!a.loads_plugins) off += "the plugin module, ";
  if (!a.opens_documents) off += "opening the exit document, ";
  if (off.empty()) return {};
  off.resize(off.size() - 2);
  return "In this page: " + off + " are off.\n";
}

}  // namespace
}  // namespace kalv

using kalv::PageSession;

extern "C" {

__attribute__((export_name("kalv_alloc"))) uint8_t* kalv_alloc(uint32_t size) { return new uint8_t[size]; }
__attribute__((export_name("kalv_free"))) void kalv_free(uint8_t* p) { delete[] p; }

__attribute__((export_name("kalv_page_new"))) PageSession* kalv_page_new() { return new PageSession; }
__attribute__((export_name("kalv_page_delete"))) void kalv_page_delete(PageSession* s) { delete s; }

// The description: the bytes of a dropped file (a description, or a player
// with a block appended) named `name`, or with no bytes the default intro.
// Returns null, or one line saying why the file cannot be played.
__attribute__((export_name("kalv_load"))) const char* kalv_load(PageSession* s, const uint8_t* bytes, uint32_t size,
                                                                  const char* name) {
  if (size == 0) {
    s->loaded = kalv::DemoLoadResult{};
    s->loaded.demo = kalv::DemoDescription::FromBytes(kalv::DefaultIntro());
    return nullptr;
  }
  kalv::DemoLoadResult loaded = kalv::DemoFromFileBytes(std::span<const uint8_t>(bytes, size), name);
  if (!loaded.ok()) return kalv::Hand(*s, loaded.error);
  s->loaded = std::move(loaded);
  return nullptr;
}

// The page's switches, one a line, and the screen the page is on.
__attribute__((export_name("kalv_params"))) void kalv_params(PageSession* s, const char* lines, int32_t screen_w,
                                                             int32_t screen_h, int32_t refresh) {
  s->params.clear();
  std::string line;
  for (const char* c = lines; *c != 0; ++c) {
    if (*c == '\n') {
      s->params.push_back(line);
      line.clear();
    } else {
      line += *c;
    }
  }
  if (!line.empty()) s->params.push_back(line);
  if (screen_w > 0 && screen_h > 0) s->screen = {screen_w, screen_h, refresh > 0 ? refresh : 60};
}

// The drawing screen's size the page asks for (0 x 0: the description's).
__attribute__((export_name("kalv_size"))) void kalv_size(PageSession* s, int32_t w, int32_t h) {
  const bool fits = w > 0 && h > 0 && w <= 7680 && h <= 4320;
  s->size_w = fits ? w : 0;
  s->size_h = fits ? h : 0;
}

// --info's summary of the description, and what the page leaves out.
__attribute__((export_name("kalv_info"))) const char* kalv_info(PageSession* s) {
  const kalv::DemoDescription demo = kalv::SwitchedDemo(*s);
  kalv::BrowserBackendPair b = kalv::MakeBrowserBackend({});
  return kalv::Hand(*s, kalv::DescribeDemoSource(s->loaded) + kalv::DescribeDemo(demo) +
                            kalv::PageLimits(b.backend->Abilities()));
}

__attribute__((export_name("kalv_title"))) const char* kalv_title(PageSession* s) {
  const kalv::DemoDescription demo = kalv::SwitchedDemo(*s);
  return kalv::Hand(*s, demo.ReadText(kalv::setting::Title.offset, kalv::setting::Title.size));
}

// The setup form the description asks for: {"title", "items", "view"} as
// JSON, or null when it asks for none.
__attribute__((export_name("kalv_setup_open"))) const char* kalv_setup_open(PageSession* s) {
  const kalv::DemoDescription demo = kalv::SwitchedDemo(*s);
  s->setup_events.clear();
  if (demo.ReadInt(kalv::setting::SetupDialogOn) == 0) return nullptr;
  kalv::BrowserHost host;
  host.screen = s->screen;
  kalv::BrowserBackendPair b = kalv::MakeBrowserBackend(host);
  std::vector<kalv::SetupSize> modes;
  for (const kalv::DisplayModeInfo& m : b.backend->DisplayModes()) modes.push_back({m.width, m.height});
  s->setup_list = kalv::BuildSetupModeList(
      {demo.ReadInt(kalv::setting::Width), demo.ReadInt(kalv::setting::Height)}, modes);
  s->setup_state = kalv::StartSetupDialog(demo.ReadInt(kalv::setting::DisplayMode));
  std::string items;
  for (size_t i = 0; i < s->setup_list.entries.size(); ++i) {
    items += (i ? "," : "") + kalv::JsonText(kalv::SetupItemText(s->setup_list, i));
  }
  const std::string title = demo.ReadText(kalv::setting::Title.offset, kalv::setting::Title.size).substr(0, 20);
  const kalv::SetupWindowView view{s->setup_state.selected, s->setup_state.windowed, s->setup_state.low_quality,
                                   s->setup_state.low_quality_enabled};
  return kalv::Hand(*s, "{\"title\":" + kalv::JsonText(title) + ",\"items\":[" + items +
                            "],\"view\":" + kalv::ViewJson(view) + "}");
}

// One event of the form (the numbers of SetupWindowEvent: 0 close, 1
// windowed, 2 low quality, 3 selected, 4 cancel, 5 start): the view that
// follows, as JSON.
__attribute__((export_name("kalv_setup_click"))) const char* kalv_setup_click(PageSession* s, int32_t event,
                                                                              int32_t selected) {
  if (event < 0 || event > 5) return kalv::Hand(*s, "null");
  const auto e = static_cast<kalv::SetupWindowEvent>(event);
  s->setup_events.emplace_back(e, selected);
  return kalv::Hand(*s, kalv::ViewJson(kalv::ClickSetupWindow(s->setup_state, s->setup_list, e, selected)));
}

// Starts the show: -1 while it runs, else its exit code (it never started;
// the error lines went to the console).
__attribute__((export_name("kalv_start"))) int32_t kalv_start(PageSession* s) {
  const kalv::RunOptionsResult parsed = kalv::ParseRunOptions(s->params);
  if (!parsed.ok()) {
    std::fprintf(stderr, "kalv: %s\n", parsed.error.c_str());
    return 2;
  }
  kalv::DemoDescription demo = s->loaded.demo;
  kalv::ApplyPageSize(*s, demo);
  s->engine = kalv::NewShowEngine(parsed.options, std::move(demo), stdout, stderr);
  kalv::BrowserHost host;
  host.milliseconds = [] { return kalv_host_milliseconds(); };
  host.download = [](const std::vector<uint8_t>& png, const std::string& name) {
    kalv_host_download(png.data(), static_cast<uint32_t>(png.size()), name.c_str());
  };
  host.screen = s->screen;
  // Without clicks the form was not shown: the show starts as described.
  host.setup_events = s->setup_events;
  kalv::BrowserBackendPair b = kalv::MakeBrowserBackend(std::move(host));
  s->page = b.page;
  kalv::ApplyCommandLine(*s->engine, s->params);
  const int code = kalv::StartShow(*s->engine, std::move(b.backend), stderr);
  if (code >= 0) s->page = nullptr;
  return code;
}

// One animation frame: 0 a frame was drawn, 1 the show waits, 2 it ended.
__attribute__((export_name("kalv_frame"))) int32_t kalv_frame(PageSession* s) {
  if (!s->engine || !s->page) return 2;
  return static_cast<int32_t>(kalv::RunShowFrame(*s->engine));
}

// The frame presented last: its pixels (0x00RRGGBB, rows top to bottom)
// and its size.
__attribute__((export_name("kalv_frame_pixels"))) const uint32_t* kalv_frame_pixels(PageSession* s) {
  return s->page ? s->page->Frame().pixels.data() : nullptr;
}
__attribute__((export_name("kalv_frame_width"))) int32_t kalv_frame_width(PageSession* s) {
  return s->page ? s->page->Frame().width : 0;
}
__attribute__((export_name("kalv_frame_height"))) int32_t kalv_frame_height(PageSession* s) {
  return s->page ? s->page->Frame().height : 0;
}
__attribute__((export_name("kalv_frames_presented"))) double kalv_frames_presented(PageSession* s) {
  return s->page ? static_cast<double>(s->page->FramesPresented()) : 0;
}

__attribute__((export_name("kalv_key"))) void kalv_key(PageSession* s, int32_t scan_code, int32_t held) {
  if (s->page) s->page->SetKey(scan_code, held != 0);
}
__attribute__((export_name("kalv_release_keys"))) void kalv_release_keys(PageSession* s) {
  if (s->page) s->page->ReleaseKeys();
}

// Moves queued sound (interleaved 16-bit stereo) into `out`; the frames moved.
__attribute__((export_name("kalv_sound_take"))) uint32_t kalv_sound_take(PageSession* s, int16_t* out,
                                                                         uint32_t max_frames) {
  return s->page ? static_cast<uint32_t>(s->page->TakeSound(out, max_frames)) : 0;
}
__attribute__((export_name("kalv_sound_played"))) void kalv_sound_played(PageSession* s, double frames) {
  if (s->page && frames >= 0) s->page->SoundPlayed(static_cast<uint64_t>(frames));
}

// Ends the show (early, or after kalv_frame said it ended): its exit code.
__attribute__((export_name("kalv_end"))) int32_t kalv_end(PageSession* s) {
  if (!s->engine) return 0;
  const int code = kalv::EndShow(*s->engine, stderr);
  s->engine.reset();
  s->page = nullptr;
  return code;
}

}  // extern "C"
