#include "render/render_clip.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "command/refusal_hints.h"
#include "errors/command_errors.h"
#include "image/image_file.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "plugin/creation/avisynth_faces.h"
#include "plugin/creation/creation.h"
#include "plugin/creation/picture_clip.h"
#include "refusal.h"

namespace glyphreel::cli {
namespace {

// Below a refusal: what was looked for, and what helps.
std::string Hint(const RenderOptions& options, const std::string& message) {
  LookContext look;
  look.dfdir = options.dfdir;
  look.tileset = options.tileset.has_value();
  look.colors = options.colors.has_value();
  return GameFolderHint(message, look) + MovieHint(message, options.movie);
}

std::string TilesetFailure(const std::string& tileset, const std::string& reason) {
  return "cannot load the tileset '" + tileset + "':\n" + reason;
}

// The command's side of a creation: the tileset image is one the command read itself, handed over
// as a picture, as a script hands over the clip of its own ImageSource line.
class CommandCreationHost final : public PictureCreationHost {
 protected:
  HostPicture PictureOfClip(HostClipPtr clip) override {
    return PictureOf(std::unique_ptr<PictureClip>(static_cast<PictureClip*>(clip.release())));
  }
};

// The tileset image read before the movie, so that it is the first thing a render reports.
TilesetArgument TilesetOf(const RenderOptions& options) {
  TilesetArgument tileset;
  if (!options.tileset) return tileset;
  try {
    tileset.clip = PictureClip::OfImageFile(*options.tileset);
  } catch (const ImageError& error) {
    throw CommandError(TilesetFailure(*options.tileset, error.what()));
  }
  tileset.kind = TilesetArgument::Kind::kClip;
  return tileset;
}

// The core's own clip, made in this process: the movie is opened and surveyed once, and its
// cells are read from the clip's frame store.
class CoreClip final : public RenderClip {
 public:
  explicit CoreClip(const RenderOptions& options) {
    CreationArguments args;
    args.movie_path = options.movie;
    args.game_folder = options.dfdir;
    args.tileset = TilesetOf(options);
    args.colors = options.colors;
    CommandCreationHost host;
    try {
      movie_ = CreateMovieClip(std::move(args), host);
    } catch (...) {
      const std::string message = CreationFailureMessage();
      throw Refusal(message + Hint(options, message));
    }
    SetVideoInfo(movie_->properties(), VideoInfo::CS_BGR32, VideoInfo::SAMPLE_INT16, info_);
  }

  const VideoInfo& info() const override { return info_; }

  MovieCells Cells(const std::optional<CellRect>& crop, bool with_runs) const override {
    MovieCells cells;
    cells.columns = movie_->movie().columns();
    cells.rows = movie_->movie().rows();
    if (with_runs) cells.runs = FrameRuns(movie_->movie(), crop);
    return cells;
  }

  void Draw(int64_t frame, const FrameGeometry& geometry, uint8_t* out) const override {
    const int row_bytes = 4 * info_.width;
    // The whole picture is drawn where it goes, rows top first; a cut or enlarged one is drawn
    // into a picture of the clip's own size first.
    if (geometry.KeepsWholePicture()) {
      DrawInto(frame, {out + static_cast<size_t>(info_.height - 1) * row_bytes, -row_bytes});
      return;
    }
    std::unique_ptr<uint8_t[]> picture = TakePicture();
    DrawInto(frame, {picture.get(), row_bytes});
    CopyFrame(picture.get(), row_bytes, geometry, out);
    std::lock_guard<std::mutex> lock(spare_mutex_);
    spare_pictures_.push_back(std::move(picture));
  }

 private:
  void DrawInto(int64_t frame, PictureView view) const {
    const int n = static_cast<int>(frame);
    try {
      movie_->DrawFrame(n, view);
    } catch (...) {
      throw Refusal(FrameFailureMessage(n, movie_->properties()));
    }
  }

