/*
 * Encodes timed pictures and stereo sound into one MP4, Matroska or WebM file through the FFmpeg
 * libraries. The public methods forward to an Encoder, which opens its codecs and file at the
 * first non-empty frame, because only then is the picture size known; sound that arrives earlier
 * waits in memory. Both streams count from the same zero, pictures in microseconds and sound in
 * samples. The first error is kept and stops further encoding. Output goes to a temporary file
 * beside the target, and only a successful Finish renames it into place.
 */
#include "platform/export/video_export.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/system/system.h"

namespace kalv {
namespace {

// Samples per second of the sound track. Nothing here resamples, so AddSound must be given samples
// at this rate.
constexpr int kSoundRate = 44100;
constexpr int64_t kMicros = 1000000;

struct Container {
  const char* extension;
  const char* format;       // libavformat's muxer
  const char* video_codec;  // encoder names, the first found is used
  const char* video_fallback;
  const char* audio_codec;
};
constexpr Container kContainers[] = {
    {".mp4", "mp4", "libx264", "h264", "aac"},
    {".mkv", "matroska", "libx264", "h264", "aac"},
    {".webm", "webm", "libvpx-vp9", "libvpx", "libvorbis"},
};

// Matches the end of the path without regard to case, so "Clip.MP4" finds the first entry. A path
// that is nothing but the extension is rejected by the strict size test. The result points into
// the static table and is never freed.
const Container* ContainerFor(const std::string& path) {
  for (const Container& c : kContainers) {
    const std::string ext = c.extension;
    if (path.size() > ext.size()) {
      std::string tail = path.substr(path.size() - ext.size());
      std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (tail == ext) return &c;
    }
  }
  return nullptr;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file sits in the target's own folder so that the final rename stays within one file system.
// With process id 42, "/a/clip.mp4" gives "/a/.clip.mp4.part42". As this no longer ends in the
// extension, Open names the muxer explicitly.
std::string TemporaryName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return FolderOf(path) + "/." + name + ".part" + std::to_string(getpid());
}

}  // namespace

struct VideoExport::Encoder {
  const Container* container = nullptr;
  std::string temp_path;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  int width = 0, height = 0;
  int source_width = 0, source_height = 0;
  uint64_t frame_period_us = 0;
  uint64_t frames = 0;
  // Starts at -1 so that a first picture at time 0 passes the strictly-rising test in AddFrame.
  int64_t last_video_pts = -1;
  std::vector<float> pending_left, pending_right;  // sound not yet encoded
  int64_t sound_pts = 0;                           // samples sent to the encoder
  std::string error;
  bool open = false;

