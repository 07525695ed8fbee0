#include "encoding/segmented_encode.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "encoding/timeline.h"
#include "errors/command_errors.h"
#include "platform/platform.h"

namespace glyphreel::cli {

AVRational TimeBase(const RenderPlan& plan) {
  return {static_cast<int>(plan.fps_denominator), static_cast<int>(plan.fps_numerator)};
}

namespace {

// Pictures of a segment, about: short enough that the packets of the segments ahead of the
// writer stay small, long enough that opening an encoder costs little (x264 starts a key
// frame every 250 pictures of its own accord).
constexpr size_t kSegmentPictures = 500;

// Every segment's encoder is opened alike, so their headers match and their streams join.
CodecContext OpenEncoder(const RenderPlan& plan, const VideoSettings& settings, int threads,
                         bool global_header) {
  const AVCodec* codec = avcodec_find_encoder_by_name(settings.Codec());
  if (!codec) {
    throw CommandError(std::string("this system's libavcodec has no ") + settings.Codec() +
                       " encoder; give --ffmpeg ffmpeg to encode with an ffmpeg program");
  }
  CodecContext context(avcodec_alloc_context3(codec));
  if (!context) throw std::bad_alloc();
  AVCodecContext* c = context.get();
  c->width = settings.encoded_width;
  c->height = settings.encoded_height;
  c->pix_fmt = settings.full_chroma ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  c->time_base = TimeBase(plan);
  c->framerate = {static_cast<int>(plan.fps_numerator), static_cast<int>(plan.fps_denominator)};
  c->sample_aspect_ratio = {1, 1};
  c->color_range = AVCOL_RANGE_MPEG;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->thread_count = threads;
  // Without B-frames every packet's decoding time is its showing time, so segments join with
  // times that only ever increase.
  c->max_b_frames = 0;
  if (global_header) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  const std::string crf = std::to_string(settings.crf);
  // Without a bit rate to aim at, the quality alone decides (for VP9 too, whose default would
  // otherwise cap it).
  // A bit rate to aim at is also held as a ceiling over each second, so that no stretch of the
  // movie overshoots it.
  c->bit_rate = settings.bit_rate;
  if (settings.bit_rate == 0) {
    av_dict_set(&options, "crf", crf.c_str(), 0);
  } else {
    c->rc_max_rate = settings.bit_rate;
    c->rc_buffer_size = static_cast<int>(std::min<int64_t>(settings.bit_rate, INT32_MAX));
  }
  if (settings.container == VideoContainer::kWebm) {
    av_dict_set(&options, "row-mt", "1", 0);
    av_dict_set(&options, "cpu-used", "4", 0);
  } else {
    av_dict_set(&options, "preset", settings.preset, 0);
    av_dict_set(&options, "bf", "0", 0);
  }
  const int opened = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (opened < 0) {
    throw CommandError(std::string("cannot open the ") + settings.Codec() +
                       " encoder: " + LibraryReason(opened));
  }
  return context;
}

}  // namespace

SegmentedEncode::SegmentedEncode(const RenderPlan& plan, const DrawFunction& draw,
                                 const VideoSettings& settings, bool global_header)
    : plan_(plan), draw_(draw), settings_(settings), global_header_(global_header) {
  const size_t pictures = plan.frames.size();
  workers_count_ = SegmentCount(pictures, plan.threads);
  threads_per_segment_ = std::max(1, plan.threads / workers_count_);
  // Short segments keep the writer close behind the workers; a single worker needs none.
  const size_t count =
      workers_count_ == 1 ? 1 : std::max<size_t>(workers_count_, pictures / kSegmentPictures);
  for (size_t i = 0; i < count; ++i) {
    Segment& segment = segments_.emplace_back();
    segment.first = pictures * i / count;
    segment.end = pictures * (i + 1) / count;
  }
}

void SegmentedEncode::Start() {
  try {
    for (int i = 0; i < workers_count_; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    Fail(std::current_exception());
  }
}

bool SegmentedEncode::Take(size_t i, std::vector<Packet>& packets, bool& finished,
                           ProgressPass& progress) {
  packets.clear();
  std::unique_lock<std::mutex> lock(mutex_);
  Segment& segment = segments_[i];
  if (writing_ != i) {
    // Segment i's packets count as the writer's now, not as held for later.
    writing_ = i;
    held_bytes_ -= segment.packet_bytes;
    changed_.notify_all();  // the worker of segment i may go on
  }
  while (segment.packets.empty() && !segment.done && !error_) {
    changed_.wait_for(lock, std::chrono::milliseconds(100));
    lock.unlock();
    progress.Update(done_pictures_.load());
    if (platform::StopSignal() != 0) Fail(std::make_exception_ptr(Interrupted()));
    lock.lock();
  }
  if (error_) return false;
  packets.swap(segment.packets);
  segment.packet_bytes = 0;
  finished = segment.done;
  lock.unlock();
  changed_.notify_all();
  progress.Update(done_pictures_.load());
  return true;
}

void SegmentedEncode::Fail(std::exception_ptr error) {
  {
    // Under the lock, so that no worker about to wait misses it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = error;
    stop_ = true;
  }
  changed_.notify_all();
}

void SegmentedEncode::Finish() {
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  if (error_) std::rethrow_exception(error_);
}

SegmentedEncode::~SegmentedEncode() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

// Segments are taken in order, so the one the writer waits for always has a worker.
void SegmentedEncode::Work() {
  platform::BlockStopSignalsInThisThread();
  for (;;) {
    const size_t index = next_segment_++;
    if (index >= segments_.size() || stop_) return;
    RunSegment(segments_[index], index);
  }
}

void SegmentedEncode::RunSegment(Segment& segment, size_t index) {
  try {
    Encode(segment, index);
    std::lock_guard<std::mutex> lock(mutex_);
    segment.done = true;
  } catch (...) {
    Fail(std::current_exception());
    return;
  }
  changed_.notify_all();
}

void SegmentedEncode::Encode(Segment& segment, size_t index) {
  CodecContext encoder = OpenEncoder(plan_, settings_, threads_per_segment_, global_header_);
  AVCodecParameters* parameters = avcodec_parameters_alloc();
  if (!parameters || avcodec_parameters_from_context(parameters, encoder.get()) < 0) {
    avcodec_parameters_free(&parameters);
    throw std::bad_alloc();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    segment.parameters = parameters;
  }
  const int width = plan_.geometry.OutputWidth();
  const int height = plan_.geometry.OutputHeight();
  const AVPixelFormat format = encoder->pix_fmt;
  // Point sampling repeats pixels exactly when enlarging, and takes each 2 x 2 block's one
  // colour sample from a block of one colour.
  const int flags = (settings_.smooth ? SWS_AREA : SWS_POINT) | SWS_ACCURATE_RND;
  Scaler scaler(sws_getContext(width, height, AV_PIX_FMT_BGRA, settings_.scaled_width,
                               settings_.scaled_height, format, flags, nullptr, nullptr, nullptr));
  if (!scaler) throw CommandError("cannot convert the frames for the encoder");
  sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  Frame frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  frame->format = format;
  frame->width = encoder->width;
  frame->height = encoder->height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
  std::vector<uint8_t> picture(plan_.geometry.OutputBytes());
  for (size_t i = segment.first; i < segment.end; ++i) {
    if (stop_) return;
    if (av_frame_make_writable(frame.get()) < 0) throw std::bad_alloc();
    if (i == segment.first) Blacken(*frame);
    draw_(plan_.frames[i], picture.data());
    const uint8_t* source[1] = {picture.data()};
    const int stride[1] = {4 * width};
    sws_scale(scaler.get(), source, stride, 0, height, frame->data, frame->linesize);
    // Each segment has an encoder of its own, whose first picture is a key frame: the
    // previous segment joins there.
    frame->pts = plan_.StartTick(i);
    Send(encoder.get(), frame.get(), segment, index);
    ++done_pictures_;
  }
  Send(encoder.get(), nullptr, segment, index);
}

// The padding to even sides stays black: the frame's planes are written over only inside the
// picture.
void SegmentedEncode::Blacken(AVFrame& frame) {
  for (int plane = 0; plane < 3; ++plane) {
    const int rows =
        plane == 0 || frame.format == AV_PIX_FMT_YUV444P ? frame.height : (frame.height + 1) / 2;
    std::fill(frame.data[plane], frame.data[plane] + size_t(frame.linesize[plane]) * rows,
              plane == 0 ? 16 : 128);
  }
}

void SegmentedEncode::Send(AVCodecContext* encoder, const AVFrame* frame, Segment& segment,
                           size_t index) {
  int sent = avcodec_send_frame(encoder, frame);
  if (sent < 0) throw CommandError("the encoder failed: " + LibraryReason(sent));
  for (;;) {
    Packet packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    const int got = avcodec_receive_packet(encoder, packet.get());
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    if (got < 0) throw CommandError("the encoder failed: " + LibraryReason(got));
    packet->duration = DurationAt(packet->pts, segment);
    std::unique_lock<std::mutex> lock(mutex_);
    // Ahead of the writer, a worker waits while later segments hold enough; the writer's own
    // worker waits only for the writer.
    while (!stop_ && (index == writing_ ? segment.packet_bytes > kWritingPacketBytes
                                        : held_bytes_ > kHeldPacketBytes)) {
      changed_.wait(lock);
    }
    if (stop_) return;
    const size_t bytes = static_cast<size_t>(packet->size);
    segment.packet_bytes += bytes;
    if (index != writing_) held_bytes_ += bytes;
    segment.packets.push_back(std::move(packet));
    if (index == writing_) {
      lock.unlock();
      changed_.notify_all();
    }
  }
}

// A picture lasts until the next one starts.
int64_t SegmentedEncode::DurationAt(int64_t pts, const Segment& segment) const {
  const auto begin = plan_.ticks.begin() + static_cast<ptrdiff_t>(segment.first);
  const auto end = plan_.ticks.begin() + static_cast<ptrdiff_t>(segment.end);
  if (plan_.ticks.empty()) return 1;
  const auto at = std::lower_bound(begin, end, pts);
  if (at == end || *at != pts) return 0;
  return plan_.EndTick(static_cast<size_t>(at - plan_.ticks.begin())) - pts;
}

}  // namespace glyphreel::cli