  // Kept from frame to frame, as a host's frame pool keeps its frames: a picture this large
  // allocated anew each time costs its pages each time on some systems.
  std::unique_ptr<uint8_t[]> TakePicture() const {
    {
      std::lock_guard<std::mutex> lock(spare_mutex_);
      if (!spare_pictures_.empty()) {
        std::unique_ptr<uint8_t[]> picture = std::move(spare_pictures_.back());
        spare_pictures_.pop_back();
        return picture;
      }
    }
    // Left uninitialised: the clip draws every pixel of it.
    return std::unique_ptr<uint8_t[]>(
        new uint8_t[static_cast<size_t>(4) * info_.width * static_cast<size_t>(info_.height)]);
  }

  std::unique_ptr<const MovieClip> movie_;
  VideoInfo info_{};
  mutable std::mutex spare_mutex_;
  mutable std::vector<std::unique_ptr<uint8_t[]>> spare_pictures_;
};

// A plug-in's clip through our own host. Every host error is turned into a HostError here: its
// text lives in the environment, which goes with this clip.
class PluginClip final : public RenderClip {
 public:
  PluginClip(const RenderOptions& options, const std::string& plugin) : movie_(options.movie) {
    try {
      minihost::LoadPlugin(env_, plugin);
      clip_ = MakeClip(options);
      info_ = clip_->GetVideoInfo();
    } catch (const AvisynthError& error) {
      throw HostError(error.msg);
    }
  }

  const VideoInfo& info() const override { return info_; }

  MovieCells Cells(const std::optional<CellRect>& crop, bool with_runs) const override {
    return ReadMovieCells(movie_, crop, with_runs);
  }

  void Draw(int64_t frame, const FrameGeometry& geometry, uint8_t* out) const override {
    try {
      PVideoFrame picture = clip_->GetFrame(static_cast<int>(frame), &env_);
      if (picture->GetRowSize() != 4 * info_.width || picture->GetHeight() != info_.height) {
        throw CommandError("frame " + std::to_string(frame) + " does not have the clip's size");
      }
      CopyFrame(picture->GetReadPtr(), picture->GetPitch(), geometry, out);
    } catch (const AvisynthError& error) {
      throw HostError(error.msg);
    }
  }

 private:
  // The clip as a script line would make it: Glyphreel(movie, DFdir=..., colors=...), or, with a
  // tileset image, Glyphreel(movie, dfdir, ImageSource(image, end=0, pixel_type="RGB32"),
  // colors=...). The image is given as a clip because a real host takes a tileset clip only
  // positionally; the plug-in then needs no game folder for it.
  PClip MakeClip(const RenderOptions& options) {
    using Argument = minihost::ScriptEnvironment::Argument;
    std::vector<Argument> args = {Argument(options.movie.c_str())};
    AVSValue tileset;
    if (options.tileset) {
      try {
        tileset = env_.Call("ImageSource", {Argument(options.tileset->c_str()), Argument("end", 0),
                                            Argument("pixel_type", "RGB32")});
      } catch (const AvisynthError& error) {
        throw CommandError(TilesetFailure(*options.tileset, error.msg));
      }
      args.emplace_back(options.dfdir ? options.dfdir->c_str() : kDefaultGameFolder);
      args.emplace_back(tileset);
    } else if (options.dfdir) {
      args.emplace_back("DFdir", options.dfdir->c_str());
    }
    if (options.colors) args.emplace_back("colors", options.colors->c_str());
    try {
      return env_.Call("Glyphreel", args).AsClip();
    } catch (const AvisynthError& error) {
      throw HostError(error.msg + Hint(options, error.msg));
    }
  }

  // First in, last out: the clip's code lives in the plug-in, which the environment unloads.
  mutable minihost::ScriptEnvironment env_;
  mutable PClip clip_;
  VideoInfo info_{};
  std::string movie_;
};

}  // namespace

std::unique_ptr<RenderClip> OpenRenderClip(const RenderOptions& options) {
  if (options.plugin) return std::make_unique<PluginClip>(options, *options.plugin);
  return std::make_unique<CoreClip>(options);
}

}  // namespace glyphreel::cli
