// The survey of bytes as they arrive against the survey of the whole file: over movies well
// made and broken, fed in pieces of every size, it gives the same frames in the same chunks and
// the same store, or the same refusal in the same words; what it told on the way never runs
// ahead of what the bytes in hold; and it stops when told to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "movie/chunk_survey.h"
#include "movie/movie_store.h"
#include "movie_test_support.h"
#include "refusal.h"

namespace glyphreel {
namespace {

namespace mw = moviewriter;
using movietest::DistinctFrames;
using mw::Bytes;

struct ArrivalCase {
  std::string name;
  Bytes movie;
};

std::ostream& operator<<(std::ostream& out, const ArrivalCase& c) { return out << c.name; }

Bytes Chunked(int32_t columns, int32_t rows, int frames, std::vector<int> per_chunk,
              uint32_t version = 10000) {
  mw::CmvOptions options;
  options.version = version;
  options.frames_per_chunk = std::move(per_chunk);
  return mw::WriteCmv(columns, rows, DistinctFrames(columns, rows, frames), options);
}

Bytes Cut(Bytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Three chunks of which the second's stream is damaged in its middle.
Bytes WithBadChunk() {
  const Bytes good = mw::Compress(mw::InflatedFrames(DistinctFrames(3, 2, 4)));
  Bytes bad = good;
  bad[bad.size() / 2] ^= 0x5A;
  bad[bad.size() / 2 + 1] ^= 0xA5;
  return mw::Join(
      {mw::CmvHeader(10005, 3, 2, 4), mw::Chunk(good), mw::Chunk(bad), mw::Chunk(good)});
}

Bytes GameMovie(const char* file) {
  std::ifstream in(std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + file,
                   std::ios::binary);
  return in ? Bytes{std::istreambuf_iterator<char>(in), {}} : Bytes{};
}

std::vector<ArrivalCase> Cases() {
  const Bytes five_chunks = Chunked(5, 3, 12, {1, 3, 0, 6, 2});
  const Bytes ccmv = mw::WriteCcmv(4, 5, DistinctFrames(4, 5, 6));
  const Bytes sound = Chunked(2, 2, 7, {0, 3, 4}, 10001);
  std::vector<ArrivalCase> cases = {
      {"five_chunks", five_chunks},
      {"with_sound_section", sound},
      {"cut_in_a_length_word", Cut(five_chunks, five_chunks.size() - 2)},
      {"cut_in_a_stream", Cut(five_chunks, five_chunks.size() - 9)},
      {"cut_in_the_sound_section", Cut(sound, 300)},
      {"cut_in_the_header", Cut(five_chunks, 9)},
      {"bad_chunk", WithBadChunk()},
      {"ccmv", ccmv},
      {"ccmv_cut", Cut(ccmv, ccmv.size() - 3)},
      {"zlib_wrapped", mw::Compress(five_chunks)},
      {"bad_grid", mw::Join({mw::CmvHeader(10000, 0, 3, 2), mw::Chunk(mw::Compress({1, 2}))})},
      {"header_only", mw::CmvHeader(10005, 80, 25, 2)},
      {"empty", {}},
  };
  for (const char* file : {"bay12games.cmv", "dwarf_fortress.cmv", "toadyone.cmv"}) {
    Bytes bytes = GameMovie(file);
    if (!bytes.empty()) cases.push_back({std::string("game_") + file, std::move(bytes)});
  }
  return cases;
}

// What opening gave: the store's frames and chunks, or the refusal's words.
struct Outcome {
  std::string refusal;
  std::vector<size_t> chunk_offsets;
  std::vector<int32_t> chunk_frames;
  Bytes cells;  // every frame's glyphs and attributes, in order
};

Outcome OutcomeOf(const MovieStore& store) {
  Outcome outcome;
  for (size_t c = 0; c < store.chunks().chunk_count(); ++c) {
    outcome.chunk_offsets.push_back(store.chunks().Offset(c));
    outcome.chunk_frames.push_back(store.chunks().FramesIn(c));
  }
  const size_t cells = static_cast<uint32_t>(store.cells_per_frame());
  for (FrameWalk walk(store); walk.Next();) {
    outcome.cells.insert(outcome.cells.end(), walk.glyphs(), walk.glyphs() + cells);
    outcome.cells.insert(outcome.cells.end(), walk.attributes(), walk.attributes() + cells);
  }
  return outcome;
}

Outcome WholeOpen(const Bytes& movie) {
  try {
    return OutcomeOf(MovieStore::Open(movie));
  } catch (const Refusal& refusal) {
    return {refusal.what(), {}, {}, {}};
  }
}

// The movie arriving `piece` bytes at a time into a buffer that grows (and so moves) as a
// download's does; the header is read from the whole bytes, as the clip reads it once they are.
Outcome ArrivingOpen(const Bytes& movie, size_t piece, std::vector<int32_t>& told) {
  ArrivedMovie arrived;
  for (size_t at = 0; at < movie.size(); at += piece) {
    const size_t end = std::min(movie.size(), at + piece);
    arrived.bytes.insert(arrived.bytes.end(), movie.begin() + at, movie.begin() + end);
    told.push_back(-static_cast<int32_t>(end));  // where the bytes in stand while it is told
    arrived.survey.Advance(arrived.bytes.data(), arrived.bytes.size(), [&](int32_t frames) {
      told.push_back(frames);
      return true;
    });
  }
  try {
    const MovieHeader header = ReadMovieHeader(arrived.bytes.data(), arrived.bytes.size());
    return OutcomeOf(MovieStore::Open(header, std::move(arrived)));
  } catch (const Refusal& refusal) {
    return {refusal.what(), {}, {}, {}};
  }
}

class ChunkSurveyTest : public testing::TestWithParam<ArrivalCase> {};

TEST_P(ChunkSurveyTest, GivesWhatTheWholeFileGivesInPiecesOfEverySize) {
  const Bytes& movie = GetParam().movie;
  const Outcome whole = WholeOpen(movie);
  for (size_t piece : {size_t{1}, size_t{5}, size_t{4096}, std::max<size_t>(movie.size(), 1)}) {
    if (piece == 1 && movie.size() > 100000) continue;
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    std::vector<int32_t> told;
    const Outcome arriving = ArrivingOpen(movie, piece, told);
    EXPECT_EQ(arriving.refusal, whole.refusal);
    EXPECT_EQ(arriving.chunk_offsets, whole.chunk_offsets);
    EXPECT_EQ(arriving.chunk_frames, whole.chunk_frames);
    EXPECT_TRUE(arriving.cells == whole.cells);

    // Every count told grows, and covers no more than the chunks begun in the bytes in.
    size_t bytes_in = 0;
    int32_t last = 0;
    for (int32_t value : told) {
      if (value < 0) {
        bytes_in = static_cast<size_t>(-value);
        continue;
      }
      EXPECT_GE(value, last);
      last = value;
      if (!whole.refusal.empty()) continue;
      int32_t frames_in = 0;
      for (size_t c = 0; c < whole.chunk_offsets.size(); ++c) {
        if (whole.chunk_offsets[c] < bytes_in) frames_in += whole.chunk_frames[c];
      }
      EXPECT_LE(value, frames_in);
    }
    // A movie the whole survey accepts has been surveyed to its last frame by its last byte.
    if (whole.refusal.empty() && !whole.chunk_frames.empty()) {
      int32_t all = 0;
      for (int32_t frames : whole.chunk_frames) all += frames;
      EXPECT_EQ(last, all);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Movies, ChunkSurveyTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ArrivalCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(ChunkSurveyStop, StopsBetweenChunksWhenToldTo) {
  const Bytes movie = Chunked(5, 3, 12, {1, 3, 6, 2});
  ChunkSurvey survey;
  std::vector<int32_t> told;
  EXPECT_THROW(survey.Advance(movie.data(), movie.size(),
                              [&](int32_t frames) {
                                told.push_back(frames);
                                return frames < 4;
                              }),
               SurveyStopped);
  EXPECT_EQ(told, (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(survey.frames_surveyed(), 4);
}

}  // namespace
}  // namespace glyphreel
