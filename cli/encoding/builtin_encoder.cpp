/*
 * Encodes the planned pictures in segments and writes their packets into one file. The output is
 * opened first, then SegmentedEncode starts, and this function takes the packets segment by
 * segment, in order. The container header waits for the first packets, because the stream's
 * parameters come from segment 0. Finish, the trailer and the closing of the file follow in that
 * order.
 */
#include "encoding/builtin_encoder.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "encoding/libav_handles.h"
#include "encoding/segmented_encode.h"
#include "errors/command_errors.h"
#include "platform/platform.h"
#include "terminal/progress_bar.h"

namespace glyphreel::cli {
namespace {

// avformat_free_context does not close the file, so that comes first. avio_closep also clears the
// pointer, which keeps the explicit close at the end of EncodeBuiltIn from being repeated here.
struct OutputFree {
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};

// The extradata holds the codec's setup, and the joined file stores that of segment 0 for the
// whole stream. Sizes are compared first, so std::equal stays within both buffers.
bool SameHeader(const AVCodecParameters& a, const AVCodecParameters& b) {
  return a.extradata_size == b.extradata_size &&
         (a.extradata_size == 0 ||
          std::equal(a.extradata, a.extradata + a.extradata_size, b.extradata));
}

}  // namespace

bool HasBuiltInEncoder() { return true; }

void EncodeBuiltIn(const RenderPlan& plan, const DrawFunction& draw, const VideoSettings& settings,
                   const std::string& path) {
  // Both numbers are cast to int for avg_frame_rate below.
  if (plan.fps_numerator > INT32_MAX || plan.fps_denominator > INT32_MAX) {
    throw CommandError("the frame rate is beyond the encoder");
  }
  KeepLibraryLogLines();
  // "file:" takes any path as it stands; the MP4 muxer opens the file again by this name to
  // move its index to the front.
  const std::string url = "file:" + path;
  if (settings.container == VideoContainer::kGif) {
    throw CommandError("the built-in encoder writes no GIF");
  }
  AVFormatContext* raw_output = nullptr;
  const int allocated =
      avformat_alloc_output_context2(&raw_output, nullptr, settings.Muxer(), url.c_str());
  if (allocated < 0 || !raw_output) throw std::bad_alloc();
  std::unique_ptr<AVFormatContext, OutputFree> output(raw_output);
  const int opened = avio_open(&output->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (opened < 0) throw CommandError("cannot write '" + path + "': " + LibraryReason(opened));

  ProgressPass progress(plan.progress, "encode");
  // Some containers keep the codec setup in their header instead of the stream; the encoders must
  // know before they open, so the output context is made first.
  SegmentedEncode encode(plan, draw, settings, (output->oformat->flags & AVFMT_GLOBALHEADER) != 0);
  encode.Start();
  AVStream* stream = nullptr;
  AVRational encoder_time_base = TimeBase(plan);
  std::vector<Packet> packets;
  for (size_t i = 0; i < encode.size(); ++i) {
    bool finished = false;
    bool first = true;
    while (!finished) {
      // A false result leaves finished unset, so the outer loop ends too and control passes to
      // Finish.
      if (!encode.Take(i, packets, finished, progress)) break;
      Segment& segment = encode.segment(i);
      // first is set anew for each segment: segment 0 creates the stream with its first batch,
      // later segments are compared with it.
      if (first && i == 0) {
        stream = avformat_new_stream(output.get(), nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, segment.parameters) < 0) {
          throw std::bad_alloc();
        }
        stream->time_base = encoder_time_base;
        stream->avg_frame_rate = {static_cast<int>(plan.fps_numerator),
                                  static_cast<int>(plan.fps_denominator)};
        AVDictionary* options = nullptr;
        if (settings.container == VideoContainer::kMp4) {
          av_dict_set(&options, "movflags", "+faststart", 0);
        }
        const int header = avformat_write_header(output.get(), &options);
        av_dict_free(&options);
        if (header < 0) {
          throw CommandError("cannot write '" + path + "': " + LibraryReason(header));
        }
      } else if (first && !SameHeader(*encode.segment(0).parameters, *segment.parameters)) {
        throw CommandError("the encoder's segments do not join (their stream headers differ)");
      }
      first = false;
      for (Packet& packet : packets) {
        packet->stream_index = stream->index;
        // avformat_write_header may replace the time base asked for. With ticks of 1/30 second and
        // a muxer that counts milliseconds, tick 3 becomes 100.
        av_packet_rescale_ts(packet.get(), encoder_time_base, stream->time_base);
        const int written = av_write_frame(output.get(), packet.get());
        if (written < 0) {
          throw CommandError("cannot write '" + path + "': " + LibraryReason(written));
        }
        // av_write_frame leaves the packet with its caller, so it is released here rather than
        // held until the batch ends.
        packet.reset();
      }
    }
    if (!finished) break;
    // The packets of a segment were made on its worker's thread and freed on this one.
    platform::ReturnFreeMemory();
  }
  encode.Finish();
  const int trailer = av_write_trailer(output.get());
  if (trailer < 0) throw CommandError("cannot write '" + path + "': " + LibraryReason(trailer));
  // Closed by hand because the last buffered bytes may fail to reach the disk, and the deleter
  // could not report that.
  const int closed = avio_closep(&output->pb);
  if (closed < 0) throw CommandError("cannot write '" + path + "': " + LibraryReason(closed));
  progress.Finish();
}

}  // namespace glyphreel::cli
