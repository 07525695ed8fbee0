/*
 * Shares inflated chunks between threads and recycles their buffers. On a miss, Get enters a
 * shared future under mutex_ and fills the chunk after unlocking, so callers who find that entry
 * wait for it instead of inflating again. Made takes a buffer from the Pool, and the last Held to
 * go gives it back.
 */
#include "movie/chunk_cache.h"

#include <algorithm>
#include <utility>

namespace glyphreel {

ChunkCache::ChunkCache(size_t capacity)
    : capacity_(std::max<size_t>(capacity, 1)), pool_(std::make_shared<Pool>()) {
  entries_.reserve(capacity_);
  pool_->spares.reserve(kSpareBuffers);
}

// A spare fits when it is big enough and not more than twice too big, so that one huge chunk's
// buffer does not stay to hold small ones.
InflatedChunk ChunkCache::Pool::Take(size_t size) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto fit = std::find_if(spares.begin(), spares.end(), [&](const InflatedChunk& b) {
      // A request for 100 bytes accepts capacities from 100 to 201.
      return b.capacity >= size && b.capacity / 2 <= size;
    });
    if (fit != spares.end()) {
      InflatedChunk buffer = std::move(*fit);
      spares.erase(fit);
      return buffer;
    }
  }
  InflatedChunk buffer;
  buffer.bytes.reset(new uint8_t[std::max<size_t>(size, 1)]);
  buffer.capacity = size;
  return buffer;
}

void ChunkCache::Reserve(size_t size) { pool_->Give(pool_->Take(size)); }

void ChunkCache::Pool::Give(InflatedChunk&& buffer) noexcept {
  const std::lock_guard<std::mutex> lock(mutex);
  if (spares.size() < kSpareBuffers) spares.push_back(std::move(buffer));  // reserved: no throw
}

ChunkCache::Held ChunkCache::Made(size_t size, const ChunkFiller& fill) const {
  InflatedChunk buffer = pool_->Take(size);
  fill(buffer.bytes.get(), size);
  buffer.size = size;
  auto* made = new InflatedChunk(std::move(buffer));
  ++pool_->alive;
  // Should the count's own allocation fail, the deleter runs at once and undoes all of this.
  std::shared_ptr<Pool> pool = pool_;
  // The deleter holds the pool itself, not the cache, so a chunk may outlive the cache that made
  // it.
  return Held(made, [pool](const InflatedChunk* gone) {
    pool->Give(std::move(*const_cast<InflatedChunk*>(gone)));
    delete gone;
    --pool->alive;
  });
}

// Matches the stamp, not the chunk number: the failed entry may already have been evicted and
// another call's entry for the same number put in its place.
void ChunkCache::Forget(uint64_t made) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.made == made; });
  if (found != entries_.end()) entries_.erase(found);
}

ChunkCache::Held ChunkCache::Get(size_t number, size_t size, const ChunkFiller& fill) {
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
      // Eviction drops only the cache's own reference, so callers holding or awaiting the chunk
      // keep it. If it was the last one, the deleter locks the pool's mutex while mutex_ is held,
      // so Pool code must not lock mutex_.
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
      promise.set_value(Made(size, fill));
    } catch (...) {
      // Callers already waiting get the same exception; with the entry gone, a later Get tries
      // afresh.
      promise.set_exception(std::current_exception());
      Forget(ours);
      throw;
    }
  }
  return chunk.get();
}

size_t DefaultChunkCacheCapacity(uint64_t chunk_bytes, size_t chunk_count) {
  constexpr uint64_t kAimedBytes = uint64_t{32} << 20;
  constexpr uint64_t kMostBytes = uint64_t{256} << 20;
  constexpr uint64_t kFewest = 4;
  constexpr uint64_t kMost = 64;
  const uint64_t by_aim = chunk_bytes > 0 ? kAimedBytes / chunk_bytes : kMost;
  const uint64_t by_most = chunk_bytes > 0 ? kMostBytes / chunk_bytes : kMost;
  // Chunks of 1 MiB give 32 entries, 16 MiB gives 4 (2 raised to kFewest), and 100 MiB gives 2
  // (held down by kMostBytes). The floor of 2 outranks the byte limit, but chunk_count can still
  // lower the result to 1.
  const uint64_t bound =
      std::max<uint64_t>(std::min({std::max(by_aim, kFewest), by_most, kMost}), 2);
  return static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(bound, chunk_count), 1));
}
}  // namespace glyphreel
