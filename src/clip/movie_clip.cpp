#include "clip/movie_clip.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "clip/cell_colours.h"
#include "gamefiles/palette.h"
#include "movie/movie_header.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

constexpr int kAudioRate = 44100;
constexpr int kBytesPerAudioSample = 2;  // 16-bit integer samples
constexpr int kAudioChannels = 1;

}  // namespace

bool TilesetSheet::WantsKeying() const {
  if (pixel_type != kPixelTypeRgb32) return false;
  if (width <= 0 || height <= 0) return true;
  const SheetView& view = frame_zero.view();
  if (view.pixels == nullptr) return false;
  const int columns = std::min(width, view.row_size / 4);
  const int rows = std::min(height, view.height);
  for (int r = 0; r < rows; ++r) {
    const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(r) * view.pitch;
    for (int x = 0; x < columns; ++x) {
      if (row[4 * x + 3] < 255) return false;
    }
  }
  return true;
}

MovieClip::MovieClip(std::vector<uint8_t> movie_bytes, TilesetSheet tileset,
                     std::string palette_path, ChannelOrder order)
    : MovieClip(ArrivedMovie{std::move(movie_bytes), {}}, std::move(tileset),
                std::move(palette_path), order) {}

MovieClip::MovieClip(ArrivedMovie arrived, TilesetSheet tileset, std::string palette_path,
                     ChannelOrder order)
    : tileset_(std::move(tileset.frame_zero)),
      glyph_width_(tileset.width / 16),
      glyph_height_(tileset.height / 16) {
  // The path is ours for the time of construction only, and so are the movie bytes unless the
  // frame store keeps them (a CMV's, compressed): moved into locals, they go when construction
  // ends, the movie bytes first, also when a step below raises.
  const std::string path = std::move(palette_path);
  ArrivedMovie movie = std::move(arrived);
  try {
    CheckTileset(tileset);
    palette_ = LoadPalette(path);
    if (palette_.size() < kPaletteSize) {
      throw Refusal("Glyphreel: the palette has " + std::to_string(palette_.size()) +
                    " colours instead of 16");
    }
    TakeMovie(std::move(movie));
    if (order == ChannelOrder::kRgba) ExchangeRedAndBlue();
    renderer_.emplace(GlyphSheet(tileset_.view(), glyph_width_, glyph_height_), palette_.data(),
                      frames_->EveryCell());
  } catch (const std::bad_alloc&) {
    throw Refusal(kOutOfMemoryWhileLoading);
  }
}

// Every way of drawing works out each of a pixel's first three bytes from the same byte of the
// sheet's pixel and of the palette's colour alone, so exchanging bytes 0 and 2 of both before the
// renderer is made draws every frame with its red and blue exchanged. A packed colour's byte
// moves whole, a component's overflow into its neighbour included. The sheet is copied: its
// pixels are the host's.
void MovieClip::ExchangeRedAndBlue() {
  for (uint32_t& colour : palette_) {
    colour = (colour & 0xFF00FF00u) | (colour >> 16 & 0xFFu) | (colour & 0xFFu) << 16;
  }
  const SheetView& view = tileset_.view();
  auto rows = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(view.row_size) *
                                                     static_cast<size_t>(view.height));
  for (int y = 0; y < view.height; ++y) {
    const uint8_t* from = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
    uint8_t* to = rows->data() + static_cast<size_t>(y) * static_cast<size_t>(view.row_size);
    for (int x = 0; x + kBytesPerPixel <= view.row_size; x += kBytesPerPixel) {
      to[x] = from[x + 2];
      to[x + 1] = from[x + 1];
      to[x + 2] = from[x];
      to[x + 3] = from[x + 3];
    }
  }
  const SheetView exchanged{rows->data(), view.row_size, view.row_size, view.height};
  tileset_ = TilesetPixels::Owned(exchanged, std::move(rows));
}

// The renderer reads the sheet as 4-byte pixels and needs a block for each of the 256 glyph
// codes, so anything else is refused here rather than read past. A picture with pixels must have
// given its frame 0 before its size is judged: a host's clip without one says so first.
void MovieClip::CheckTileset(const TilesetSheet& tileset) const {
  if (tileset.pixel_type != kPixelTypeRgb32) {
    throw Refusal(Format("Glyphreel: 'tileset' could not be brought to RGB32 (pixel type 0x%08X)",
                         static_cast<unsigned>(tileset.pixel_type)));
  }
  const SheetView& view = tileset_.view();
  if (tileset.width > 0 && tileset.height > 0 && view.pixels == nullptr) {
    throw Refusal("Glyphreel: the 'tileset' clip gave no frame 0");
  }
  if (tileset.width < 16 || tileset.height < 16) {
    throw Refusal(
        Format("Glyphreel: 'tileset' is %dx%d pixels; it must be at least 16x16, a 16 by 16 grid "
               "of glyphs",
               tileset.width, tileset.height));
  }
  const bool laid_top_first = tileset_.top_row_first() && view.pitch == -view.row_size;
  if (view.row_size < 0 || view.height < 0 || (view.pitch < view.row_size && !laid_top_first)) {
    throw Refusal(
        Format("Glyphreel: the tileset's frame 0 is malformed: rows of %d bytes, %d apart, %d rows",
               view.row_size, view.pitch, view.height));
  }
  const GlyphSheet sheet(view, glyph_width_, glyph_height_);
  if (!sheet.HoldsAllGlyphs()) {
    throw Refusal(Format(
        "Glyphreel: the tileset's frame 0 of %d x %d pixels holds only %d x %d glyphs of %d x %d "
        "pixels; it needs 16 x 16",
        view.row_size / kBytesPerPixel, view.height, sheet.grid_columns(), sheet.grid_rows(),
        glyph_width_, glyph_height_));
  }
}

