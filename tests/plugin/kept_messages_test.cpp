// The texts the C face hands its host for failed frames: the host reads one through a pointer
// that any thread may have put in the filter's one error field, so each text must stay put while
// other threads keep failing, with the same text or another.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "plugin/c_face/kept_messages.h"

namespace glyphreel {
namespace {

TEST(KeptMessages, EachTextStaysWhereItWasPutWhileThreadsKeepMore) {
  KeptMessages kept;
  const char* first = kept.Keep("Glyphreel: out of memory while drawing frame 0");
  std::vector<std::thread> threads;
  std::vector<std::vector<const char*>> handed(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int frame = 0; frame < 500; ++frame) {
        const std::string text =
            "Glyphreel: out of memory while drawing frame " + std::to_string((frame * 7 + t) % 250);
        handed[t].push_back(kept.Keep(text));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_STREQ(first, "Glyphreel: out of memory while drawing frame 0");
  EXPECT_EQ(kept.Keep("Glyphreel: out of memory while drawing frame 0"), first);
  for (int t = 0; t < 8; ++t) {
    for (int frame = 0; frame < 500; ++frame) {
      const std::string text =
          "Glyphreel: out of memory while drawing frame " + std::to_string((frame * 7 + t) % 250);
      ASSERT_EQ(handed[t][frame], kept.Keep(text)) << text;
      ASSERT_STREQ(handed[t][frame], text.c_str());
    }
  }
}

}  // namespace
}  // namespace glyphreel
