/*
 * Runs RunOrderedPipeline with small callbacks and checks what its writer sees: the order of jobs,
 * how far production gets ahead, which exception comes out and where a stop request ends the run.
 * Each call takes a job count, a thread count, a window, a callback that fills a PipelineJob, one
 * that consumes it, and a stop predicate. Results collect in locals captured by reference, which
 * are checked once the call has returned or thrown.
 */
#include "pipeline/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace glyphreel::cli {
namespace {

const auto kNeverStop = [] { return false; };

// Jobs that finish in a scrambled order still reach the writer strictly in order, each with its
// own result, at one thread and at many.
TEST(OrderedPipeline, WritesEveryResultInOrder) {
  for (int threads : {1, 2, 7, 32}) {
    SCOPED_TRACE(threads);
    std::vector<int64_t> written;
    RunOrderedPipeline(
        200, threads, 2 * threads,
        [](PipelineJob& job) {
          // The delay goes up and down with the job number: jobs 0, 1, 2 and 3 sleep 0, 200, 400
          // and 50 microseconds, so with several threads job 3 tends to finish before job 2.
          std::this_thread::sleep_for(std::chrono::microseconds((job.job * 37) % 11 * 50));
          job.data.assign(3, static_cast<uint8_t>(job.job));
          job.text = std::to_string(job.job);
        },
        [&](const PipelineJob& job) {
          // A failed ASSERT returns from this lambda alone, before the push_back, so the size
          // check after the run fails as well.
          ASSERT_EQ(job.data, std::vector<uint8_t>(3, static_cast<uint8_t>(job.job)));
          ASSERT_EQ(job.text, std::to_string(job.job));
          written.push_back(job.job);
        },
        kNeverStop);
    ASSERT_EQ(written.size(), 200u);
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], static_cast<int64_t>(i));
  }
}

// However slow the writer, no more than `window` results are made ahead of it.
TEST(OrderedPipeline, KeepsFewResultsInFlight) {
  std::atomic<int64_t> produced{0};
  int64_t most_ahead = 0;
  RunOrderedPipeline(
      60, 4, 8, [&](PipelineJob&) { ++produced; },
      [&](const PipelineJob& job) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Jobs below this one are already written, so the difference counts the results made from
        // this one on: 12 made while job 4 is written gives 8.
        most_ahead = std::max(most_ahead, produced.load() - job.job);
      },
      kNeverStop);
  EXPECT_LE(most_ahead, 8);
}

// A window smaller than the thread count: the results still come in order.
TEST(OrderedPipeline, AWindowOfOneStillWorks) {
  int64_t next = 0;
  RunOrderedPipeline(
      50, 8, 1, [](PipelineJob& job) { job.text = std::to_string(job.job); },
      [&](const PipelineJob& job) { EXPECT_EQ(job.text, std::to_string(next++)); }, kNeverStop);
  EXPECT_EQ(next, 50);
}

TEST(OrderedPipeline, PassesOnTheFirstFailureOfEitherSide) {
  std::vector<int64_t> written;
  EXPECT_THROW(RunOrderedPipeline(
                   100, 4, 8,
                   [](PipelineJob& job) {
                     if (job.job == 30) throw std::runtime_error("drawing failed");
                   },
                   [&](const PipelineJob& job) { written.push_back(job.job); }, kNeverStop),
               std::runtime_error);
  EXPECT_LE(written.size(), 30u);  // nothing after the failed job is written

  EXPECT_THROW(RunOrderedPipeline(
                   100, 4, 8, [](PipelineJob&) {},
                   [](const PipelineJob& job) {
                     if (job.job == 5) throw std::logic_error("writing failed");
                   },
                   kNeverStop),
               std::logic_error);
}

TEST(OrderedPipeline, StopsWhenAsked) {
  std::atomic<bool> stop{false};
  int64_t written = 0;
  EXPECT_THROW(RunOrderedPipeline(
                   1000000, 4, 8, [](PipelineJob&) {},
                   [&](const PipelineJob&) {
                     // The flag is raised inside the tenth write, so a final count of 10 shows
                     // that no further write began after it.
                     if (++written == 10) stop = true;
                   },
                   [&] { return stop.load(); }),
               Interrupted);
  EXPECT_EQ(written, 10);
}

TEST(OrderedPipeline, RunsNothingForNoJobs) {
  bool called = false;
  RunOrderedPipeline(
      0, 8, 16, [&](PipelineJob&) { called = true; }, [&](const PipelineJob&) { called = true; },
      kNeverStop);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace glyphreel::cli
