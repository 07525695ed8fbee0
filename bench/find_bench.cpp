// Finding a text in a long recording beside decoding it: the 40,000-frame gameplay movie
// (gameplay_movie.h), walked whole by FrameWalk touching every frame's cells, and searched
// whole for texts that never occur on its screen. Rounds alternate which goes first; each
// round's ratio is its search time over its decoding time. Prints a table and then
//   ratio find/decode     a plain text, against decoding; the median round
//   ratio find-i/decode   the same with A-Z and a-z alike (letters the movie shows)
// each as "ratio NAME MEDIAN (LOWEST-HIGHEST, N rounds)".
//   glyphreel_find_bench [--frames=N] [--rounds=N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gameplay_movie.h"
#include "movie/movie_file.h"
#include "movie/movie_store.h"
#include "ratio_rounds.h"
#include "text/text_search.h"

namespace glyphreel::bench {
namespace {

template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every frame inflated and read, as a search must at least.
unsigned DecodeAll(const MovieStore& store) {
  unsigned sum = 0;
  for (FrameWalk walk(store); walk.Next();) {
    for (int i = 0; i < store.cells_per_frame(); i += 64) sum += walk.glyphs()[i];
  }
  return sum;
}

size_t FindAll(const MovieStore& store, const TextQuery& query) {
  size_t hits = 0;
  FindText(store, query, [&](const TextHit&) { return ++hits > 0; });
  return hits;
}

struct Ratio {
  std::string name;
  std::vector<double> rounds;
};

}  // namespace
}  // namespace glyphreel::bench

int main(int argc, char** argv) {
  using namespace glyphreel;
  using namespace glyphreel::bench;
  int64_t frames = 40000;
  int rounds = kRounds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--frames=", 0) == 0) {
      frames = std::stoll(arg.substr(9));
    } else if (arg.rfind("--rounds=", 0) == 0) {
      rounds = std::max(1, std::stoi(arg.substr(9)));
    } else {
      std::fprintf(stderr, "usage: glyphreel_find_bench [--frames=N] [--rounds=N]\n");
      return 2;
    }
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("glyphreel-find-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<int64_t> distinct;
  const std::string path = WriteGameplayMovie(folder.string(), frames, distinct);
  const MovieStore store = MovieStore::Open(ReadMovieFile(path));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  // 'd' and 'D' are on the screen everywhere: every one of them is a place to check.
  const TextQuery plain{"dig here", false, 0};
  const TextQuery folded{"Dwarf", true, 0};
  Ratio find{"find/decode", {}}, find_folded{"find-i/decode", {}};
  std::printf("gameplay movie: %lld frames of %d x %d cells\n", static_cast<long long>(frames),
              store.columns(), store.rows());
  std::printf("%-6s %12s %12s %12s\n", "round", "decode s", "find s", "find -i s");
  unsigned sink = 0;
  size_t found = 0;
  for (int r = 0; r < rounds; ++r) {
    double decode = 0, plain_s = 0, folded_s = 0;
    const auto run_decode = [&] { decode = Seconds([&] { sink += DecodeAll(store); }); };
    const auto run_finds = [&] {
      plain_s = Seconds([&] { found += FindAll(store, plain); });
      folded_s = Seconds([&] { found += FindAll(store, folded); });
    };
    if (r % 2 == 0) {
      run_decode();
      run_finds();
    } else {
      run_finds();
      run_decode();
    }
    std::printf("%-6d %12.4f %12.4f %12.4f\n", r + 1, decode, plain_s, folded_s);
    find.rounds.push_back(plain_s / decode);
    find_folded.rounds.push_back(folded_s / decode);
  }
  if (found != 0) {
    std::fprintf(stderr, "glyphreel_find_bench: the texts were found (%zu hits, %u)\n", found,
                 sink);
    return 1;
  }
  for (const Ratio* ratio : {&find, &find_folded}) PrintTimeRatio(ratio->name, ratio->rounds);
  return 0;
}
