// What only the C face says to its host: its filter answers the threading question so that the
// host's threads share one instance, answers every other hint with 0, and fills in each callback
// a source filter must have.
#include <gtest/gtest.h>

#include <vector>

#include "host_with_plugin.h"
#include "minihost/c_interface/filter.h"

namespace glyphreel::plugintest {
namespace {

using CFace = TreeSession;

TEST_F(CFace, TheFilterIsSharedByThreadsAndAnswersNoOtherHint) {
  AVSValue result;
  ASSERT_NO_THROW(result = Glyphreel(ArgumentsFrom({"m.cmv", "DFdir=game"})));
  const PClip clip = result.AsClip();
  auto* filter = dynamic_cast<minihost::CFilterClip*>(clip.get());
  ASSERT_NE(filter, nullptr) << "the clip is not the host's C filter";
  AVS_FilterInfo* fi = filter->info();
  ASSERT_NE(fi->get_frame, nullptr);
  ASSERT_NE(fi->get_parity, nullptr);
  ASSERT_NE(fi->get_audio, nullptr);
  ASSERT_NE(fi->set_cache_hints, nullptr);
  EXPECT_NE(fi->free_filter, nullptr);
  EXPECT_EQ(filter->ThreadingMode(), AVS_MT_NICE_FILTER);
  for (int hint : {0, 1, 2, 3, 508, 510, 1000, -1}) {
    SCOPED_TRACE("hint " + std::to_string(hint));
    EXPECT_EQ(fi->set_cache_hints(fi, hint, 0), 0);
  }
  EXPECT_EQ(fi->set_cache_hints(fi, AVS_CACHE_GET_MTMODE, 0), AVS_MT_NICE_FILTER);
  EXPECT_EQ(fi->get_parity(fi, 0), 0);
  std::vector<uint8_t> audio(10, 0x5A);
  EXPECT_EQ(fi->get_audio(fi, audio.data(), 123, 4), 0);
  EXPECT_EQ(audio, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0x5A}));
}

}  // namespace
}  // namespace glyphreel::plugintest