  // Also runs on a half-opened encoder: the FFmpeg free functions used here accept null. The file
  // is still open at this point only if Finish did not get as far as closing it.
  ~Encoder() {
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format != nullptr) {
      if (format->pb != nullptr) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Keeps the first message, since later failures are usually consequences of it. Returns false so
  // that callers can report and leave in one statement.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  // Needs a non-null container. `open` is set only at the very end; after a failure the recorded
  // error keeps AddFrame from trying again, and the destructor releases whatever was made.
  bool Open(const Surface& first, uint64_t period_us) {
    // The libraries' own notes would mix with the player's output; failures
    // are reported by the calls.
    av_log_set_level(AV_LOG_QUIET);
    // At least 1, because the period becomes the denominator of the frame rate below.
    frame_period_us = std::max<uint64_t>(1, period_us);
    // 4:2:0 pictures have even sides: an odd side gets one column or row more.
    width = (first.width + 1) & ~1;
    height = (first.height + 1) & ~1;
    if (avformat_alloc_output_context2(&format, nullptr, container->format, temp_path.c_str()) < 0 || !format) {
      return Fail("cannot make a " + std::string(container->format) + " file");
    }
    const AVCodec* vcodec = avcodec_find_encoder_by_name(container->video_codec);
    if (vcodec == nullptr) vcodec = avcodec_find_encoder_by_name(container->video_fallback);
    const AVCodec* acodec = avcodec_find_encoder_by_name(container->audio_codec);
    if (vcodec == nullptr || acodec == nullptr) return Fail("this FFmpeg has no encoder for " + std::string(container->extension));

    video = avcodec_alloc_context3(vcodec);
    video->width = width;
    video->height = height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is a microsecond, so display times serve directly as timestamps and frames need not
    // be evenly spaced. The frame rate is only the nominal one: a period of 20000 gives
    // 1000000/20000, or 50 a second.
    video->time_base = AVRational{1, static_cast<int>(kMicros)};
    video->framerate = AVRational{static_cast<int>(kMicros), static_cast<int>(frame_period_us)};
    video->gop_size = 120;
    // Such containers keep the codec headers once in the file header instead of in the stream. The
    // encoder must know this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* vopts = nullptr;
    if (std::string(vcodec->name) == "libx264") {
      av_dict_set(&vopts, "preset", "ultrafast", 0);
      av_dict_set(&vopts, "crf", "18", 0);
    } else if (std::string(vcodec->name).rfind("libvpx", 0) == 0) {
      av_dict_set(&vopts, "deadline", "realtime", 0);
      av_dict_set(&vopts, "cpu-used", "8", 0);
      av_dict_set(&vopts, "crf", "30", 0);
      // With libvpx, a zero bit rate together with crf selects constant quality instead of a
      // target rate.
      video->bit_rate = 0;
    }
    const int vr = avcodec_open2(video, vcodec, &vopts);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it has to be freed on
    // success and failure alike.
    av_dict_free(&vopts);
    if (vr < 0) return Fail("cannot start the video encoder: " + AvError(vr));

    audio = avcodec_alloc_context3(acodec);
    audio->sample_rate = kSoundRate;
    av_channel_layout_default(&audio->ch_layout, 2);
    // Planar floats: EncodeSound fills one separate plane for each channel.
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->bit_rate = 192000;
    audio->time_base = AVRational{1, kSoundRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int ar = avcodec_open2(audio, acodec, nullptr);
    if (ar < 0) return Fail("cannot start the sound encoder: " + AvError(ar));

    video_stream = avformat_new_stream(format, nullptr);
    audio_stream = avformat_new_stream(format, nullptr);
    if (!video_stream || !audio_stream) return Fail("cannot add the streams");
    // Copied only after the encoders are open, because opening fills in the codec headers that the
    // muxer needs.
    avcodec_parameters_from_context(video_stream->codecpar, video);
    avcodec_parameters_from_context(audio_stream->codecpar, audio);
    // Only a request: avformat_write_header may choose another time base, which is why Drain
    // rescales every packet.
    video_stream->time_base = video->time_base;
    video_stream->avg_frame_rate = video->framerate;
    audio_stream->time_base = audio->time_base;

    const int io = avio_open(&format->pb, temp_path.c_str(), AVIO_FLAG_WRITE);
    if (io < 0) return Fail("cannot write " + temp_path + ": " + AvError(io));
    const int hr = avformat_write_header(format, nullptr);
    if (hr < 0) return Fail("cannot write the file header: " + AvError(hr));

    scaler = sws_getContext(first.width, first.height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
    picture = av_frame_alloc();
    sound = av_frame_alloc();
    packet = av_packet_alloc();
    if (!scaler || !picture || !sound || !packet) return Fail("out of memory");
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) return Fail("out of memory");
    open = true;
    return true;
  }

  // Hands everything the encoder has ready to the file.
  bool Drain(AVCodecContext* codec, AVStream* stream) {
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      // EAGAIN means that the encoder wants more input first, EOF that it has been flushed
      // completely. Neither is an error.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail("encoding failed: " + AvError(r));
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the same one can be reused in
      // the next round. It also orders the packets of the two streams by time.
      const int w = av_interleaved_write_frame(format, packet);
      if (w < 0) return Fail("cannot write the file: " + AvError(w));
    }
  }

  // A null frame tells the encoder that no more input follows, and the drain then collects all it
  // was still holding back.
  bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    const int r = avcodec_send_frame(codec, frame);
    if (r < 0 && r != AVERROR_EOF) return Fail("encoding failed: " + AvError(r));
    return Drain(codec, stream);
  }

