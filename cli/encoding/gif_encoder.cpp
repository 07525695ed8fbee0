#include "encoding/gif_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "encoding/libav_handles.h"
#include "errors/command_errors.h"
#include "files/file_name.h"
#include "pipeline/ordered_pipeline.h"
#include "platform/platform.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {
namespace {

// A segment draws the picture before its first once more, so it should not be much shorter.
constexpr size_t kMinSegmentPictures = 32;
constexpr size_t kSegmentsPerThread = 4;

AVRational TickBase(const RenderPlan& plan) {
  return {static_cast<int>(plan.fps_denominator), static_cast<int>(plan.fps_numerator)};
}

// Every segment's encoder is opened alike, with the encoder's defaults: each frame only as large
// as the rectangle that changed, its unchanged pixels transparent where the palette has a free
// entry.
CodecContext OpenGifEncoder(const RenderPlan& plan) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
  if (!codec) throw CommandError("this system's libavcodec has no GIF encoder");
  CodecContext context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  context->width = plan.geometry.OutputWidth();
  context->height = plan.geometry.OutputHeight();
  context->pix_fmt = AV_PIX_FMT_PAL8;
  context->time_base = TickBase(plan);
  context->framerate = {static_cast<int>(plan.fps_numerator),
                        static_cast<int>(plan.fps_denominator)};
  const int opened = avcodec_open2(context.get(), codec, nullptr);
  if (opened < 0) throw CommandError("cannot open the GIF encoder: " + LibraryReason(opened));
  return context;
}

// Draws and compresses the planned pictures [first, end) with an encoder of its own.
class GifSegmentEncoder {
 public:
  GifSegmentEncoder(const RenderPlan& plan, const DrawFunction& draw, const GifPalette& palette)
      : plan_(plan), draw_(draw), palette_(palette) {
    // The palette's entries past its colours are transparent: the encoder's choice for the
    // pixels that did not change.
    std::fill(std::begin(argb_), std::end(argb_), 0);
    for (size_t i = 0; i < palette.colours().size(); ++i) {
      argb_[i] = 0xFF000000u | palette.colours()[i];
    }
  }

  // A segment after the first starts from the picture before it, encoded and thrown away: its
  // first frame is then only what changed since, as from one encoder, and a repeat across the
  // cut is found like any other.
  std::vector<Packet> Encode(size_t first, size_t end) const {
    std::vector<Packet> packets;
    CodecContext encoder = OpenGifEncoder(plan_);
    Frame frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    frame->format = AV_PIX_FMT_PAL8;
    frame->width = encoder->width;
    frame->height = encoder->height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    std::vector<uint8_t> picture(plan_.geometry.OutputBytes());
    const size_t pixels = static_cast<size_t>(encoder->width) * encoder->height;
    std::vector<uint8_t> shown(pixels);
    std::vector<uint8_t> next(pixels);
    bool showing = false;
    if (first > 0) {
      Number(first - 1, picture, shown);
      Send(encoder.get(), frame.get(), shown, plan_.StartTick(first - 1), nullptr);
      showing = true;
    }
    for (size_t i = first; i < end; ++i) {
      // A long segment stops with the render rather than at its end.
      if (platform::StopSignal() != 0) throw Interrupted();
      Number(i, picture, next);
      // A picture equal to the one shown only makes that one last longer.
      if (!showing || next != shown) {
        Send(encoder.get(), frame.get(), next, plan_.StartTick(i), &packets);
        shown.swap(next);
        showing = true;
      }
    }
    Send(encoder.get(), nullptr, shown, 0, &packets);
    return packets;
  }

 private:
  // Draws picture i and numbers its pixels by the palette.
  void Number(size_t i, std::vector<uint8_t>& picture, std::vector<uint8_t>& numbers) const {
    draw_(plan_.frames[i], picture.data());
    if (!palette_.Map(picture.data(), numbers.size(), numbers.data())) {
      throw CommandError("frame " + std::to_string(plan_.frames[i]) +
                         " holds a colour outside the GIF's palette");
    }
  }

  void Send(AVCodecContext* encoder, AVFrame* frame, const std::vector<uint8_t>& numbers,
            int64_t tick, std::vector<Packet>* kept) const {
    if (frame) {
      if (av_frame_make_writable(frame) < 0) throw std::bad_alloc();
      const size_t width = static_cast<size_t>(frame->width);
      for (int y = 0; y < frame->height; ++y) {
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                    numbers.data() + y * width, width);
      }
      std::memcpy(frame->data[1], argb_, sizeof argb_);
      frame->pts = tick;
    }
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0) throw CommandError("the GIF encoder failed: " + LibraryReason(sent));
    for (;;) {
      Packet packet(av_packet_alloc());
      if (!packet) throw std::bad_alloc();
      const int got = avcodec_receive_packet(encoder, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) throw CommandError("the GIF encoder failed: " + LibraryReason(got));
      if (kept) kept->push_back(std::move(packet));
    }
  }

  const RenderPlan& plan_;
  const DrawFunction& draw_;
  const GifPalette& palette_;
  uint32_t argb_[kGifColours];
};

