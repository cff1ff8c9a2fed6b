// Video export end to end: the player renders a show into a video file whose
// frames and sound match the show, refuses what it cannot do at start, and
// leaves a finished file or none when interrupted.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kalv {
namespace {

namespace fs = std::filesystem;

// The facts count only when ok is true, which needs a file that opens and holds both a video and a
// sound stream; otherwise the counts and lengths stay zero.
struct VideoFacts {
  bool ok = false;
  int64_t video_frames = 0;
  double video_seconds = 0;
  double sound_seconds = 0;
  int width = 0, height = 0;
  std::string video_codec, sound_codec;
};

// Reads a video file back: counts the video packets and adds up the
// durations of each stream's packets.
VideoFacts ReadVideo(const std::string& path) {
  VideoFacts f;
  AVFormatContext* fmt = nullptr;
  // On failure avformat_open_input frees the context itself, so only the later exits have to close
  // it.
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return f;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return f;
  }
  const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (v >= 0 && a >= 0) {
    f.width = fmt->streams[v]->codecpar->width;
    f.height = fmt->streams[v]->codecpar->height;
    f.video_codec = avcodec_get_name(fmt->streams[v]->codecpar->codec_id);
    f.sound_codec = avcodec_get_name(fmt->streams[a]->codecpar->codec_id);
    int64_t v_end = 0, a_end = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == v) {
        ++f.video_frames;
        // A stream's length is the latest end of its packets. The maximum is needed because
        // packets come in decoding order, and with reordered frames the last one read need not be
        // the last one shown.
        v_end = std::max<int64_t>(v_end, pkt->pts + pkt->duration);
      } else if (pkt->stream_index == a) {
        a_end = std::max<int64_t>(a_end, pkt->pts + pkt->duration);
      }
      // Each packet read holds a reference to its data, which must be released before the packet
      // is reused.
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // Packet times count in units of the stream's time base: with a base of 1/1000, 1967 ticks are
    // 1.967 seconds.
    f.video_seconds = static_cast<double>(v_end) * av_q2d(fmt->streams[v]->time_base);
    f.sound_seconds = static_cast<double>(a_end) * av_q2d(fmt->streams[a]->time_base);
    f.ok = true;
  }
  avformat_close_input(&fmt);
  return f;
}

class VideoExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders,
    // which matters because the tests count the files in them.
    dir_ = fs::temp_directory_path() / ("kalv_export_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the player with `args`; the exit code, stderr in `err`.
  int Player(const std::string& args, std::string* err = nullptr) {
    const fs::path log = dir_ / "stderr.txt";
    // The command goes through the shell and args is inserted as it stands, so callers must put
    // quotes around paths themselves.
    const std::string cmd = std::string(KALV_BINARY_DIR) + "/kalv " + args + " 2>'" + log.string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    if (err) {
      std::ifstream in(log);
      err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // system() returns a wait status, not an exit code; -1 stands for a run that did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(VideoExportTest, FramesAndSoundMatchTheShow) {
  // 120 frames at the default intro's 59 + 1 frames per second.
  const double seconds = 120 * (1000000 / 60) / 1e6;
  struct Case {
    const char* file;
    const char* video_codec;
    const char* sound_codec;
  };
  for (const Case& c : {Case{"show.mp4", "h264", "aac"}, Case{"show.webm", "vp9", "vorbis"}}) {
    const std::string out = (dir_ / c.file).string();
    std::string err;
    ASSERT_EQ(Player("--export='" + out + "' --frames=120", &err), 0) << err;
    EXPECT_EQ(err, "") << "a run whose stderr is not a terminal prints nothing";
    const VideoFacts f = ReadVideo(out);
    ASSERT_TRUE(f.ok) << c.file;
    EXPECT_EQ(f.video_codec, c.video_codec);
    EXPECT_EQ(f.sound_codec, c.sound_codec);
    EXPECT_EQ(f.video_frames, 120) << c.file;
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_NEAR(f.video_seconds, seconds, 0.02) << c.file;
    // The sound runs as long as the picture, give or take one sound frame.
    EXPECT_NEAR(f.sound_seconds, f.video_seconds, 0.05) << c.file;
    // Nothing but the video is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << "video and stderr log";
    fs::remove(out);
  }
}

TEST_F(VideoExportTest, RefusesAtStartWhatItCannotDo) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::string ok_name = (dir_ / "a.mp4").string();
  const Case cases[] = {
      {"--export='" + ok_name + "'", "kalv: --export: the show never ends by itself; give --seconds=S or --frames=N\n"},
      {"--export='" + (dir_ / "a.avi").string() + "' --frames=5",
       "kalv: --export: " + (dir_ / "a.avi").string() + ": the file name must end in .mp4, .mkv or .webm\n"},
      {"--export='" + (dir_ / "no/such/a.mp4").string() + "' --frames=5",
       "kalv: --export: " + (dir_ / "no/such/a.mp4").string() + ": cannot be written in " +
           (dir_ / "no/such").string() + "\n"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Player(c.args, &err), 2) << c.args;
    EXPECT_EQ(err, c.message);
  }
  // The first case has a usable name and fails only for want of a length, so this shows that the
  // refusal comes before the file is created.
  EXPECT_FALSE(fs::exists(ok_name));
}

// Ctrl+C, SIGTERM and a closed terminal (SIGHUP) each end the show as its
// close box does: the video and the sound file are finished, no temporary
// file is left, and the exit code is 0.
TEST_F(VideoExportTest, AnInterruptedExportLeavesAFinishedVideo) {
  const std::string out = (dir_ / "long.mp4").string();
  const std::string wav = (dir_ / "long.wav").string();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(out);
    fs::remove(wav);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const std::string player = std::string(KALV_BINARY_DIR) + "/kalv";
      const std::string arg = "--export=" + out;
      const std::string wav_arg = "--wav=" + wav;
      execl(player.c_str(), player.c_str(), arg.c_str(), wav_arg.c_str(), "--seconds=600", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once it has begun writing the video (under its temporary name), send
    // the signal.
    const auto writing = [&] {
      for (const auto& f : fs::directory_iterator(dir_)) {
        if (f.path().filename().string().rfind(".long.mp4.part", 0) == 0 && fs::file_size(f.path()) > 0) return true;
      }
      return false;
    };
    for (int waited = 0; waited < 600 && !writing(); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(writing()) << "the export never started";
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the player was killed by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const VideoFacts f = ReadVideo(out);
    ASSERT_TRUE(f.ok) << "no playable video after the interrupt";
    // The show ended with its fade-out (short when it was still fading in).
    EXPECT_GT(f.video_frames, 0);
    EXPECT_NEAR(f.sound_seconds, f.video_seconds, 0.05);
    EXPECT_GT(fs::file_size(wav), 44u) << "the sound file is finished";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
        << "the video and the sound; no temporary file left";
  }
}

}  // namespace
}  // namespace kalv
