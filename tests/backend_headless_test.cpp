/*
 * Runs the headless backend through its public calls and checks what comes out: a simulated clock,
 * scripted keys, PNG frames, a WAV file, an export's progress line and a desktop to capture. Time
 * moves only through calls such as Present, SleepMs and WaitWindowEvent, so the expected values
 * are exact and no test of this backend waits for real time. The usual path is to fill
 * HeadlessOptions, make the backend, open a window or the sound, present frames, and then finish,
 * by FinishOutputs, by closing the sound or by destroying the backend, before the files are read
 * back. One further test runs the SDL backend on its dummy driver.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/codecs/image_codec.h"
#include "platform/export/wav_writer.h"

namespace kalv {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed again afterwards.
class TempFolder {
 public:
  // The path is built from the running test's name and the process id, so parallel test processes
  // do not share a folder. Two TempFolder objects alive in one test would share it, and the second
  // would wipe the first; the loops below destroy one before they make the next.
  TempFolder() {
    // GoogleTest returns null here outside a running test, so a TempFolder must not be a global or
    // static object.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("kalv_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // An earlier process with the same id may have left files behind after a crash. Removing a
    // path that does not exist is not an error.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Tests declare the folder before the backend, so the backend is destroyed first and can finish
  // its files while the folder still exists.
  ~TempFolder() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened gives an empty vector and no error. Tests use this to show that a
// file was not written.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44 = 44100. The top byte is cast before
// the shift because it would otherwise be promoted to int, and a value of 0x80 or more would reach
// the sign bit. The caller must make sure that at + 3 is inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// The cast brings back the sign of a sample: FF FF is 65535 as an int and -1 as int16_t.
int16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

// A stereo saw tone: left rises, right falls.
std::vector<int16_t> Tone(size_t frames) {
  // Samples are interleaved, so frame i holds its left sample at 2 * i and its right one at 2 * i
  // + 1.
  std::vector<int16_t> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // A ramp that repeats 440 times a second. Multiplying before dividing keeps the fraction from
    // being lost: frame 1 gives 28835840 / 44100 = 653, so v = -32115. Precomputing the step as an
    // integer would drift from this.
    const int v = static_cast<int>((i * 440 * 65536 / kAudioRate) % 65536) - 32768;
    s[i * 2] = static_cast<int16_t>(v);
    // -1 - v mirrors the full range without overflow: -32768 becomes 32767, where -v would give
    // 32768, which does not fit.
    s[i * 2 + 1] = static_cast<int16_t>(-1 - v);
  }
  return s;
}

// A 2 x 2 frame whose pixels depend on the frame number.
Surface FramePicture(int k) {
  // Green tells the four pixels apart, while red and blue tell the frames apart, so a swapped
  // pixel or a wrong frame both show. k * 40 stays within a colour byte up to k = 6; the tests go
  // up to 5.
  Surface s(2, 2);
  for (int i = 0; i < 4; ++i) s.pixels[i] = PixelRGB(k * 40, i * 60, 255 - k);
  return s;
}

// The expected times follow from a period of 1 / (fps + 1) seconds, cut to whole microseconds
// before it is added up: 1000000 / 61 = 16393. The row with 61 presents shows the cut, since the
// uncut period would add up to a full 1000 ms and not 999.
TEST(HeadlessBackendTest, ClockAdvancesOneFramePeriodPerPresent) {
  const struct {
    int fps;  // 0: no SetFrameRate call
    int presents;
    uint32_t expected_ms;
  } cases[] = {
      {0, 1, 16},            // 60 fps by default: 16393 us
      {0, 1000, 16393},      // exactly 16393 us each
      {60, 61, 999},         // 61 * 16393 = 999973 us
      {25, 1000, 38461},     // 1 / 26 s = 38461 us
      {-5, 1000, 16393},     // no sensible rate: 60
      {100000, 10, 10},      // capped so that a frame still takes 1 ms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fps " << c.fps << " presents " << c.presents);
    auto b = MakeHeadlessBackend({});
    ASSERT_TRUE(b->OpenFullScreen(8, 8, 32, "t"));
    if (c.fps != 0) b->SetFrameRate(c.fps);
    // Neither opening the screen nor setting the rate may move the clock.
    EXPECT_EQ(b->Milliseconds(), 0u);
    Surface back(8, 8);
    for (int i = 0; i < c.presents; ++i) b->Present(back);
    EXPECT_EQ(b->Milliseconds(), c.expected_ms);
  }
}

// With no events to deliver, WaitWindowEvent lets its whole timeout pass, 5 + 100 = 105 ms, while
// PollWindowEvent takes no time.
TEST(HeadlessBackendTest, SleepAndWaitAdvanceTheClock) {
  auto b = MakeHeadlessBackend({});
  b->SleepMs(5);
  EXPECT_EQ(b->Milliseconds(), 5u);
  EXPECT_EQ(b->WaitWindowEvent(100), 0);
  EXPECT_EQ(b->Milliseconds(), 105u);
  EXPECT_EQ(b->PollWindowEvent(), 0);
  EXPECT_EQ(b->Milliseconds(), 105u);
  // The clock wraps at 2^32 ms like the system's.
  b->SleepMs(0xFFFFFFFFu);
  // 105 + 4294967295 = 2^32 + 104, which leaves 104.
  EXPECT_EQ(b->Milliseconds(), 104u);
}

// The export's progress line counts show time at the show's own frame
// period and ends where the last frame does: the pause after it, which the
// video does not hold, is not counted.
TEST(HeadlessBackendTest, ExportProgressShowsTheTimeOfTheFramesWritten) {
  // If the pause were counted, the first row would come to 0.40 + 0.25 = 0.65 s, too far from 0.4
  // for rounding to hide it.
  const struct {
    int fps;
    int frames;
    uint32_t pause_ms;
    const char* last_line;
  } cases[] = {
      {24, 10, 250, "frame 10  show 0.4 s  speed "},  // 1 / 25 s a frame
      {99, 50, 250, "frame 50  show 0.5 s  speed "},  // 1 / 100 s a frame
      {59, 60, 0, "frame 60  show 1.0 s  speed "},    // 1 / 60 s a frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "fps " << c.fps);
    TempFolder tmp;
    HeadlessOptions o;
    o.export_path = tmp.File("show.mkv");
    o.progress = true;
    auto b = MakeHeadlessBackend(o);
    ASSERT_TRUE(b->OpenWindow(0, 0, 32, 24, true, "t"));
    b->SetFrameRate(c.fps);
    testing::internal::CaptureStderr();
    for (int i = 0; i < c.frames; ++i) b->Present(Surface(32, 24));
    b->SleepMs(c.pause_ms);
    std::string error;
    // The result is stored and the capture ended before anything is asserted. An ASSERT that
    // returned earlier would leave stderr captured for the tests that follow.
    const bool finished = b->FinishOutputs(error);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished) << error;
    // Each update starts with a carriage return and overwrites the one before, so the text after
    // the last one is the final state of the line.
    const size_t last = err.rfind('\r');
    ASSERT_NE(last, std::string::npos) << err;
    // Only the length of the expected text is compared, so the figure after "speed " is left open.
    EXPECT_EQ(err.substr(last + 1, std::strlen(c.last_line)), c.last_line) << err;
  }
}

TEST(HeadlessBackendTest, KeysFollowTheScriptByFrame) {
  HeadlessOptions o;
  std::string error;
  // An entry is a frame or a range of frames, a colon and a key number. Here key 1 is held on
  // frame 2 alone, and key 14 on frames 1 to 3, both ends included. Frames count from 0.
  ASSERT_TRUE(ParseKeyScript("2:1,1-3:14", o.keys, error));
  auto b = MakeHeadlessBackend(o);
  Surface back(4, 4);
  const struct {
    bool escape, backspace;
  } expected[] = {{false, false}, {false, true}, {true, true}, {false, true}, {false, false}};
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    KeyboardState keys;
    // Starting with every key held shows that the snapshot also clears keys and does not merely
    // set the scripted ones.
    keys.fill(true);
    b->KeyboardSnapshot(keys);
    EXPECT_EQ(keys[1], expected[frame].escape);
    EXPECT_EQ(keys[14], expected[frame].backspace);
    // Counting the held keys catches a key other than 1 and 14 being reported.
    int held = 0;
    for (bool k : keys) held += k;
    EXPECT_EQ(held, expected[frame].escape + expected[frame].backspace);
    // Present moves the script on to the next frame, so the snapshot for a frame has to be taken
    // before it.
    b->Present(back);
  }
}

TEST(HeadlessBackendTest, BadKeyScriptHoldsNoKeys) {
  HeadlessOptions o;
  std::string error;
  // The first entry is well formed and would hold key 1 on frame 0. The faulty second entry must
  // make the whole script count for nothing, not just its own part.
  EXPECT_FALSE(ParseKeyScript("0:1,zz", o.keys, error));
  auto b = MakeHeadlessBackend(o);
  KeyboardState keys;
  b->KeyboardSnapshot(keys);
  EXPECT_FALSE(keys[1]);
}

TEST(HeadlessBackendTest, WritesEveryKthFrameAsPng) {
  TempFolder dir;
  HeadlessOptions o;
  o.png_dir = dir.path().string();
  o.png_every = 2;
  auto b = MakeHeadlessBackend(o);
  ASSERT_TRUE(b->OpenWindow(0, 0, 2, 2, true, "t"));
  for (int k = 0; k < 5; ++k) b->Present(FramePicture(k));
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", k);
    const std::vector<uint8_t> bytes = ReadBytes(dir.File(name));
    // Files are numbered by frame and not by how many were written: frames 0, 2 and 4 give
    // frame_000000, frame_000002 and frame_000004, and the odd ones must be missing.
    if (k % 2 == 1) {
      EXPECT_TRUE(bytes.empty());
      continue;
    }
    Surface decoded;
    ASSERT_TRUE(DecodeImageBytes(bytes, decoded));
    ASSERT_EQ(decoded.width, 2);
    ASSERT_EQ(decoded.height, 2);
    // PNG is lossless and FramePicture depends on k alone, so the picture can be built again and
    // compared exactly.
    EXPECT_EQ(decoded.pixels, FramePicture(k).pixels);
  }
}

TEST(HeadlessBackendTest, AudioPlaysAtTheClockPaceIntoAWavFile) {
  TempFolder dir;
  HeadlessOptions o;
  o.wav_path = dir.File("out.wav");
  auto b = MakeHeadlessBackend(o);
  AudioDevice* audio = b->OpenAudio();
  ASSERT_NE(audio, nullptr);
  // A second call hands back the device that is already open.
  EXPECT_EQ(b->OpenAudio(), audio);
  const std::vector<int16_t> tone = Tone(kAudioRate);
  // Queue counts frames, not samples: kAudioRate frames are twice as many int16_t values, which is
  // the size Tone returns.
  audio->Queue(tone.data(), kAudioRate);
  // Queueing alone plays nothing; frames become due as the clock moves.
  EXPECT_EQ(audio->PlayedFrames(), 0u);
  Surface back(4, 4);
  for (int i = 0; i < 30; ++i) b->Present(back);
  // 30 * 16393 us = 491790 us, * 44.1 frames per ms = 21687.9 frames.
  EXPECT_EQ(audio->PlayedFrames(), 21687u);
  EXPECT_EQ(audio->QueuedFrames(), 44100u - 21687u);
  // Closing drops what was not yet due, so the file holds the 21687 played frames and not the
  // whole second. It also puts the file under its final name, which is why the .tmp file must be
  // gone afterwards.
  audio->Close();
  EXPECT_EQ(audio->QueuedFrames(), 0u);
  EXPECT_FALSE(fs::exists(dir.File("out.wav.tmp")));

  const std::vector<uint8_t> wav = ReadBytes(o.wav_path);
  ASSERT_EQ(wav.size(), kWavHeaderBytes + 21687u * 4);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  // Two neighbouring 16-bit fields are read as one 32-bit word, the first in the low half: 1 | 2
  // << 16 = 0x20001.
  EXPECT_EQ(Le32(wav, 20), 1u | (2u << 16));  // PCM, 2 channels
  EXPECT_EQ(Le32(wav, 24), 44100u);
  EXPECT_EQ(Le32(wav, 28), 44100u * 4);
  EXPECT_EQ(Le32(wav, 32), 4u | (16u << 16));  // block align 4, 16 bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(Le32(wav, 40), 21687u * 4);
  // These are sample indices: the last, 21686 * 2 + 1, is the right channel of the final frame, so
  // a file cut short or shifted by one sample is noticed.
  for (size_t i : {size_t{0}, size_t{1}, size_t{777}, size_t{21686 * 2 + 1}}) {
    EXPECT_EQ(Le16(wav, kWavHeaderBytes + i * 2), tone[i]) << "sample " << i;
  }
}

// An output whose folder goes away mid-run (frames still to come, or the
// sound's file still to be renamed into place) makes FinishOutputs fail
// with one line naming the file; a run that keeps its folder finishes.
TEST(HeadlessBackendTest, AnOutputLostMidRunIsReported) {
  struct Case {
    const char* what;
    bool png, wav, remove;
    const char* named;  // the file the line names, below the output folder
  };
  const Case cases[] = {
      {"frames kept", true, false, false, ""},
      {"sound kept", false, true, false, ""},
      {"frames lost", true, false, true, "out/frame_000002.png: cannot write the file: no such file"},
      {"sound lost", false, true, true, "out/a.wav: cannot write the file: no such file"},
      {"both lost", true, true, true, "out/frame_000002.png: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    HeadlessOptions o;
    if (c.png) o.png_dir = out.string();
    if (c.wav) o.wav_path = (out / "a.wav").string();
    auto b = MakeHeadlessBackend(o);
    ASSERT_TRUE(b->OpenWindow(0, 0, 2, 2, true, "t"));
    // The device is there even in the rows that ask for no WAV file.
    AudioDevice* audio = b->OpenAudio();
    ASSERT_NE(audio, nullptr);
    const std::vector<int16_t> tone = Tone(kAudioRate / 10);
    audio->Queue(tone.data(), kAudioRate / 10);
    for (int k = 0; k < 2; ++k) b->Present(FramePicture(k));
    // Frames 0 and 1 are already on disk, so frame 2 is the first write that fails, and the
    // expected lines name that file.
    if (c.remove) fs::remove_all(out);
    for (int k = 2; k < 4; ++k) b->Present(FramePicture(k));
    // The sound's file gets its final name here, after the folder is gone. When both outputs are
    // lost, the frame has failed earlier, and its line is the one expected.
    audio->Close();
    std::string error;
    const bool finished = b->FinishOutputs(error);
    // The row's file name also says whether the run must succeed: a row that names no file expects
    // FinishOutputs to return true.
    EXPECT_EQ(finished, std::string(c.named).empty());
    if (!finished) {
      // rfind with position 0 tests for a prefix, so the message may go on after the expected
      // part.
      EXPECT_EQ(error.rfind((dir.path() / c.named).string(), 0), 0u) << error;
    } else {
      // Without a WAV file ReadBytes gives 0 bytes, which is not above the header size, so the
      // comparison holds for both values of c.wav.
      EXPECT_EQ(ReadBytes((out / "a.wav").string()).size() > kWavHeaderBytes, c.wav);
      EXPECT_EQ(fs::exists(out / "frame_000003.png"), c.png);
    }
  }
}

// 100 frames last little more than 2 ms of the 1000 slept. The rest of the time must not be filled
// with silence in the file.
TEST(HeadlessBackendTest, AudioUnderrunStallsWithoutSilence) {
  TempFolder dir;
  HeadlessOptions o;
  o.wav_path = dir.File("out.wav");
  auto b = MakeHeadlessBackend(o);
  AudioDevice* audio = b->OpenAudio();
  const std::vector<int16_t> tone = Tone(300);
  audio->Queue(tone.data(), 100);
  b->SleepMs(1000);
  EXPECT_EQ(audio->PlayedFrames(), 100u);
  EXPECT_EQ(audio->QueuedFrames(), 0u);
  // Late samples are due at once and follow the earlier ones directly.
  audio->Queue(tone.data() + 200, 200);
  // The clock has not moved since the underrun. The 1000 ms already passed cover 44100 frames, so
  // the 200 late ones are all due.
  EXPECT_EQ(audio->PlayedFrames(), 300u);
  b.reset();  // the backend finishes the file

  const std::vector<uint8_t> wav = ReadBytes(o.wav_path);
  ASSERT_EQ(wav.size(), kWavHeaderBytes + 300u * 4);
  EXPECT_EQ(Le32(wav, 40), 300u * 4);
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(Le16(wav, kWavHeaderBytes + i * 2), tone[i]) << i;
}

TEST(HeadlessBackendTest, SameCallsGiveIdenticalFiles) {
  TempFolder dir;
  std::vector<std::string> runs = {"a", "b"};
  for (const std::string& run : runs) {
    fs::create_directories(dir.path() / run);
    HeadlessOptions o;
    o.png_dir = dir.File(run);
    o.wav_path = dir.File(run + "/sound.wav");
    // The backend ends with each pass of the loop, which finishes that run's files before the
    // comparison below reads them.
    auto b = MakeHeadlessBackend(o);
    b->OpenFullScreen(2, 2, 32, "t");
    b->SetFrameRate(50);
    AudioDevice* audio = b->OpenAudio();
    const std::vector<int16_t> tone = Tone(4000);
    for (int k = 0; k < 6; ++k) {
      // Each step queues the next 500 frames, 1000 samples further on. At 50 fps a present lasts
      // 19607 us, or about 864 frames of sound, so the queue also runs dry in every step and
      // stalls are part of what must repeat.
      audio->Queue(tone.data() + k * 1000, 500);
      b->Present(FramePicture(k));
    }
  }
  int compared = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "a")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<uint8_t> a = ReadBytes(entry.path().string());
    const std::vector<uint8_t> b = ReadBytes(dir.File("b/" + name));
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    ++compared;
  }
  // The count keeps the loop from passing on an empty folder.
  EXPECT_EQ(compared, 7);  // six frames and the sound
}

TEST(HeadlessBackendTest, DisplayModesFitTheDesktop) {
  HeadlessOptions o;
  o.desktop = {1000, 700, 75};
  auto b = MakeHeadlessBackend(o);
  const std::vector<DisplayModeInfo> modes = b->DisplayModes();
  ASSERT_FALSE(modes.empty());
  bool has_desktop = false, has_640 = false;
  for (size_t i = 0; i < modes.size(); ++i) {
    EXPECT_LE(modes[i].width, 1000);
    EXPECT_LE(modes[i].height, 700);
    EXPECT_EQ(modes[i].refresh, 75);
    if (i > 0) {
      // Width and height are packed into one sort key, 640 x 480 becoming 64000480. Strictly
      // rising keys mean the modes are sorted by width, then height, and that none appears twice.
      // This holds as long as heights stay below 100000.
      EXPECT_LT(modes[i - 1].width * 100000 + modes[i - 1].height, modes[i].width * 100000 + modes[i].height);
    }
    has_desktop |= modes[i].width == 1000 && modes[i].height == 700;
    has_640 |= modes[i].width == 640 && modes[i].height == 480;
  }
  // The desktop's own size must be listed even when it is an unusual one such as 1000 x 700.
  EXPECT_TRUE(has_desktop);
  EXPECT_TRUE(has_640);
  EXPECT_EQ(b->Desktop().width, 1000);
  EXPECT_EQ(b->Desktop().refresh, 75);
}

TEST(HeadlessBackendTest, WindowSizeAndBlackDesktop) {
  auto b = MakeHeadlessBackend({});
  ASSERT_TRUE(b->OpenWindow(10, 20, 400, 300, false, "t"));
  EXPECT_EQ(b->ClientWidth(), 400);
  EXPECT_EQ(b->ClientHeight(), 300);
  Surface shot(3, 2);
  // The surface starts out non-black, so a capture that writes nothing would fail.
  shot.pixels.assign(6, 0x123456u);
  b->CaptureDesktop(0, 0, shot);
  EXPECT_EQ(shot.pixels, std::vector<Pixel>(6, 0u));
  // The same backend goes from a window to full screen without closing the display in between.
  ASSERT_TRUE(b->OpenFullScreen(640, 480, 16, "t"));
  EXPECT_EQ(b->ClientWidth(), 640);
  EXPECT_EQ(b->ClientHeight(), 480);
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    if (had_) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // A variable that was not set is removed again and not left as an empty string, which programs
    // can tell apart.
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer, not copied, so the name must outlive the object; a string literal does.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// The SDL backend on SDL's stand-in video driver, which needs no display:
// opening, presenting and reading the keyboard must work and report nothing.
TEST(SdlBackendTest, RunsOnTheDummyDriver) {
  // This has to come before the backend is made, since SDL looks at the variable when it starts
  // video. As the first local object, it is also restored last, after the backend is gone.
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  // The dummy driver does not count as a display, even though a backend can be made on it.
  EXPECT_FALSE(SdlDisplayAvailable());
  auto b = MakeSdlBackend();
  if (!b) GTEST_SKIP() << "SDL's dummy video driver is not available";
  EXPECT_STREQ(b->Name(), "sdl");
  ASSERT_TRUE(b->OpenWindow(0, 0, 64, 48, true, "kalv test"));
  b->ShowWindow();
  EXPECT_EQ(b->ClientWidth(), 64);
  EXPECT_EQ(b->ClientHeight(), 48);
  b->SetFrameRate(1000);
  // The picture is half the window's size, so presenting must cope with the two being different.
  Surface back(32, 24);
  b->Present(back);
  b->Present(back);
  // Drains the pending events, but at most 100 of them, so a steady stream of events cannot hang
  // the test.
  for (int i = 0; i < 100 && b->PollWindowEvent() != 0; ++i) {
  }
  KeyboardState keys;
  keys.fill(true);
  b->KeyboardSnapshot(keys);
  for (bool k : keys) EXPECT_FALSE(k);
  b->BeginWindowDrag();
  b->CloseDisplay();
  EXPECT_EQ(b->ClientWidth(), 0);
}

}  // namespace
}  // namespace kalv

namespace kalv {
namespace {

TEST(HeadlessDesktopTest, PictureOrColourFromTheCommandLineText) {
  TempFolder folder;
  Surface picture(4, 3);
  // Gives each of the 12 pixels its own value, up to 0x0C1824, so the capture checks below can
  // tell which pixel was copied.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<Pixel>(0x010203u * (i + 1));
  const std::vector<uint8_t> png = EncodePng(picture);
  { std::ofstream(folder.File("desk.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                    static_cast<std::streamsize>(png.size())); }
  { std::ofstream(folder.File("not.png")) << "no picture"; }
  struct Case {
    std::string spec;
    bool ok;
    const char* error_part;
  } cases[] = {
      {"#102030", true, ""},
      {folder.File("desk.png"), true, ""},
      {"#1020", false, "#RRGGBB"},
      {"#10203G", false, "#RRGGBB"},
      {folder.File("missing.png"), false, "missing.png: no such file"},
      {folder.path().string(), false, ": is a folder"},
      {folder.File("not.png"), false, "not a PNG, JPEG or BMP"},
  };
  for (const Case& c : cases) {
    DesktopPicture d;
    std::string error;
    EXPECT_EQ(LoadDesktopPicture(c.spec, d, error), c.ok) << c.spec;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.spec << ": " << error;
  }

  // A capture copies the picture from the desktop's corner, the colour
  // wherever the picture does not reach.
  DesktopPicture d;
  std::string error;
  ASSERT_TRUE(LoadDesktopPicture(folder.File("desk.png"), d, error));
  d.colour = 0x00FF00;
  Surface out(3, 2);
  // Output pixel (x, y) shows desktop pixel (x + 2, y + 2). The picture is 4 x 3, so only (2, 2)
  // and (3, 2) are inside it; the other four output pixels get the colour.
  CopyDesktopPicture(d, 2, 2, out);
  EXPECT_EQ(out.At(0, 0), picture.At(2, 2));
  EXPECT_EQ(out.At(1, 0), picture.At(3, 2));
  EXPECT_EQ(out.At(2, 0), 0x00FF00u);
  EXPECT_EQ(out.At(0, 1), 0x00FF00u);

  // Through the backend.
  HeadlessOptions options;
  options.desktop_picture = d;
  auto backend = MakeHeadlessBackend(options);
  Surface captured(2, 2);
  // A negative start lies left of the desktop: output column 0 is desktop column -1 and gets the
  // colour, while column 1 is the picture's column 0.
  backend->CaptureDesktop(-1, 0, captured);
  EXPECT_EQ(captured.At(0, 0), 0x00FF00u);
  EXPECT_EQ(captured.At(1, 0), picture.At(0, 0));
}

}  // namespace
}  // namespace kalv
