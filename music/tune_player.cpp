#include "music/tune_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "music/music_trace.h"
#include "music/sid/kalv_music.h"
#include "music/sid/sid_player.h"
#include "platform/backend/backend.h"
#include "platform/export/wav_writer.h"
#include "platform/system/system.h"
#include "platform/system/worker_thread.h"

namespace kalv {
namespace {

std::string Field(const std::array<char, 32>& text) {
  // strnlen stops at 32 characters, so a field filled to its end without a terminator is still
  // read within bounds.
  return std::string(text.data(), strnlen(text.data(), text.size()));
}

// Renders `frames` stereo frames of the started tune into the file.
bool RenderToWav(SidPlayer& player, const std::string& path, uint64_t frames) {
  WavWriter wav;
  if (!wav.Open(path)) return false;
  while (frames > 0) {
    const int16_t* chunk = SidRenderNextChunk(player);
    if (!chunk) break;
    // The last chunk is cut to what is left: 1.01 s is 44,541 frames, written as 50 whole chunks
    // and 441 frames.
    const uint64_t n = std::min<uint64_t>(frames, kChunkFrames);
    wav.Write(chunk, size_t(n));
    frames -= n;
  }
  return wav.Close();
}

}  // namespace

int PlayTuneFile(const TunePlayRequest& r, std::FILE* out, std::FILE* err) {
  std::string problem;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(r.file, kMaxTuneFileBytes, &problem);
  if (!bytes) {
    std::fprintf(err, "kalv: %s: %s\n", r.file.c_str(), problem.c_str());
    return 2;
  }
  PsidTune tune;
  std::string why;
  if (!ParsePsid(*bytes, tune, why)) {
    std::fprintf(err, "kalv: %s: not a PSID tune (%s)\n", r.file.c_str(), why.c_str());
    return 2;
  }
  if (r.song && *r.song > tune.song_count) {
    std::fprintf(err, "kalv: --song=%lld: %s has %d song%s\n", static_cast<long long>(*r.song), r.file.c_str(),
                 tune.song_count, tune.song_count == 1 ? "" : "s");
    return 2;
  }
  if (r.wav_file.empty() && r.headless) {
    std::fprintf(err, "kalv: --play-sid --headless has nothing to play on: give --wav=FILE\n");
    return 2;
  }
  // The traces outlive the player, whose audio thread may write them.
  Trace trace;
  trace.kinds = r.trace;
  trace.out = err;
  MusicTraceSink sink;
  std::unique_ptr<AudioDevice> card;
  SidPlayer player;
  AttachMusicTraces(sink, trace, player, r.wav_file.empty());
  BeginTraceOfStart(sink, 0);
  if (r.wav_file.empty()) {
    card = OpenSoundCard();
    if (!card) {
      std::fprintf(err, "kalv: no sound card: give --wav=FILE to render the tune\n");
      return 2;
    }
    AudioDevice* device = card.get();
    player.options.open_audio = [device] { return device; };
  }
  // The same entry point the show uses, with the file's bytes as the block.
  MusicCommand record;
  record.command = kMusicStart;
  record.tune_address = 0;
  record.tune_size = int32_t(bytes->size());
  // A missing --song asks for a song past the count: the start song.
  record.song = r.song ? int32_t(*r.song - 1) : 256;
  if (KALV_Music(player, record, *bytes) == 0) {
    std::fprintf(err, "kalv: %s: the tune could not be started\n", r.file.c_str());
    return 2;
  }
  std::fprintf(out, "%s: \"%s\" by %s (%s), song %d of %d\n", r.file.c_str(), Field(tune.name).c_str(),
               Field(tune.author).c_str(), Field(tune.released).c_str(), record.song + 1, record.song_count);
  if (TraceOn(trace, "music")) std::fprintf(err, "music: KALV_Music start: %d, song %d of %d\n", record.playing, record.song, record.song_count);
  int code = 0;
  if (!r.wav_file.empty()) {
    const double seconds = r.seconds.value_or(kDefaultTuneSeconds);
    const uint64_t frames = uint64_t(std::llround(std::clamp(seconds, 0.0, 86400.0) * kSidRate));
    if (!RenderToWav(player, r.wav_file, frames)) {
      std::fprintf(err, "kalv: %s: cannot be written\n", r.wav_file.c_str());
      code = 1;
    }
  } else {
    // The audio thread plays; this one waits for the time to pass (or
    // for ever, until the process is ended).
    const double seconds = r.seconds.value_or(-1);
    for (uint64_t ms = 0; seconds < 0 || double(ms) < seconds * 1000.0; ms += 50) SleepWorkerMs(50);
  }
  record.command = kMusicStop;
  KALV_Music(player, record, *bytes);
  FlushSidWrites(sink);
  return code;
}

}  // namespace kalv