struct OutputFree {
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

// A GIF's delays are whole hundredths of a second, rounded.
int64_t Hundredths(const RenderPlan& plan, int64_t tick) {
  return std::llround(static_cast<double>(tick) * plan.fps_denominator * 100.0 /
                      plan.fps_numerator);
}

void WriteGif(const RenderPlan& plan, const DrawFunction& draw, const GifPalette& palette,
              const std::string& path) {
  KeepLibraryLogLines();
  const std::string url = "file:" + path;
  const auto failure = [&](int error) {
    return CommandError("cannot write '" + path + "': " + LibraryReason(error));
  };
  AVFormatContext* raw_output = nullptr;
  if (avformat_alloc_output_context2(&raw_output, nullptr, "gif", url.c_str()) < 0 || !raw_output) {
    throw std::bad_alloc();
  }
  std::unique_ptr<AVFormatContext, OutputFree> output(raw_output);
  const int opened = avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) throw failure(opened);
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (!stream) throw std::bad_alloc();
  {
    const CodecContext encoder = OpenGifEncoder(plan);
    if (avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) {
      throw std::bad_alloc();
    }
  }
  const AVRational ticks = TickBase(plan);
  stream->time_base = ticks;
  stream->avg_frame_rate = {static_cast<int>(plan.fps_numerator),
                            static_cast<int>(plan.fps_denominator)};

  const int header = avformat_write_header(output.get(), nullptr);
  if (header < 0) throw failure(header);

  ProgressPass progress(plan.progress, "gif");
  // Segments are the pipeline's jobs: each worker compresses one into packets, which the writer
  // takes in order. More segments than threads, so that a thread done early takes on another.
  const size_t pictures = plan.frames.size();
  const size_t threads = static_cast<size_t>(std::max(1, plan.threads));
  const size_t count =
      std::min(std::max<size_t>(1, pictures / kMinSegmentPictures), threads * kSegmentsPerThread);
  std::vector<std::vector<Packet>> segments(count);
  const GifSegmentEncoder encoder(plan, draw, palette);
  // Each packet waits for the next, whose start ends it.
  Packet pending;
  const auto write = [&](int64_t end) {
    pending->duration = end - pending->pts;
    pending->stream_index = stream->index;
    av_packet_rescale_ts(pending.get(), ticks, stream->time_base);
    const int written = av_write_frame(output.get(), pending.get());
    if (written < 0) throw failure(written);
    pending.reset();
  };
  RunOrderedPipeline(
      static_cast<int64_t>(count), static_cast<int>(threads), static_cast<int>(2 * threads),
      [&](PipelineJob& job) {
        const size_t i = static_cast<size_t>(job.job);
        segments[i] = encoder.Encode(pictures * i / count, pictures * (i + 1) / count);
      },
      [&](const PipelineJob& job) {
        const size_t i = static_cast<size_t>(job.job);
        for (Packet& packet : segments[i]) {
          if (pending) write(packet->pts);
          pending = std::move(packet);
        }
        segments[i].clear();
        progress.Update(static_cast<int64_t>(pictures * (i + 1) / count));
      },
      [] { return platform::StopSignal() != 0; });
  if (!pending) throw CommandError("the GIF encoder gave no frames");
  // The last picture lasts to the end: the muxer writes it with the final delay, counted as
  // the two passes count it, from the whole hundredths of its start and of the end.
  if (plan.ticks.size() > 1) {
    const int64_t delay = Hundredths(plan, plan.end_tick) - Hundredths(plan, pending->pts);
    if (av_opt_set_int(output->priv_data, "final_delay", std::clamp<int64_t>(delay, 0, 65535), 0) <
        0) {
      throw CommandError("this system's GIF muxer takes no final delay");
    }
  }
  write(plan.ticks.empty() ? static_cast<int64_t>(plan.frames.size()) : plan.end_tick);
  const int trailer = av_write_trailer(output.get());
  if (trailer < 0) throw failure(trailer);
  const int closed = avio_closep(&output->pb);
  if (closed < 0) throw failure(closed);
  progress.Finish();
}

}  // namespace

bool HasInProcessGif() {
  return avcodec_find_encoder(AV_CODEC_ID_GIF) != nullptr &&
         av_guess_format("gif", nullptr, nullptr) != nullptr;
}

void WriteGifInProcess(const RenderPlan& plan, const DrawFunction& draw, const GifPalette& palette,
                       const std::string& path) {
  if (plan.frames.empty()) throw CommandError("no frames to encode");
  if (plan.fps_numerator > INT32_MAX || plan.fps_denominator > INT32_MAX) {
    throw CommandError("the frame rate is beyond the encoder");
  }
  const std::string partial = path + ".partial";
  try {
    WriteGif(plan, draw, palette, partial);
    std::error_code error;
    std::filesystem::rename(files::PathOfName(partial), files::PathOfName(path), error);
    if (error) {
      throw CommandError("cannot rename '" + partial + "' to '" + path + "': " + error.message());
    }
  } catch (...) {
    files::RemoveFile(partial);
    throw;
  }
}

}  // namespace glyphreel::cli