// The picture is glyph width x columns by rows x glyph height pixels of 4 bytes, and the hosts
// count a frame's bytes in an int.
void MovieClip::CheckPictureSize(int32_t columns, int32_t rows) const {
  const int64_t width = int64_t{glyph_width_} * columns;
  const int64_t height = int64_t{rows} * glyph_height_;
  if (width > INT_MAX / kBytesPerPixel || height > INT_MAX ||
      width * kBytesPerPixel * height > INT_MAX) {
    throw Refusal(
        Format("Glyphreel: a movie of %d x %d cells with glyphs of %d x %d pixels makes a picture "
               "too large for one frame (at most %d bytes)",
               columns, rows, glyph_width_, glyph_height_, INT_MAX));
  }
}

void MovieClip::TakeMovie(ArrivedMovie movie) {
  // Judged on the header before any frame is decoded: a small file can claim a grid whose one
  // padded frame alone would take gigabytes, and such a grid could never be drawn anyway.
  const MovieHeader header = ReadMovieHeader(movie.bytes.data(), movie.bytes.size());
  CheckPictureSize(header.columns, header.rows);
  frames_.emplace(header, std::move(movie));
  SetProperties(frames_->frame_rate());
}

void MovieClip::SetProperties(FrameRate rate) {
  ClipProperties& p = properties_;
  p.width = glyph_width_ * frames_->columns();
  p.height = frames_->rows() * glyph_height_;
  p.fps_numerator = rate.numerator;
  p.fps_denominator = rate.denominator;
  p.num_frames = frames_->frame_count();
  p.audio_samples_per_second = kAudioRate;
  p.bytes_per_audio_sample = kBytesPerAudioSample;
  p.audio_channels = kAudioChannels;
  // In doubles, frame count / frame rate * rate: this truncates below the exact product for some
  // counts (35 frames at 100 fps give 15434 samples), which is how long the clip's audio is.
  const double frame_rate =
      static_cast<double>(p.fps_numerator) / static_cast<double>(p.fps_denominator);
  p.num_audio_samples =
      static_cast<int64_t>(static_cast<double>(p.num_frames) / frame_rate * kAudioRate);
}

bool MovieClip::CanDrawInto(const uint8_t* pixels, int row_size, int height) const {
  return pixels != nullptr && row_size >= properties_.width * kBytesPerPixel &&
         height >= properties_.height;
}

std::string MovieClip::UnfitPictureMessage() const {
  return Format("Glyphreel: the host gave no writable frame of %d x %d pixels", properties_.width,
                properties_.height);
}

bool MovieClip::DrawShown(int n,
                          const std::function<void(int shown, HeldFrameCells& frame)>& draw) const {
  const int frame_count = properties_.num_frames;
  if (frame_count <= 0) return false;
  const int32_t shown = std::clamp(n, 0, frame_count - 1);
  try {
    HeldFrameCells frame = frames_->CellsOf(shown);
    draw(shown, frame);
  } catch (const std::bad_alloc&) {
    throw Refusal(Format("Glyphreel: out of memory while drawing frame %d", shown));
  }
  return true;
}

void MovieClip::DrawFrame(int n, PictureView out) const {
  if (!DrawShown(n, [&](int, HeldFrameCells& frame) { renderer_->Draw(frame.cells, out); })) {
    FillOpaqueBlack(out, properties_.width * kBytesPerPixel, properties_.height);
  }
}

void MovieClip::DrawFrameOver(int n, PictureView out, DrawnPicture& drawn) const {
  const int held = drawn.Shows(this, out) ? drawn.frame_ : -1;
  // Until the picture is whole again it shows no frame: a failure below leaves it half drawn.
  drawn.frame_ = -1;
  const bool any = DrawShown(n, [&](int shown, HeldFrameCells& frame) {
    FrameCells over = frame.cells;
    if (held >= 0 && (shown == held || shown == held + 1)) {
      drawn.changed_rows_.resize(static_cast<size_t>(over.rows));
      over.shown_glyphs = drawn.shown_.cells.glyphs;
      over.shown_attributes = drawn.shown_.cells.attributes;
      MarkChangedRows(over, drawn.changed_rows_.data());
      over.changed_rows = drawn.changed_rows_.data();
    }
    renderer_->Draw(over, out);
    drawn.shown_ = std::move(frame);
    drawn.clip_ = this;
    drawn.out_ = out;
    drawn.frame_ = shown;
  });
  if (!any) {
    drawn.Forget();
    FillOpaqueBlack(out, properties_.width * kBytesPerPixel, properties_.height);
  }
}

void MovieClip::DrawFramePlanar(int n, const PlanarView& out) const {
  if (DrawShown(n, [&](int, HeldFrameCells& frame) { renderer_->DrawPlanar(frame.cells, out); })) {
    return;
  }
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < properties_.height; ++y) {
      std::memset(out.planes[p] + y * out.strides[p], 0, static_cast<size_t>(properties_.width));
    }
  }
}

void MovieClip::FillSilence(void* buffer, int64_t count) const {
  if (buffer == nullptr || count <= 0) return;
  std::memset(buffer, 0,
              static_cast<size_t>(count) * static_cast<size_t>(properties_.audio_channels) *
                  static_cast<size_t>(properties_.bytes_per_audio_sample));
}

}  // namespace glyphreel
