#pragma once
// The inflated chunks at hand, shared by every thread that asks for frames: a few of them,
// the least recently used given up first. A chunk given out stays alive for as long as its
// taker holds it, even once the cache has given it up, so drawing never races an eviction.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace glyphreel {

// One chunk's frames as inflated, padded with zeros to whole frames: `size` bytes in a buffer
// of `capacity`.
struct InflatedChunk {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  size_t capacity = 0;
};

// Writes a chunk's `size` bytes to `out`.
using ChunkFiller = std::function<void(uint8_t* out, size_t size)>;

class ChunkCache {
 public:
  using Held = std::shared_ptr<const InflatedChunk>;

  // Holds at most `capacity` chunks (at least 1).
  explicit ChunkCache(size_t capacity);
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;

  // Chunk `number` of `size` bytes, made by `fill` when the cache does not hold it. Any number
  // of threads may ask at once; those that ask for a chunk being inflated wait for that one
  // inflation instead of repeating it. An error of `fill` reaches every waiter and is not
  // remembered.
  Held Get(size_t number, size_t size, const ChunkFiller& fill);

  // Makes a buffer of `size` bytes ready for the first chunk, so that a movie whose chunks
  // could never be held runs out of memory when it is opened rather than when it is drawn.
  void Reserve(size_t size);

  size_t capacity() const { return capacity_; }
  // Inflated chunks that exist now, held by the cache or by a taker.
  int chunks_alive() const { return pool_->alive.load(); }

  // The buffers of chunks let go of are kept for the next chunks, up to this many: a chunk's
  // buffer is then made once and reused, rather than left to a memory allocator that may keep
  // freed buffers of every thread apart and so hold far more than the cache does.
  static constexpr size_t kSpareBuffers = 4;

 private:
  struct Entry {
    size_t number;
    uint64_t made;  // when it was made, which names it
    uint64_t last_use;
    std::shared_future<Held> chunk;
  };

  // Lives as long as the last chunk given out, which may outlive the cache.
  struct Pool {
    std::atomic<int> alive{0};
    std::mutex mutex;
    std::vector<InflatedChunk> spares;
    InflatedChunk Take(size_t size);
    void Give(InflatedChunk&& buffer) noexcept;
  };

  Held Made(size_t size, const ChunkFiller& fill) const;
  void Forget(uint64_t made);

  const size_t capacity_;
  std::shared_ptr<Pool> pool_;
  std::mutex mutex_;
  std::vector<Entry> entries_;  // a handful: a linear search beats any map here
  uint64_t clock_ = 0;
};

// As many chunks of `chunk_bytes` each as fit in 32 MiB, from 4 to 64, but no more than fit in
// 256 MiB, and never fewer than 2; nor more than the movie's `chunk_count` chunks. By the
// movie's bytes alone, never by the machine: a movie takes the same memory and inflates the same
// chunks again on every machine and in the browser, whose threads a host's count would not say.
size_t DefaultChunkCacheCapacity(uint64_t chunk_bytes, size_t chunk_count);

}  // namespace glyphreel
