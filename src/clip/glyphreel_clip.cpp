#include "clip/glyphreel_clip.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "clip/cell_colours.h"
#include "gamefiles/palette.h"
#include "movie/decoder.h"
#include "movie/movie_header.h"
#include "refusal.h"

namespace {

constexpr int kFramesPerSecondTimesDelay = 100;
constexpr int kAudioRate = 44100;

glyphreel::SheetView ViewOf(const PVideoFrame& frame) {
  return {frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(), frame->GetHeight()};
}

}  // namespace

Glyphreel::Glyphreel(std::vector<uint8_t> movie_bytes, PClip tileset, std::string palette_path,
                     int glyph_width, int glyph_height, IScriptEnvironment* env)
    : vi_(),
      is_cmv_(true),
      columns_(0),
      rows_(0),
      glyph_width_(glyph_width),
      glyph_height_(glyph_height),
      bytes_per_pixel_(glyphreel::kBytesPerPixel),
      cells_per_frame_(0) {
  // The three arguments are ours for the time of construction only. Parameters would live until
  // the caller's statement ends, so they move into locals, which release them here: the movie
  // bytes first, then the tileset reference, then the path, also when a step below raises.
  std::string path = std::move(palette_path);
  PClip tileset_clip = tileset;
  tileset = PClip();
  std::vector<uint8_t> movie = std::move(movie_bytes);

  if (!tileset_clip) env->ThrowError("Glyphreel: no tileset clip was given");
  tileset_frame_ = tileset_clip->GetFrame(0, env);
  CheckTilesetFrame(tileset_clip->GetVideoInfo(), env);
  try {
    palette_ = glyphreel::LoadPalette(path);
    if (palette_.size() < glyphreel::kPaletteSize) {
      throw glyphreel::Refusal("Glyphreel: the palette has " + std::to_string(palette_.size()) +
                               " colours instead of 16");
    }
    TakeMovie(movie, env);
    renderer_.emplace(glyphreel::GlyphSheet(ViewOf(tileset_frame_), glyph_width_, glyph_height_),
                      palette_.data(), glyphs_.data(), attributes_.data(), glyphs_.size());
  } catch (const glyphreel::Refusal& refusal) {
    env->ThrowError("%s", refusal.what());
  } catch (const std::bad_alloc&) {
    env->ThrowError("Glyphreel: out of memory while loading the movie and preparing its glyphs");
  }

  std::vector<uint8_t>().swap(movie);
  tileset_clip = PClip();
  std::string().swap(path);
}

// The host gives us its frame 0 as it is; the renderer reads it as 4-byte pixels and needs a
// block for each of the 256 glyph codes, so anything else is refused here rather than read past.
void Glyphreel::CheckTilesetFrame(const VideoInfo& tileset_info, IScriptEnvironment* env) const {
  if (glyph_width_ < 1 || glyph_height_ < 1) {
    env->ThrowError(
        "Glyphreel: the glyphs would be %d x %d pixels; a tileset must be at least 16 x 16 "
        "pixels so that each glyph is at least 1 x 1",
        glyph_width_, glyph_height_);
  }
  constexpr int kSampleBits = 7 << 16;  // a wider-than-8-bit variant of the same layout
  if (!tileset_info.IsRGB32() || (tileset_info.pixel_type & kSampleBits) != 0) {
    env->ThrowError(
        "Glyphreel: the tileset must be RGB32 (blue, green, red, alpha), but its pixel type is "
        "0x%08X",
        static_cast<unsigned>(tileset_info.pixel_type));
  }
  if (!tileset_frame_) env->ThrowError("Glyphreel: the tileset clip gave no frame 0");
  const glyphreel::SheetView view = ViewOf(tileset_frame_);
  if (view.row_size < 0 || view.height < 0 || view.pitch < view.row_size) {
    env->ThrowError(
        "Glyphreel: the tileset's frame 0 is malformed: rows of %d bytes, %d apart, %d rows",
        view.row_size, view.pitch, view.height);
  }
  const glyphreel::GlyphSheet sheet(view, glyph_width_, glyph_height_);
  if (!sheet.HoldsAllGlyphs()) {
    env->ThrowError(
        "Glyphreel: the tileset's frame 0 of %d x %d pixels holds only %d x %d glyphs of %d x %d "
        "pixels; it needs 16 x 16",
        view.row_size / glyphreel::kBytesPerPixel, view.height, sheet.grid_columns(),
        sheet.grid_rows(), glyph_width_, glyph_height_);
  }
}

// The picture is glyph width x columns by rows x glyph height pixels of 4 bytes, and the host
// counts a frame's bytes in an int.
void Glyphreel::CheckPictureSize(int32_t columns, int32_t rows, IScriptEnvironment* env) const {
  const int64_t width = int64_t{glyph_width_} * columns;
  const int64_t height = int64_t{rows} * glyph_height_;
  if (width > INT_MAX / glyphreel::kBytesPerPixel || height > INT_MAX ||
      width * glyphreel::kBytesPerPixel * height > INT_MAX) {
    env->ThrowError(
        "Glyphreel: a movie of %d x %d cells with glyphs of %d x %d pixels makes a picture too "
        "large for one frame (at most %d bytes)",
        columns, rows, glyph_width_, glyph_height_, INT_MAX);
  }
}

