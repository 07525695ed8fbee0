#include "plugin/creation.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "plugin/movie_file.h"
#include "plugin/tileset.h"
#include "refusal.h"
#include "text_format.h"

namespace glyphreel {

namespace {

constexpr char kDefaultGameFolder[] = "C:/Dwarf Fortress/";

// Paths are joined by plain concatenation: the default folder's trailing slash gives a doubled
// one, passed on as is.
std::unique_ptr<const MovieClip> Create(CreationArguments& args, CreationHost& host) {
  if (!HasMovieExtension(args.movie_path)) {
    throw Refusal("Glyphreel: Only CMV and CCMV files supported!");
  }
  // Read before anything else is looked at, so a missing movie is the first thing reported.
  std::vector<uint8_t> movie_bytes = ReadMovieFile(args.movie_path);

  const std::string game_folder = args.game_folder.value_or(kDefaultGameFolder);
  HostClipPtr tileset = AcquireTileset(std::move(args.tileset), game_folder, host);
  std::string palette_path = args.colors.value_or(game_folder + "/data/init/colors.txt");

  const HostClipFacts facts = host.FactsOf(*tileset);
  if (facts.width < 16 || facts.height < 16) {
    throw Refusal(
        Format("Glyphreel: 'tileset' is %dx%d pixels; it must be at least 16x16, a 16 by 16 grid "
               "of glyphs",
               facts.width, facts.height));
  }
  // The movie clip keeps frame 0 only, not the tileset clip.
  TilesetPixels pixels = host.FrameZeroOf(*tileset);
  tileset.reset();
  return std::make_unique<const MovieClip>(std::move(movie_bytes), std::move(pixels),
                                           facts.pixel_type, std::move(palette_path),
                                           facts.width / 16, facts.height / 16, args.channel_order);
}

}  // namespace

std::unique_ptr<const MovieClip> CreateMovieClip(CreationArguments args, CreationHost& host) {
  return Create(args, host);
}

std::string CreationFailureMessage() {
  try {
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

}  // namespace glyphreel
