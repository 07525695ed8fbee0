// The search of a movie for a text: hits as runs of frames, in movie order, over chunks.
#include <gtest/gtest.h>

#include "refusal.h"
#include "text/text_search.h"
#include "text_test_support.h"

namespace glyphreel {
namespace {

using texttest::FrameOfRows;

// Frames of 12 x 3 cells in chunks of 2, 3 and 2 frames, so that runs cross chunk boundaries.
// A space may be stored as 0x20, 0x00 or 0xFF.
const std::string kEmpty(12, '\0');
// The top row holds the same words in frames 0 to 2, with the space stored in three ways, then in
// lower case in frame 3, with an X for the space in frame 4, and as at first in frames 5 and 6.
// The explicit length 12 in frame 1 keeps the text after its NUL.
std::vector<moviewriter::Frame> SmallFrames() {
  return {
      FrameOfRows({"HELLO WORLD!", kEmpty, "hello there "}),
      FrameOfRows({std::string("HELLO\0WORLD!", 12), kEmpty, "   HELLO    "}),
      FrameOfRows({"HELLO\xFFWORLD!", "HELLO HELLO ", "   HELLO    "}),
      FrameOfRows({"hello world!", kEmpty, kEmpty}),
      FrameOfRows({"HELLOXWORLD!", kEmpty, "    HELLO   "}),
      FrameOfRows({"HELLO WORLD!", kEmpty, kEmpty}),
      FrameOfRows({"HELLO WORLD!", kEmpty, kEmpty}),
  };
}

// Both formats hold the same frames, but the delay and the chunk sizes go to the CMV writer alone.
MovieStore SmallMovie(bool ccmv) {
  moviewriter::CmvOptions options;
  options.delay = 3;
  // The sizes add up to the seven frames. Chunks end after frames 1 and 4, so a run over frames 0
  // to 2 crosses one boundary and a run over 0 to 6 both.
  options.frames_per_chunk = {2, 3, 2};
  return MovieStore::Open(ccmv ? moviewriter::WriteCcmv(12, 3, SmallFrames())
                               : moviewriter::WriteCmv(12, 3, SmallFrames(), options));
}

// The place of a hit without its time and line, which have a test of their own.
struct Hit {
  int32_t first, last, row, column;
  bool operator==(const Hit& o) const {
    return first == o.first && last == o.last && row == o.row && column == o.column;
  }
};
// Lets a failed comparison print readable hits.
std::ostream& operator<<(std::ostream& out, const Hit& h) {
  return out << "frames " << h.first << "-" << h.last << " row " << h.row << " col " << h.column;
}

std::vector<Hit> Find(const MovieStore& store, const TextQuery& query) {
  std::vector<Hit> hits;
  FindText(store, query, [&](const TextHit& hit) {
    hits.push_back({hit.first_frame, hit.last_frame, hit.row, hit.column});
    // Returning true asks for the next hit, so only the query's limit can end the search early.
    return true;
  });
  return hits;
}

TEST(TextSearch, FindsRunsOfFramesInMovieOrder) {
  // Hits are ordered by first frame, then row, then column, whenever their runs end: in "folded
  // case" the run 0 to 6 comes before the one that ends in frame 0. A limit of 0 means no limit,
  // and a limit of 2 keeps the first two in that order.
  const struct {
    const char* name;
    const char* text;
    bool ignore_case;
    size_t limit;
    std::vector<Hit> hits;
  } kCases[] = {
      // A stored space of any kind is a space; a cell that changes ends the run.
      {"spaces", "O W", false, 0, {{0, 2, 0, 4}, {5, 6, 0, 4}}},
      {"case", "hello", false, 0, {{0, 0, 2, 0}, {3, 3, 0, 0}}},
      {"folded case",
       "hello",
       true,
       0,
       {{0, 6, 0, 0}, {0, 0, 2, 0}, {1, 2, 2, 3}, {2, 2, 1, 0}, {2, 2, 1, 6}, {4, 4, 2, 4}}},
      {"whole width", "HELLO WORLD!", false, 0, {{0, 2, 0, 0}, {5, 6, 0, 0}}},
      {"wider than the grid", "HELLO WORLD! ", false, 0, {}},
      {"at most two", "HELLO", false, 2, {{0, 2, 0, 0}, {1, 2, 2, 3}}},
      {"only spaces",
       "            ",
       false,
       0,
       {{0, 1, 1, 0}, {3, 6, 1, 0}, {3, 3, 2, 0}, {5, 6, 2, 0}}},
      {"a miss", "WORLDS", false, 0, {}},
      {"symbols", "!", false, 0, {{0, 6, 0, 11}}},
  };
  for (bool ccmv : {false, true}) {
    const MovieStore store = SmallMovie(ccmv);
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (ccmv ? " (CCMV)" : " (CMV)"));
      EXPECT_EQ(Find(store, {c.text, c.ignore_case, c.limit}), c.hits);
    }
  }
}

