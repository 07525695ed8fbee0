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
#include "plugin/creation.h"
#include "refusal.h"
#include "web_creation_host.h"

namespace {

using glyphreel::MovieClip;

struct OpenMovie {
  std::unique_ptr<const MovieClip> clip;
  // The clip draws the host family's picture (BGRA, rows bottom-up); this is turned into the
  // page's (RGBA, rows top first) as it is copied out.
  std::vector<uint8_t> picture;
};

std::map<int, std::unique_ptr<OpenMovie>>& Movies() {
  static std::map<int, std::unique_ptr<OpenMovie>> movies;
  return movies;
}

int next_handle = 1;
std::string last_error;

const OpenMovie* Find(int handle) {
  const auto found = Movies().find(handle);
  return found == Movies().end() ? nullptr : found->second.get();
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

// Top row first, R G B A: the row the clip keeps last comes first, and blue and red change places.
void CopyAsRgba(const uint8_t* bgra, int width, int height, uint8_t* rgba) {
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = bgra + static_cast<size_t>(height - 1 - y) * row_bytes;
    uint8_t* to = rgba + static_cast<size_t>(y) * row_bytes;
    for (size_t i = 0; i < row_bytes; i += 4) {
      to[i] = from[i + 2];
      to[i + 1] = from[i + 1];
      to[i + 2] = from[i];
      to[i + 3] = from[i + 3];
    }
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
    glyphreel::web::WebCreationHost host;
    auto opened = std::make_unique<OpenMovie>();
    opened->clip = glyphreel::CreateMovieClip(std::move(args), host);
    const glyphreel::ClipProperties& p = opened->clip->properties();
    opened->picture.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    const int handle = next_handle++;
    Movies()[handle] = std::move(opened);
    return handle;
  } catch (...) {
    last_error = glyphreel::CreationFailureMessage();
    return 0;
  }
}

EMSCRIPTEN_KEEPALIVE void gr_close(int handle) { Movies().erase(handle); }

EMSCRIPTEN_KEEPALIVE int gr_width(int handle) {
  const OpenMovie* m = Find(handle);
  return m != nullptr ? m->clip->properties().width : 0;
}

EMSCRIPTEN_KEEPALIVE int gr_height(int handle) {
  const OpenMovie* m = Find(handle);
  return m != nullptr ? m->clip->properties().height : 0;
}

EMSCRIPTEN_KEEPALIVE int gr_frames(int handle) {
  const OpenMovie* m = Find(handle);
  return m != nullptr ? m->clip->properties().num_frames : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned gr_fps_numerator(int handle) {
  const OpenMovie* m = Find(handle);
  return m != nullptr ? m->clip->properties().fps_numerator : 0;
}

EMSCRIPTEN_KEEPALIVE unsigned gr_fps_denominator(int handle) {
  const OpenMovie* m = Find(handle);
  return m != nullptr ? m->clip->properties().fps_denominator : 1;
}

// Draws frame n into `rgba` (width x height x 4 bytes). Returns 0, or -1 with the message in
// gr_last_error().
EMSCRIPTEN_KEEPALIVE int gr_draw_rgba(int handle, int n, uint8_t* rgba) {
  const auto found = Movies().find(handle);
  if (found == Movies().end() || rgba == nullptr) {
    last_error = "Glyphreel: no such movie is open";
    return -1;
  }
  OpenMovie& m = *found->second;
  const glyphreel::ClipProperties& p = m.clip->properties();
  try {
    m.clip->DrawFrame(n, glyphreel::PictureView{m.picture.data(), p.width * 4});
  } catch (...) {
    last_error = DrawFailureMessage();
    return -1;
  }
  CopyAsRgba(m.picture.data(), p.width, p.height, rgba);
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* gr_last_error() { return last_error.c_str(); }

}  // extern "C"
