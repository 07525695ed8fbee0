/*
 * Runs one creation in a fixed order: the face's own refusal, the movie's extension, its bytes,
 * the tileset, then the palette path, and hands the results to a new MovieClip. The first check
 * that fails decides which message the user sees. The two message functions serve the faces' catch
 * blocks, turning whatever was thrown into text for the host.
 */
#include "plugin/creation/creation.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "game_folder.h"
#include "movie/movie_file.h"
#include "plugin/creation/tileset.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

// Paths are joined by plain concatenation: the default folder's trailing slash gives a doubled
// one, passed on as is.
std::unique_ptr<const MovieClip> Create(CreationArguments& args, CreationHost& host) {
  if (args.face_refusal) throw Refusal(*args.face_refusal);
  RequireMovieExtension(args.movie_path);
  // Read before anything else is looked at, so a missing movie is the first thing reported.
  ArrivedMovie movie;
  if (args.arrived_movie) {
    movie = std::move(*args.arrived_movie);
    // Arrived bytes bypass ReadMovieFile, so their size is checked here; the path serves to name
    // the movie.
    RefuseLargeMovie(args.movie_path, movie.bytes.size());
  } else {
    movie.bytes = ReadMovieFile(args.movie_path);
  }

  // The default applies only when the argument is absent; an empty string is kept, giving
  // "/data/init/colors.txt" as the palette path below.
  const std::string game_folder = args.game_folder.value_or(kDefaultGameFolder);
  TilesetSheet tileset = AcquireTileset(std::move(args.tileset), game_folder, host);
  std::string palette_path = args.colors.value_or(game_folder + "/data/init/colors.txt");
  return std::make_unique<const MovieClip>(std::move(movie), std::move(tileset),
                                           std::move(palette_path), args.channel_order);
}

}  // namespace

std::unique_ptr<const MovieClip> CreateMovieClip(CreationArguments args, CreationHost& host) {
  return Create(args, host);
}

std::string CreationFailureMessage() {
  try {
    // Rethrows the exception being handled so the handlers below can sort it by type; with none
    // active, this would end the process through std::terminate.
    throw;
  } catch (const Refusal& refusal) {
    return refusal.what();
  } catch (const HostError& error) {
    return error.what();
  } catch (const std::bad_alloc&) {
    return kOutOfMemoryWhileOpening;
  } catch (const std::exception& failure) {
    return std::string("Glyphreel: unexpected failure while opening the movie: ") + failure.what();
  } catch (...) {
    return "Glyphreel: unexpected failure while opening the movie";
  }
}

std::string FrameFailureMessage(int n, const ClipProperties& properties) {
  try {
    throw;
  } catch (const Refusal& refusal) {
    return refusal.what();
  } catch (const std::bad_alloc&) {
    // For frame 12 of a 640x400 clip this reads "out of memory while drawing frame 12 of 640x400
    // pixels" after the prefix.
    return Format("Glyphreel: out of memory while drawing frame %d of %dx%d pixels", n,
                  properties.width, properties.height);
  } catch (const std::exception& failure) {
    return Format("Glyphreel: frame %d could not be drawn: %s", n, failure.what());
  } catch (...) {
    return kUnexpectedFrameFailure;
  }
}

}  // namespace glyphreel