TEST(TextSearch, AHitCarriesItsTimeAndTheRowsText) {
  const MovieStore store = SmallMovie(false);
  std::vector<TextHit> hits;
  FindText(store, {"HELLO", false, 2}, [&](const TextHit& hit) {
    hits.push_back(hit);
    return true;
  });
  // Guards the indexing below.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1].centiseconds, 3);  // frame 1 at 3/100 s a frame
  EXPECT_EQ(hits[1].line, "   HELLO    ");
  EXPECT_EQ(hits[0].line, "HELLO WORLD!");
  // The last frame starts after six frames of 3/100 s, 6 * 3 = 18.
  EXPECT_EQ(FrameCentiseconds(store, 6), 18);
}

TEST(TextSearch, StopsWhereItIsAsked) {
  const MovieStore store = SmallMovie(false);
  int handed = 0;
  // The callback returns true for the first two hits and false for the third. Six hits exist when
  // case is ignored, so the count shows that the search stopped.
  FindText(store, {"HELLO", true}, [&](const TextHit&) { return ++handed < 3; });
  EXPECT_EQ(handed, 3);
  int frames_asked = 0;
  // The last argument has the opposite sense to the hit callback: true stops the search. It
  // answers false twice and then true, which makes three calls.
  FindText(
      store, {"HELLO"}, [&](const TextHit&) { return true; }, [&] { return ++frames_asked > 2; });
  EXPECT_EQ(frames_asked, 3);
}

TEST(TextSearch, RefusesATextNoScreenShows) {
  const MovieStore store = SmallMovie(false);
  // An empty text, and one with a character that the code page lacks.
  for (const char* text : {"", "5 €"}) {
    try {
      Find(store, {text});
      // Reached only when the search accepts the text instead of throwing.
      ADD_FAILURE() << text;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(std::string(refusal.what()).rfind("Glyphreel: ", 0), 0u) << refusal.what();
    }
  }
}

TEST(TextSearch, FindsWhatTheGameMoviesShow) {
  const struct {
    const char* movie;
    const char* text;
    bool ignore_case;
    std::vector<Hit> first_hits;
    // The number of all hits, while first_hits lists just the leading ones. An 11-character text
    // has 80 - 11 + 1 = 70 places in an 80-cell row, which is the count for "A TOADY ONE".
    size_t count;
  } kCases[] = {
      // Scrolling in from the left: one hit a frame, a column further each time.
      {"toadyone.cmv", "A TOADY ONE", false, {{33, 33, 11, 0}, {34, 34, 11, 1}}, 70},
      // An '@' in frame 102 breaks the run.
      {"bay12games.cmv", "b e y o n d", true, {{52, 101, 16, 16}, {103, 109, 16, 16}}, 2},
      // In frame 30 the spaces become shading.
      {"dwarf_fortress.cmv", "Chapter II: Dwarf Fortress", false, {{20, 29, 4, 27}}, 1},
  };
  if (!texttest::OpenFile(texttest::GameMovie(kCases[0].movie))) {
    GTEST_SKIP() << "no game movies at " << texttest::GameMovie("");
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.movie);
    const auto store = texttest::OpenFile(texttest::GameMovie(c.movie));
    ASSERT_NE(store, nullptr);
    const std::vector<Hit> hits = Find(*store, {c.text, c.ignore_case});
    EXPECT_EQ(hits.size(), c.count);
    // Keeps the slice within the hits found. If there are fewer than expected, the shorter vector
    // compares unequal and the failure prints what was found.
    const size_t shown = std::min(hits.size(), c.first_hits.size());
    EXPECT_EQ(std::vector<Hit>(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(shown)),
              c.first_hits);
  }
}

}  // namespace
}  // namespace glyphreel
