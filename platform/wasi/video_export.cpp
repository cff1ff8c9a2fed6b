// Without FFmpeg (WebAssembly) no video file can be written: the player
// refuses --export before anything is rendered.
#include "platform/export/video_export.h"

namespace kalv {

struct VideoExport::Encoder {};

VideoExport::VideoExport(std::string path) : path_(std::move(path)) {}

VideoExport::~VideoExport() = default;

std::string VideoExport::CheckTarget(const std::string& path) {
  (void)path;
  return "video export is not available in this build";
}

void VideoExport::AddFrame(const Surface& frame, uint64_t shown_at_us, uint64_t frame_period_us) {
  (void)frame;
  (void)shown_at_us;
  (void)frame_period_us;
}

void VideoExport::StartSound(uint64_t at_us) { (void)at_us; }

void VideoExport::AddSound(const int16_t* samples, size_t frames) {
  (void)samples;
  (void)frames;
}

bool VideoExport::Finish(std::string& error) {
  error = "video export is not available in this build";
  return false;
}

uint64_t VideoExport::FramesWritten() const { return 0; }

}  // namespace kalv
