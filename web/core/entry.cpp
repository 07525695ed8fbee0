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
#include "gamefiles/font_name.h"
#include "movie_tools/unwrap.h"
#include "plugin/creation/creation.h"
#include "refusal.h"
#include "text/json_text.h"
#include "text/screen_text.h"
#include "text/text_search.h"
#include "web_creation_host.h"

namespace {

using glyphreel::MovieClip;

// The picture's memory in whole cache lines: the kernels' 16-byte stores then never straddle
// two lines, and two neighbouring cells of 8 pixels fill one line.
struct alignas(64) CacheLine {
  uint8_t bytes[64];
};

// An open movie and the picture it draws into, made when it opens, which remembers the
// frame it shows so that the next one in order redraws only the cells that changed.
struct OpenMovie {
  std::unique_ptr<const MovieClip> clip;
  std::vector<CacheLine> picture;
  glyphreel::DrawnPicture drawn;
};

// The open movies by handle. Each clip draws R, G, B, A pixels, as the page's pictures are; its
// rows, which the host family keeps bottom-up, are laid top first by drawing from the last row
// of the page's picture up.
std::map<int, OpenMovie>& Movies() {
  static std::map<int, OpenMovie> movies;
  return movies;
}

// The movies still arriving, by handle.
std::map<int, glyphreel::ArrivedMovie>& Arrivals() {
  static std::map<int, glyphreel::ArrivedMovie> arrivals;
  return arrivals;
}

int next_handle = 1;
std::string last_error;
std::string answer;  // the text gr_font_candidates gives, until its next call

const MovieClip* Find(int handle) {
  const auto found = Movies().find(handle);
  return found == Movies().end() ? nullptr : found->second.clip.get();
}

// The picture of a top-first page picture of `p`'s size at `rgba`, as the clip draws it.
glyphreel::PictureView TopFirst(const glyphreel::ClipProperties& p, uint8_t* rgba) {
  const int row_bytes = p.width * 4;
  return {rgba + static_cast<size_t>(p.height - 1) * row_bytes, -row_bytes};
}

// Glyphreel(movie, DFdir, tileset, colors) as the creation reads them; a null path is an
// argument not given.
glyphreel::CreationArguments ArgumentsOf(const char* movie, const char* game_folder,
                                         const char* tileset, const char* colors) {
  glyphreel::CreationArguments args;
  args.movie_path = movie != nullptr ? movie : "";
  if (game_folder != nullptr) args.game_folder = game_folder;
  if (tileset != nullptr) {
    args.tileset.kind = glyphreel::TilesetArgument::Kind::kPath;
    args.tileset.path = tileset;
  }
  if (colors != nullptr) args.colors = colors;
  args.channel_order = glyphreel::ChannelOrder::kRgba;
  return args;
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

// Makes the clip and its picture. Returns the movie's handle, or 0 with the refusal in
// gr_last_error().
int Open(glyphreel::CreationArguments args) {
  try {
    glyphreel::web::WebCreationHost host;
    std::unique_ptr<const MovieClip> opened = glyphreel::CreateMovieClip(std::move(args), host);
    // Its picture is made now, so that one too large for the memory is refused on opening.
    OpenMovie movie;
    const glyphreel::ClipProperties& p = opened->properties();
    movie.clip = std::move(opened);
    try {
      const size_t bytes = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4;
      if (bytes > SIZE_MAX - sizeof(CacheLine)) throw std::bad_alloc();
      movie.picture.resize((bytes + sizeof(CacheLine) - 1) / sizeof(CacheLine));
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

}  // namespace

extern "C" {

// Glyphreel(movie, DFdir, tileset, colors) with paths in the module's file system; a null path is
// an argument not given. Returns the movie's handle, or 0 with the refusal in gr_last_error().
EMSCRIPTEN_KEEPALIVE int gr_open(const char* movie, const char* game_folder, const char* tileset,
                                 const char* colors) {
  try {
    return Open(ArgumentsOf(movie, game_folder, tileset, colors));
  } catch (...) {
    last_error = glyphreel::CreationFailureMessage();
    return 0;
  }
}

// Bytes of a movie that arrives a piece at a time (a download): each piece is written straight
// into the arrival's own buffer, and every chunk it completes is surveyed before the next comes.
// `expected_bytes`, when the size is known (0 when not), is taken at once. Returns the arrival's
// handle, or 0 with the message in gr_last_error().
EMSCRIPTEN_KEEPALIVE int gr_arrival_begin(double expected_bytes) {
  try {
    glyphreel::ArrivedMovie arrived;
    // A size the server claimed and memory cannot hold is no refusal yet: the bytes that do
    // arrive are what opening judges.
    if (expected_bytes > 0 && expected_bytes <= INT32_MAX) {
      try {
        arrived.bytes.reserve(static_cast<size_t>(expected_bytes));
      } catch (const std::bad_alloc&) {
      }
    }
    const int handle = next_handle++;
    Arrivals()[handle] = std::move(arrived);
    return handle;
  } catch (const std::bad_alloc&) {
    last_error = glyphreel::kOutOfMemoryWhileOpening;
    return 0;
  }
}

// Room for the next `size` bytes at the arrival's end, to be written before gr_arrival_survey:
// null, with the message in gr_last_error(), when memory runs out (the arrival is then gone).
EMSCRIPTEN_KEEPALIVE uint8_t* gr_arrival_room(int handle, size_t size) {
  const auto found = Arrivals().find(handle);
  if (found == Arrivals().end()) {
    last_error = "Glyphreel: no such movie is arriving";
    return nullptr;
  }
  std::vector<uint8_t>& bytes = found->second.bytes;
  try {
    bytes.resize(bytes.size() + size);
  } catch (const std::bad_alloc&) {
    Arrivals().erase(found);
    last_error = glyphreel::kOutOfMemoryWhileOpening;
    return nullptr;
  }
  return bytes.data() + bytes.size() - size;
}

// Surveys the chunks the bytes in complete. Returns the frames surveyed so far, or -1, with the
// message in gr_last_error(), when memory runs out (the arrival is then gone). A movie the survey
// would refuse is refused only by gr_arrival_open, in its place among the other refusals.
EMSCRIPTEN_KEEPALIVE int gr_arrival_survey(int handle) {
  const auto found = Arrivals().find(handle);
  if (found == Arrivals().end()) {
    last_error = "Glyphreel: no such movie is arriving";
    return -1;
  }
  glyphreel::ArrivedMovie& arrived = found->second;
  try {
    arrived.survey.Advance(arrived.bytes.data(), arrived.bytes.size());
  } catch (...) {
    Arrivals().erase(found);
    last_error = glyphreel::kOutOfMemoryWhileOpening;
    return -1;
  }
  return arrived.survey.frames_surveyed();
}

EMSCRIPTEN_KEEPALIVE void gr_arrival_discard(int handle) { Arrivals().erase(handle); }

// As gr_open, with the arrived bytes for the movie, which `movie` names: every refusal in the
// order and the words gr_open gives for the same bytes. The arrival is used up either way.
EMSCRIPTEN_KEEPALIVE int gr_arrival_open(int handle, const char* movie, const char* game_folder,
                                         const char* tileset, const char* colors) {
  const auto found = Arrivals().find(handle);
  if (found == Arrivals().end()) {
    last_error = "Glyphreel: no such movie is arriving";
    return 0;
  }
  glyphreel::ArrivedMovie arrived = std::move(found->second);
  Arrivals().erase(found);
  try {
    glyphreel::CreationArguments args = ArgumentsOf(movie, game_folder, tileset, colors);
    // A buffer that grew without a size to go by holds up to twice the movie, for as long as the
    // clip lives: it is given back now, while a copy costs least.
    if (arrived.bytes.capacity() - arrived.bytes.size() > arrived.bytes.size() / 8) {
      arrived.bytes.shrink_to_fit();
    }
    args.arrived_movie = std::move(arrived);
    return Open(std::move(args));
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
    movie.clip->DrawFrameOver(n, TopFirst(p, movie.picture.data()->bytes), movie.drawn);
  } catch (...) {
    last_error = DrawFailureMessage();
    return nullptr;
  }
  return movie.picture.data()->bytes;
}

// The rows of frame n's screen, top first, each followed by a line end; null, with the message
// in gr_last_error(), for a frame the movie lacks or a failure to read it. Valid until the next
// call of this function or gr_find.
EMSCRIPTEN_KEEPALIVE const char* gr_frame_text(int handle, int n) {
  static std::string text;
  const MovieClip* m = Find(handle);
  if (m == nullptr) {
    last_error = "Glyphreel: no such movie is open";
    return nullptr;
  }
  const glyphreel::MovieStore& movie = m->movie();
  if (n < 0 || n >= movie.frame_count()) {
    last_error = "Glyphreel: the movie has no frame " + std::to_string(n);
    return nullptr;
  }
  try {
    const glyphreel::StoredFrame frame = movie.Frame(n);
    text.clear();
    for (const std::string& row :
         glyphreel::ScreenRows({frame.glyphs, movie.columns(), movie.rows()})) {
      text += row;
      text += '\n';
    }
    return text.c_str();
  } catch (...) {
    last_error = DrawFailureMessage();
    return nullptr;
  }
}

// The hits of `needle` (UTF-8) in movie order as a JSON array of objects with frame,
// lastFrame, time (seconds), row, column and line; at most `limit` of them unless it is 0.
// Null, with the message in gr_last_error(), for a text no screen can show or a failure.
EMSCRIPTEN_KEEPALIVE const char* gr_find(int handle, const char* needle, int ignore_case,
                                         int limit) {
  static std::string json;
  const MovieClip* m = Find(handle);
  if (m == nullptr || needle == nullptr) {
    last_error = "Glyphreel: no such movie is open";
    return nullptr;
  }
  try {
    glyphreel::TextQuery query{needle, ignore_case != 0,
                               limit > 0 ? static_cast<size_t>(limit) : 0};
    json = "[";
    glyphreel::FindText(m->movie(), query, [&](const glyphreel::TextHit& hit) {
      if (json.size() > 1) json += ',';
      json += "{\"frame\":" + std::to_string(hit.first_frame) +
              ",\"lastFrame\":" + std::to_string(hit.last_frame) +
              ",\"time\":" + std::to_string(hit.centiseconds / 100) + "." +
              std::to_string(hit.centiseconds % 100 / 10) + std::to_string(hit.centiseconds % 10) +
              ",\"row\":" + std::to_string(hit.row) + ",\"column\":" + std::to_string(hit.column) +
              ",\"line\":" + glyphreel::JsonString(hit.line) + "}";
      return true;
    });
    json += "]";
    return json.c_str();
  } catch (...) {
    last_error = DrawFailureMessage();
    return nullptr;
  }
}

EMSCRIPTEN_KEEPALIVE const char* gr_last_error() { return last_error.c_str(); }

// What the last refusal is about, by a name a script can compare, and whether it is one that
// repair mends: the page offers repair by these, never by the words of the message.
EMSCRIPTEN_KEEPALIVE const char* gr_last_error_kind() {
  using glyphreel::RefusalKind;
  switch (glyphreel::RefusalKindOf(last_error)) {
    case RefusalKind::kCmvCutOff:
      return "cmv-cut-off";
    case RefusalKind::kCcmvCutOff:
      return "ccmv-cut-off";
    case RefusalKind::kFramesUndecompressed:
      return "frames-undecompressed";
    case RefusalKind::kMovieZlibWrapped:
      return "movie-zlib-wrapped";
    case RefusalKind::kNoGameFolder:
      return "no-game-folder";
    case RefusalKind::kNoColorFile:
      return "no-color-file";
    case RefusalKind::kMovieContent:
      return "movie-content";
    case RefusalKind::kOther:
      break;
  }
  return "other";
}

EMSCRIPTEN_KEEPALIVE int gr_last_error_mended_by_repair() {
  return glyphreel::RepairMends(glyphreel::RefusalKindOf(last_error)) ? 1 : 0;
}

// The font names an init.txt's FULLFONT may mean, in the order they are tried, one a line (no
// name holds a line break). The text is taken as bytes, so no byte of it is decoded on the way.
// The size of the answer is in gr_answer_size(), since a name may hold any other byte.
EMSCRIPTEN_KEEPALIVE const char* gr_font_candidates(const char* init_text, size_t size) {
  answer.clear();
  try {
    const std::vector<std::string> names =
        glyphreel::FontFileCandidates(std::string(init_text != nullptr ? init_text : "", size));
    for (size_t i = 0; i < names.size(); ++i) answer += (i == 0 ? "" : "\n") + names[i];
  } catch (...) {
    answer.clear();
  }
  return answer.data();
}

EMSCRIPTEN_KEEPALIVE size_t gr_answer_size() { return answer.size(); }

// Whether the bytes are a movie wrapped whole in one zlib stream, at any level, as `glyphreel
// unwrap` takes it; only their start is looked at.
EMSCRIPTEN_KEEPALIVE int gr_looks_zlib_wrapped(const uint8_t* data, size_t size) {
  return data != nullptr && glyphreel::LooksZlibWrapped(data, size) ? 1 : 0;
}

// Whether two bytes open a zlib stream: for a movie's first two, whether it may be wrapped at all,
// which gr_looks_zlib_wrapped needs more of its start to tell.
EMSCRIPTEN_KEEPALIVE int gr_opens_like_zlib(int cmf, int flg) {
  return glyphreel::IsZlibHeader(static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)) ? 1 : 0;
}

}  // extern "C"
