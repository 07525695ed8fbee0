#pragma once
// The movie clip itself, the same whichever host holds it: the frame store, the palette, the
// kept tileset pixels, the renderer and the clip's properties. Construction does all the
// checking; afterwards nothing changes but the frame store's few inflated chunks at hand, which
// it shares safely, so any number of threads may draw at once. Knows nothing of any host: each
// host face wraps it in that host's clip.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clip/cell_renderer.h"
#include "clip/drawn_picture.h"
#include "clip/frame_store.h"
#include "clip/glyph_sheet.h"
#include "clip/planar_view.h"
#include "clip/tileset_pixels.h"

namespace glyphreel {

// The pixel type codes of the host family, which every face speaks: RGB32 and the RGB flag.
inline constexpr int kPixelTypeRgb32 = 0x50000002;
inline constexpr int kPixelTypeRgbFlag = 1 << 28;

inline constexpr char kOutOfMemoryWhileLoading[] =
    "Glyphreel: out of memory while loading the movie and preparing its glyphs";

// The order of a drawn pixel's bytes: the host family's B, G, R, A, or R, G, B, A for a face
// whose pictures are in that order (the browser's), which then needs no pass to exchange them.
enum class ChannelOrder { kBgra, kRgba };

// What a host reports of the clip. The picture is RGB32 (B, G, R, A bytes, rows stored bottom-up;
// R, G, B, A for ChannelOrder::kRgba); the audio is silent 16-bit mono.
struct ClipProperties {
  int width = 0;
  int height = 0;
  unsigned fps_numerator = 0;
  unsigned fps_denominator = 1;
  int num_frames = 0;
  int audio_samples_per_second = 0;
  int bytes_per_audio_sample = 0;  // of one channel
  int audio_channels = 0;
  int64_t num_audio_samples = 0;
};

// The tileset as its host gives it: a 16 by 16 grid of glyphs, so each glyph is a 16th of its
// width and of its height, and its frame 0, kept for the clip's whole life. The frame is a view
// without pixels where the host gave none, or where the picture has none to give (it is not RGB32,
// or of no size).
struct TilesetSheet {
  int width = 0;
  int height = 0;
  int pixel_type = 0;  // in the host family's codes
  TilesetPixels frame_zero;

  // Whether the game's transparent colour is still to be keyed out: an RGB32 sheet none of whose
  // alpha bytes is below 255, or one without pixels, which is keyed as any other. A sheet that is
  // not RGB32 or gave no frame 0 goes to the clip as it is, which refuses it. Rows are taken as
  // they lie, a pitch apart; a frame smaller than the sheet claims is read only as far as it goes.
  bool WantsKeying() const;
};

class MovieClip {
 public:
  // Judges and keeps frame 0 of `tileset`, reads the palette at `palette_path`, checks the whole
  // of `movie_bytes` into the frame store (which keeps a CMV's bytes, still compressed) and
  // releases the path, and any bytes not kept, when construction ends, whether it succeeds or
  // not; the tileset's frame goes with a refusal. Raises Refusal, with the full "Glyphreel: "
  // message, for everything it refuses, running out of memory included.
  MovieClip(std::vector<uint8_t> movie_bytes, TilesetSheet tileset, std::string palette_path,
            ChannelOrder order = ChannelOrder::kBgra);
  // The same for bytes surveyed as they arrived: the same clip, and the same refusals.
  MovieClip(ArrivedMovie movie, TilesetSheet tileset, std::string palette_path,
            ChannelOrder order = ChannelOrder::kBgra);

  const ClipProperties& properties() const { return properties_; }

  // Whether a host's picture of `row_size` bytes by `height` rows at `pixels` can take a frame,
  // and the message for one that cannot.
  bool CanDrawInto(const uint8_t* pixels, int row_size, int height) const;
  std::string UnfitPictureMessage() const;

  // Draws frame n into `out`, a picture of width x height pixels that CanDrawInto accepted. A
  // number before the first or past the last frame shows the nearest frame (as the host's cache
  // clamps); a movie without frames shows opaque black. May have to inflate the frame's chunk:
  // raises Refusal when memory runs out for it.
  void DrawFrame(int n, PictureView out) const;
  // The same picture, drawn over what `drawn` says `out` shows: when that is the frame shown as
  // n or the one before it, drawn by this clip into this very picture (and left alone since),
  // only the cells that differ are drawn; else every cell. Either way `out` ends as DrawFrame
  // leaves it, and `drawn` then says so; when drawing fails, `drawn` forgets.
  void DrawFrameOver(int n, PictureView out, DrawnPicture& drawn) const;
  // The same picture as three planes, red, green and blue, rows top first, each of width x
  // height bytes.
  void DrawFramePlanar(int n, const PlanarView& out) const;

  // Silence: `count` samples of every channel, from any start, also past the clip's end.
  void FillSilence(void* buffer, int64_t count) const;

  // The movie's frames as the clip holds them, for those who read its screens' text.
  const MovieStore& movie() const { return frames_->movie(); }

 private:
  void CheckTileset(const TilesetSheet& tileset) const;
  void CheckPictureSize(int32_t columns, int32_t rows) const;
  void TakeMovie(ArrivedMovie movie);
  void SetProperties(FrameRate rate);
  // Hands the number and the cells of the frame shown as n to `draw`, which may keep them;
  // false, calling nothing, for a movie without frames.
  bool DrawShown(int n, const std::function<void(int shown, HeldFrameCells& frame)>& draw) const;
  void ExchangeRedAndBlue();

  // Members are destroyed in reverse order: the renderer's tables, the palette, the frame store,
  // and the tileset pixels last.
  TilesetPixels tileset_;
  int32_t glyph_width_;
  int32_t glyph_height_;
  ClipProperties properties_;
  std::optional<FrameStore> frames_;
  std::vector<uint32_t> palette_;
  std::optional<CellRenderer> renderer_;
};

}  // namespace glyphreel
