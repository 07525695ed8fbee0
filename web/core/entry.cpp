// The browser face's entry: plain C functions over the creation routine and the movie clip, which
// glyphreel.js calls. Files (the movie, a game folder, a tileset, a palette) are read from the
// module's in-memory file system, where the script wrote them, by the same paths and in the same
// order as Glyphreel() reads them from disk, so the refusals and their messages are the
// plug-in's. No exception leaves these functions: a failure returns 0 or -1, and its message
// waits in gr_last_error().
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "clip/movie_clip.h"
#include "plugin/creation/creation.h"
#include "refusal.h"
#include "web_creation_host.h"

namespace {

using glyphreel::MovieClip;

// An open movie and the picture it draws into, made at its first frame, which remembers the
// frame it shows so that the next one in order redraws only the cells that changed.
struct OpenMovie {
  std::unique_ptr<const MovieClip> clip;
  std::vector<uint8_t> picture;
  glyphreel::DrawnPicture drawn;
};

// The open movies by handle. Each clip draws R, G, B, A pixels, as the page's pictures are; its
// rows, which the host family keeps bottom-up, are laid top first by drawing from the last row
// of the page's picture up.
std::map<int, OpenMovie>& Movies() {
  static std::map<int, OpenMovie> movies;
  return movies;
}

int next_handle = 1;
std::string last_error;

const MovieClip* Find(int handle) {
  const auto found = Movies().find(handle);
  return found == Movies().end() ? nullptr : found->second.clip.get();
}

// The picture of a top-first page picture of `p`'s size at `rgba`, as the clip draws it.
glyphreel::PictureView TopFirst(const glyphreel::ClipProperties& p, uint8_t* rgba) {
  const int row_bytes = p.width * 4;
  return {rgba + static_cast<size_t>(p.height - 1) * row_bytes, -row_bytes};
}

// The failure being handled, worded as the plug-in words a failed frame.
std::string DrawFailureMessage() {
  try {
    throw;
  } catch (const glyphreel::Refusal& refusal) {
    return refusal.what();
  } catch (const std::bad_alloc&) {
    return "Glyphreel: out of memory while drawing a frame";
  } catch (const std::exception& failure) {
    return std::string("Glyphreel: unexpected failure while drawing a frame: ") + failure.what();
  } catch (...) {
    return "Glyphreel: unexpected failure while drawing a frame";
  }
}

}  // namespace

extern "C" {

// Glyphreel(movie, DFdir, tileset, colors) with paths in the module's file system; a null path is
// an argument not given. Returns the movie's handle, or 0 with the refusal in gr_last_error().
EMSCRIPTEN_KEEPALIVE int gr_open(const char* movie, const char* game_folder, const char* tileset,
                                 const char* colors) {
  try {
    glyphreel::CreationArguments args;
    args.movie_path = movie != nullptr ? movie : "";
    if (game_folder != nullptr) args.game_folder = game_folder;
    if (tileset != nullptr) {
      args.tileset.kind = glyphreel::TilesetArgument::Kind::kPath;
      args.tileset.path = tileset;
    }
    if (colors != nullptr) args.colors = colors;
    args.channel_order = glyphreel::ChannelOrder::kRgba;
    glyphreel::web::WebCreationHost host;
    std::unique_ptr<const MovieClip> opened = glyphreel::CreateMovieClip(std::move(args), host);
    // Its picture is made now, so that one too large for the memory is refused on opening.
    OpenMovie movie;
    const glyphreel::ClipProperties& p = opened->properties();
    movie.clip = std::move(opened);
    try {
      movie.picture.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    } catch (const std::bad_alloc&) {
      last_error = "Glyphreel: out of memory while opening the movie";
      return 0;
    }
    const int handle = next_handle++;
    Movies()[handle] = std::move(movie);
    return handle;
  } catch (...) {
    last_error = glyphreel::CreationFailureMessage();
    return 0;
  }
}

EMSCRIPTEN_KEEPALIVE void gr_close(int handle) { Movies().erase(handle); }

EMSCRIPTEN_KEEPALIVE int gr_width(int handle) {
  const MovieClip* m = Find(handle);
  return m != nullptr ? m->properties().width : 0;
}

EMSCRIPTEN_KEEPALIVE int gr_height(int handle) {
  const MovieClip* m = Find(handle);
  return m != nullptr ? m->properties().height : 0;
}

EMSCRIPTEN_KEEPALIVE int gr_frames(int handle) {
  const MovieClip* m = Find(handle);
  return m != nullptr ? m->properties().num_frames : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned gr_fps_numerator(int handle) {
  const MovieClip* m = Find(handle);
  return m != nullptr ? m->properties().fps_numerator : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned gr_fps_denominator(int handle) {
  const MovieClip* m = Find(handle);
  return m != nullptr ? m->properties().fps_denominator : 1;
}

// Draws frame n into `rgba` (width x height x 4 bytes). Returns 0, or -1 with the message in
// gr_last_error().
EMSCRIPTEN_KEEPALIVE int gr_draw_rgba(int handle, int n, uint8_t* rgba) {
  const auto found = Movies().find(handle);
  if (found == Movies().end() || rgba == nullptr) {
    last_error = "Glyphreel: no such movie is open";
    return -1;
  }
  const MovieClip& clip = *found->second.clip;
  const glyphreel::ClipProperties& p = clip.properties();
  if (p.width <= 0 || p.height <= 0) return 0;
  try {
    clip.DrawFrame(n, TopFirst(p, rgba));
  } catch (...) {
    last_error = DrawFailureMessage();
    return -1;
  }
  return 0;
}

// Draws frame n into the movie's own picture (width x height x 4 bytes) over the frame it
// shows, and returns where the picture is: the same place for as long as the movie is open. Returns
// 0 with the message in gr_last_error() when drawing fails, and for a picture of no pixels.
EMSCRIPTEN_KEEPALIVE uint8_t* gr_frame_view(int handle, int n) {
  const auto found = Movies().find(handle);
  if (found == Movies().end()) {
    last_error = "Glyphreel: no such movie is open";
    return nullptr;
  }
  OpenMovie& movie = found->second;
  const glyphreel::ClipProperties& p = movie.clip->properties();
  if (p.width <= 0 || p.height <= 0) {
    last_error = "Glyphreel: the movie's picture has no pixels";
    return nullptr;
  }
  try {
    movie.clip->DrawFrameOver(n, TopFirst(p, movie.picture.data()), movie.drawn);
  } catch (...) {
    last_error = DrawFailureMessage();
    return nullptr;
  }
  return movie.picture.data();
}

EMSCRIPTEN_KEEPALIVE const char* gr_last_error() { return last_error.c_str(); }

}  // extern "C"
