#pragma once
// What the built-in encoder's parts share of libavcodec, libavformat and libswscale: owning
// handles, and the libraries' reasons for a failure.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace glyphreel::cli {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

// Sends the libraries' own error lines to be kept for the message of a failure rather than
// printed across the progress line.
void KeepLibraryLogLines();

// The text of a library error code, followed by the error lines the libraries logged.
std::string LibraryReason(int error);

}  // namespace glyphreel::cli
