#pragma once
// Frames made by several threads ahead of one writer that takes them strictly in order.
//
// Worker threads claim job numbers 0, 1, 2, ... and run `produce` on them; the calling thread
// runs `consume` on each result in job order. At most `window` results are being made or wait
// for the writer at any time, so memory stays bounded however slow the writer is. The first
// exception from either side stops everything and is rethrown from Run once every worker has
// finished; `stop_requested` is polled a few times a second and, when it answers true, Run throws
// Interrupted.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tool_failure.h"

namespace glyphreel::cli {

struct PipelineJob {
  int64_t job = 0;            // position in the output, from 0
  std::vector<uint8_t> data;  // what produce made; reused between jobs
  std::string text;           // a side result, e.g. a digest
};

using ProduceFunction = std::function<void(PipelineJob& job)>;
using ConsumeFunction = std::function<void(const PipelineJob& job)>;

// More threads than `window` would only wait; they are not started.
void RunOrderedPipeline(int64_t job_count, int threads, int window, const ProduceFunction& produce,
                        const ConsumeFunction& consume,
                        const std::function<bool()>& stop_requested);

}  // namespace glyphreel::cli
