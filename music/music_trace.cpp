#include "music/music_trace.h"

#include <cstdio>

#include "music/sid/cpu_table.h"
#include "music/sid/sid_player.h"

namespace kalv {
namespace {

// The tag of writes made by the init routine (no play call has that number).
constexpr uint64_t kInitTag = ~uint64_t{0};

void PrintTrace(const MusicTraceSink& s, const char* kind, const std::string& message) {
  if (s.trace == nullptr) return;
  if (!s.threaded) {
    TraceEvent(*s.trace, kind, message);
  } else if (s.trace->out != nullptr) {
    // On the audio thread: the live frame number belongs to the main thread.
    std::fprintf(s.trace->out, "[%llu] %s: %s\n", static_cast<unsigned long long>(s.frame_at_start), kind,
                 message.c_str());
  }
}

// A write is named by the address of its SID's register: D400-D418 for the
// first SID, the header's address onwards for a second or third.
void OnSidWrite(void* context, uint8_t sid, uint8_t reg, uint8_t value) {
  MusicTraceSink& s = *static_cast<MusicTraceSink*>(context);
  const SidMachine& m = s.player->machine;
  const uint64_t tag = m.in_init ? kInitTag : m.clock.calls;
  if (tag != s.tag) {
    FlushSidWrites(s);
    s.tag = tag;
  }
  char text[16];
  std::snprintf(text, sizeof text, " %04X=%02X", unsigned(MachineSidAddress(m, sid) + reg), value);
  s.writes += text;
}

void OnInstruction(void* context, const Cpu6502& cpu) {
  PrintTrace(*static_cast<MusicTraceSink*>(context), "cpu", TraceLine(cpu));
}

}  // namespace

void AttachMusicTraces(MusicTraceSink& sink, const Trace& trace, SidPlayer& player, bool threaded) {
  sink = MusicTraceSink{};
  sink.trace = &trace;
  sink.threaded = threaded;
  sink.player = &player;
  if (TraceOn(trace, "sid")) {
    player.machine.on_sid_write = OnSidWrite;
    player.machine.trace_context = &sink;
  }
  // Instruction traces are long: only when asked for by name, not by "all".
  if (trace.kinds.count("cpu") != 0) {
    player.machine.cpu.trace = OnInstruction;
    player.machine.cpu.trace_context = &sink;
  }
}

void BeginTraceOfStart(MusicTraceSink& sink, uint64_t frame) {
  FlushSidWrites(sink);
  sink.tag = kInitTag;
  sink.frame_at_start = frame;
}

void FlushSidWrites(MusicTraceSink& s) {
  if (s.writes.empty()) return;
  const std::string call = s.tag == kInitTag ? "init" : "play " + std::to_string(s.tag);
  PrintTrace(s, "sid", call + ":" + s.writes);
  s.writes.clear();
}

}  // namespace kalv