void Glyphreel::TakeMovie(std::vector<uint8_t>& movie_bytes, IScriptEnvironment* env) {
  // Judged on the header before any frame is decoded: a small file can claim a grid whose one
  // padded frame alone would take gigabytes, and such a grid could never be drawn anyway.
  const glyphreel::MovieHeader header =
      glyphreel::ReadMovieHeader(movie_bytes.data(), movie_bytes.size());
  CheckPictureSize(header.columns, header.rows, env);
  glyphreel::DecodedMovie movie = glyphreel::DecodeMovie(movie_bytes.data(), movie_bytes.size());
  const uint64_t cells = static_cast<uint64_t>(movie.columns) * static_cast<uint64_t>(movie.rows);
  const uint64_t plane_bytes = cells * static_cast<uint64_t>(std::max(movie.frame_count, 0));
  if (movie.columns < 1 || movie.rows < 1 || movie.frame_count < 0 || movie.cells_per_frame < 0 ||
      static_cast<uint64_t>(movie.cells_per_frame) != cells || movie.glyphs.size() != plane_bytes ||
      movie.attributes.size() != plane_bytes) {
    throw glyphreel::Refusal("Glyphreel: the decoded movie's planes do not match its size");
  }
  is_cmv_ = movie.is_cmv;
  columns_ = movie.columns;
  rows_ = movie.rows;
  cells_per_frame_ = movie.cells_per_frame;
  glyphs_ = std::move(movie.glyphs);
  attributes_ = std::move(movie.attributes);
  vi_.num_frames = movie.frame_count;
  SetClipProperties(movie.delay);
}

void Glyphreel::SetClipProperties(int32_t delay) {
  vi_.width = glyph_width_ * columns_;
  vi_.height = rows_ * glyph_height_;
  vi_.fps_numerator = kFramesPerSecondTimesDelay;
  vi_.fps_denominator = delay > 0 ? static_cast<unsigned>(delay) : 1;
  vi_.pixel_type = VideoInfo::CS_BGR32;
  vi_.audio_samples_per_second = kAudioRate;
  vi_.sample_type = VideoInfo::SAMPLE_INT16;
  vi_.nchannels = 1;
  vi_.image_type = 0;
  // In doubles, frame count / frame rate * rate: this truncates below the exact product for some
  // counts (35 frames at 100 fps give 15434 samples), which is how long the clip's audio is.
  const double frame_rate =
      static_cast<double>(vi_.fps_numerator) / static_cast<double>(vi_.fps_denominator);
  vi_.num_audio_samples =
      static_cast<int64_t>(static_cast<double>(vi_.num_frames) / frame_rate * kAudioRate);
}

PVideoFrame GLYPHREEL_STDCALL Glyphreel::GetFrame(int n, IScriptEnvironment* env) {
  PVideoFrame frame = env->NewVideoFrame(vi_, 16);
  uint8_t* pixels = frame ? frame->GetWritePtr() : nullptr;
  const int row_bytes = vi_.width * bytes_per_pixel_;
  if (pixels == nullptr || frame->GetRowSize() < row_bytes || frame->GetHeight() < vi_.height) {
    env->ThrowError("Glyphreel: the host gave no writable frame of %d x %d pixels", vi_.width,
                    vi_.height);
  }
  const glyphreel::PictureView out{pixels, frame->GetPitch()};
  // Our answers outside the frame store: a movie without frames shows one opaque black picture
  // for every request, and a number before the first or past the last frame shows the nearest
  // frame (the host's cache clamps the same way; a direct caller gets the same answer).
  if (vi_.num_frames <= 0) {
    glyphreel::FillOpaqueBlack(out, row_bytes, vi_.height);
    return frame;
  }
  const size_t index = static_cast<size_t>(std::clamp(n, 0, vi_.num_frames - 1));
  const size_t first_cell = index * static_cast<size_t>(cells_per_frame_);
  renderer_->Draw({glyphs_.data() + first_cell, attributes_.data() + first_cell, columns_, rows_},
                  out);
  return frame;
}

bool GLYPHREEL_STDCALL Glyphreel::GetParity(int) { return false; }

// Silence for any span, also one past the clip's end.
void GLYPHREEL_STDCALL Glyphreel::GetAudio(void* buf, int64_t, int64_t count, IScriptEnvironment*) {
  if (buf == nullptr || count <= 0) return;
  std::memset(buf, 0, static_cast<size_t>(count) * static_cast<size_t>(vi_.BytesPerAudioSample()));
}

void GLYPHREEL_STDCALL Glyphreel::SetCacheHints(int, int) {}

const VideoInfo& GLYPHREEL_STDCALL Glyphreel::GetVideoInfo() { return vi_; }
