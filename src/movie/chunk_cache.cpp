#include "movie/chunk_cache.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace glyphreel {

ChunkCache::ChunkCache(size_t capacity)
    : capacity_(std::max<size_t>(capacity, 1)), alive_(std::make_shared<std::atomic<int>>(0)) {
  entries_.reserve(capacity_);
}

ChunkCache::Held ChunkCache::Made(InflatedChunk chunk) const {
  // The count lives apart from the cache, so a chunk held past the cache's end still counts
  // itself out safely.
  std::shared_ptr<std::atomic<int>> alive = alive_;
  auto* made = new InflatedChunk(std::move(chunk));
  ++*alive;
  return Held(made, [alive](const InflatedChunk* gone) {
    delete gone;
    --*alive;
  });
}

void ChunkCache::Forget(uint64_t made) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.made == made; });
  if (found != entries_.end()) entries_.erase(found);
}

ChunkCache::Held ChunkCache::Get(size_t number, const std::function<InflatedChunk()>& inflate) {
  std::promise<Held> promise;
  std::shared_future<Held> chunk;
  uint64_t ours = 0;  // the entry this call made, if it did
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.number == number; });
    if (found != entries_.end()) {
      found->last_use = ++clock_;
      chunk = found->chunk;
    } else {
      if (entries_.size() == capacity_) {
        entries_.erase(std::min_element(
            entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.last_use < b.last_use; }));
      }
      chunk = promise.get_future().share();
      ours = ++clock_;
      entries_.push_back({number, ours, ours, chunk});
    }
  }
  // Inflated outside the lock: other chunks are served meanwhile.
  if (ours != 0) {
    try {
      promise.set_value(Made(inflate()));
    } catch (...) {
      promise.set_exception(std::current_exception());
      Forget(ours);
      throw;
    }
  }
  return chunk.get();
}

size_t DefaultChunkCacheCapacity(uint64_t chunk_bytes) {
  const size_t threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t by_threads = std::clamp<size_t>(2 * threads, 4, 64);
  constexpr uint64_t kBytes = uint64_t{256} << 20;
  const uint64_t by_bytes = chunk_bytes > 0 ? kBytes / chunk_bytes : by_threads;
  return static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(by_threads, by_bytes), 2));
}

}  // namespace glyphreel