  bool AddFrame(const Surface& s, int64_t pts) {
    // Encoders need strictly rising timestamps. A second picture at 40000 is moved to 40001, and
    // one that comes with an earlier time is likewise put one tick after the last.
    if (pts <= last_video_pts) pts = last_video_pts + 1;
    last_video_pts = pts;
    // The encoder may still hold a reference to the previous picture's buffer; in that case this
    // gives `picture` a buffer of its own before it is overwritten.
    if (av_frame_make_writable(picture) < 0) return Fail("out of memory");
    const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(s.pixels.data())};
    const int stride[1] = {s.width * 4};
    sws_scale(scaler, src, stride, 0, s.height, picture->data, picture->linesize);
    picture->pts = pts;
    ++frames;
    return Send(video, video_stream, picture);
  }

  // Encodes whole sound frames; with `all`, the rest too (padded with
  // silence when the encoder takes only whole frames).
  bool EncodeSound(bool all) {
    // A frame size of 0 means that the encoder takes any number of samples, so 1024 is just a
    // convenient portion.
    const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
    const bool small_last = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    size_t at = 0;
    // With frames of 1024 and 2500 samples pending, two frames go out and 452 samples stay for the
    // next call. With `all`, a third frame carries those 452, followed by 572 samples of silence
    // if the encoder cannot take a short last frame.
    while (pending_left.size() - at >= static_cast<size_t>(size) || (all && at < pending_left.size())) {
      int n = static_cast<int>(std::min<size_t>(size, pending_left.size() - at));
      const int samples = (n < size && !small_last) ? size : n;
      // Drops the previous buffer, which the encoder may still be using, and resets the fields, so
      // each is set anew for every frame.
      av_frame_unref(sound);
      sound->format = AV_SAMPLE_FMT_FLTP;
      sound->nb_samples = samples;
      sound->sample_rate = kSoundRate;
      av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
      if (av_frame_get_buffer(sound, 0) < 0) return Fail("out of memory");
      float* left = reinterpret_cast<float*>(sound->data[0]);
      float* right = reinterpret_cast<float*>(sound->data[1]);
      std::fill(left, left + samples, 0.0f);
      std::fill(right, right + samples, 0.0f);
      std::copy(pending_left.begin() + static_cast<std::ptrdiff_t>(at), pending_left.begin() + static_cast<std::ptrdiff_t>(at + n), left);
      std::copy(pending_right.begin() + static_cast<std::ptrdiff_t>(at), pending_right.begin() + static_cast<std::ptrdiff_t>(at + n), right);
      sound->pts = sound_pts;
      // Counts the padding too, as it takes up time in the track.
      sound_pts += samples;
      at += static_cast<size_t>(n);
      if (!Send(audio, audio_stream, sound)) return false;
    }
    // Removed once after the loop, so the remaining samples are moved down only once, not for
    // every frame.
    pending_left.erase(pending_left.begin(), pending_left.begin() + static_cast<std::ptrdiff_t>(at));
    pending_right.erase(pending_right.begin(), pending_right.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }

  // The order matters: leftover sound first, then both encoders are flushed, then the trailer is
  // written, which needs all packets to be in the file. After a failure the remaining steps are
  // skipped, but the file is still closed.
  bool Finish() {
    if (!open) return Fail("no frame was shown");
    bool ok = EncodeSound(true);
    ok = ok && Send(video, video_stream, nullptr);
    ok = ok && Send(audio, audio_stream, nullptr);
    if (ok) {
      const int t = av_write_trailer(format);
      if (t < 0) ok = Fail("cannot finish the file: " + AvError(t));
    }
    if (avio_closep(&format->pb) < 0) ok = Fail("cannot close the file");
    return ok;
  }
};

VideoExport::VideoExport(std::string path) : path_(std::move(path)), encoder_(std::make_unique<Encoder>()) {
  encoder_->container = ContainerFor(path_);
  encoder_->temp_path = TemporaryName(path_);
  // The recorded error also keeps AddFrame from reaching Open, which would dereference the null
  // container.
  if (encoder_->container == nullptr) encoder_->Fail(path_ + ": the file name must end in .mp4, .mkv or .webm");
}

// An export that was never finished leaves nothing behind: the encoder goes first, which closes
// the file, and then the temporary file is removed. After Finish the replacement encoder has an
// empty path, so nothing is deleted.
VideoExport::~VideoExport() {
  if (!encoder_) return;
  const std::string temp = encoder_->temp_path;
  encoder_.reset();
  if (!temp.empty()) unlink(temp.c_str());
}

// Tests the folder by really creating a file there, and returns an empty string if that works. The
// probe has the same name as the export's temporary file, so call this before frames are added.
std::string VideoExport::CheckTarget(const std::string& path) {
  if (ContainerFor(path) == nullptr) return path + ": the file name must end in .mp4, .mkv or .webm";
  const std::string probe = TemporaryName(path);
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (f == nullptr) return path + ": cannot be written in " + FolderOf(path);
  std::fclose(f);
  unlink(probe.c_str());
  return "";
}

void VideoExport::AddFrame(const Surface& frame, uint64_t shown_at_us, uint64_t frame_period_us) {
  Encoder& e = *encoder_;
  if (!e.error.empty() || frame.Empty()) return;
  if (!e.open) {
    if (!e.Open(frame, frame_period_us)) return;
    e.source_width = frame.width;
    e.source_height = frame.height;
  }
  // A frame of another size (a splash before the window, an overlay around
  // it) is scaled to the video's size.
  if (frame.width != e.source_width || frame.height != e.source_height) {
    // The scaler is tied to one source size, so a change needs a new one. It fills the whole video
    // picture, without keeping the proportions of the frame.
    sws_freeContext(e.scaler);
    e.scaler = sws_getContext(frame.width, frame.height, AV_PIX_FMT_BGR0, e.width, e.height, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    e.source_width = frame.width;
    e.source_height = frame.height;
    if (e.scaler == nullptr) {
      e.Fail("cannot convert a frame of " + std::to_string(frame.width) + " x " + std::to_string(frame.height));
      return;
    }
  }
  e.AddFrame(frame, static_cast<int64_t>(shown_at_us));
}

// Pads with silence so that the next sample falls at `at_us`. At 500000 the track should hold
// 22050 samples; if 10000 were encoded or are pending, 12050 zeros are added. A track that is
// already longer is left alone.
void VideoExport::StartSound(uint64_t at_us) {
  Encoder& e = *encoder_;
  const uint64_t due = at_us * kSoundRate / kMicros;
  const uint64_t have = static_cast<uint64_t>(e.sound_pts) + e.pending_left.size();
  if (due > have) {
    e.pending_left.resize(e.pending_left.size() + (due - have), 0.0f);
    e.pending_right.resize(e.pending_right.size() + (due - have), 0.0f);
  }
}

void VideoExport::AddSound(const int16_t* samples, size_t frames) {
  Encoder& e = *encoder_;
  if (!e.error.empty()) return;
  for (size_t i = 0; i < frames; ++i) {
    // Input is interleaved, left then right, and `frames` counts pairs. Dividing by 32768 maps
    // -32768 to exactly -1.0 and 32767 to just under 1.
    e.pending_left.push_back(static_cast<float>(samples[2 * i]) / 32768.0f);
    e.pending_right.push_back(static_cast<float>(samples[2 * i + 1]) / 32768.0f);
  }
  // The sound encoder does not exist before the first picture, so until then samples only collect.
  // A failure here shows up later, through the stored error.
  if (e.open) e.EncodeSound(false);
}

bool VideoExport::Finish(std::string& error) {
  std::unique_ptr<Encoder> done = std::move(encoder_);
  encoder_ = std::make_unique<Encoder>();
  encoder_->error = "finished";
  bool ok = done->error.empty() && done->Finish();
  const std::string temp = done->temp_path;
  const uint64_t frames = done->frames;
  std::string why = done->error;
  // Must come before the rename or removal, and after the values above were copied out.
  done.reset();  // closes the file
  if (ok && std::rename(temp.c_str(), path_.c_str()) != 0) {
    ok = false;
    why = "cannot rename " + temp + " to " + path_;
  }
  if (!ok) {
    unlink(temp.c_str());
    error = why;
    return false;
  }
  // Carried over so that FramesWritten still gives the count after success; after a failed Finish
  // it gives 0.
  encoder_->frames = frames;
  return true;
}

uint64_t VideoExport::FramesWritten() const { return encoder_ ? encoder_->frames : 0; }

}  // namespace kalv
