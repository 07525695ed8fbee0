#include "text/text_search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "refusal.h"
#include "text/code_page_437.h"
#include "text/screen_text.h"

namespace glyphreel {
namespace {

// The glyph codes one character of the text matches.
struct CodeClass {
  std::array<bool, 256> matches{};
  std::vector<uint8_t> codes;

  void Add(uint8_t code) {
    if (!matches[code]) codes.push_back(code);
    matches[code] = true;
  }
};

constexpr uint8_t kEmptyCell = 0x00;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kNoBreakSpace = 0xFF;

CodeClass ClassOf(uint8_t code, bool ignore_case) {
  CodeClass c;
  if (code == kEmptyCell || code == kSpace || code == kNoBreakSpace) {
    c.Add(kSpace);
    c.Add(kEmptyCell);
    c.Add(kNoBreakSpace);
  } else if (ignore_case && ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))) {
    c.Add(code);
    c.Add(static_cast<uint8_t>(code ^ 0x20));
  } else {
    c.Add(code);
  }
  return c;
}

// The text as the classes of its characters, with the one the scan looks for first: the one
// the screen shows least, so that as few places as can be are checked whole.
struct Needle {
  std::vector<CodeClass> classes;
  size_t anchor = 0;
};

// Frames between two choices of the anchor: screens change slowly, and a choice costs a count
// of one frame's glyphs.
constexpr int32_t kFramesPerAnchorChoice = 256;

void ChooseAnchor(const uint8_t* glyphs, size_t cells, Needle& needle) {
  std::array<size_t, 256> count{};
  for (size_t i = 0; i < cells; ++i) ++count[glyphs[i]];
  size_t fewest = SIZE_MAX;
  for (size_t k = 0; k < needle.classes.size(); ++k) {
    size_t shown = 0;
    for (uint8_t code : needle.classes[k].codes) shown += count[code];
    if (shown < fewest) {
      fewest = shown;
      needle.anchor = k;
    }
  }
}

Needle MakeNeedle(const TextQuery& query) {
  if (query.text.empty()) throw Refusal("Glyphreel: there is no text to find");
  const std::optional<std::vector<uint8_t>> codes = Utf8ToCp437(query.text);
  if (!codes) {
    throw Refusal("Glyphreel: '" + query.text +
                  "' holds a character that no glyph of the game's screen shows");
  }
  Needle needle;
  for (uint8_t code : *codes) needle.classes.push_back(ClassOf(code, query.ignore_case));
  return needle;
}

// Calls see(i) for every i < size with plane[i] one of the codes (one to three), in order. A
// block of bytes is first tested whole, a test the compiler turns into vector compares.
template <typename See>
void ScanFor(const uint8_t* plane, size_t size, const std::vector<uint8_t>& codes, See&& see) {
  if (codes.size() == 1) {
    const uint8_t* end = plane + size;
    for (const uint8_t* p = plane; p < end; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, codes[0], static_cast<size_t>(end - p)));
      if (p == nullptr) return;
      see(static_cast<size_t>(p - plane));
    }
    return;
  }
  const uint8_t a = codes[0], b = codes[1], c = codes.size() > 2 ? codes[2] : codes[1];
  constexpr size_t kBlock = 32;
  size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    unsigned any = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      const uint8_t v = plane[i + j];
      any |= static_cast<unsigned>(v == a) | static_cast<unsigned>(v == b) |
             static_cast<unsigned>(v == c);
    }
    if (any == 0) continue;
    for (size_t j = 0; j < kBlock; ++j) {
      const uint8_t v = plane[i + j];
      if (v == a || v == b || v == c) see(i + j);
    }
  }
  for (; i < size; ++i) {
    const uint8_t v = plane[i];
    if (v == a || v == b || v == c) see(i);
  }
}

// The cell index (column * rows + row) of the first character of every place in the frame that
// shows the text, in increasing order.
void FindInFrame(const uint8_t* glyphs, int columns, int rows, const Needle& needle,
                 std::vector<size_t>& places) {
  places.clear();
  const size_t stride = static_cast<size_t>(rows);
  const size_t length = needle.classes.size();
  if (length > static_cast<size_t>(columns)) return;
  const size_t last_start_column = static_cast<size_t>(columns) - length;
  const size_t cells = static_cast<size_t>(columns) * stride;
  ScanFor(glyphs, cells, needle.classes[needle.anchor].codes, [&](size_t at) {
    const size_t column = at / stride;
    if (column < needle.anchor || column - needle.anchor > last_start_column) return;
    const size_t start = at - needle.anchor * stride;
    for (size_t k = 0; k < length; ++k) {
      if (!needle.classes[k].matches[glyphs[start + k * stride]]) return;
    }
    places.push_back(start);
  });
  // The anchor's order is the starts' order: each start is the anchor's place less a constant.
}

struct OpenHit {
  TextHit hit;
  bool closed = false;
};

}  // namespace

int64_t FrameCentiseconds(const MovieStore& store, int32_t frame) {
  return static_cast<int64_t>(frame) * std::max<int32_t>(store.delay(), 1);
}

void FindText(const MovieStore& store, const TextQuery& query,
              const std::function<bool(const TextHit&)>& found, const std::function<bool()>& stop) {
  Needle needle = MakeNeedle(query);
  const int columns = store.columns();
  const int rows = store.rows();
  const size_t stride = static_cast<size_t>(rows);
  const size_t cells = static_cast<size_t>(columns) * stride;
  // The frame before's glyphs, which the walk keeps until it moves on again.
  const uint8_t* glyphs_before = nullptr;

  // Hits in the order they began; the front ones are handed out as soon as they have ended.
  // (A deque keeps the place of each element while others come and go at its ends.)
  std::deque<OpenHit> pending;
  size_t begun = 0;
  // The places showing the text in the frame before and in this one, each with its hit, or
  // none where no more hits were to begin.
  std::vector<size_t> before, now, fresh;
  std::vector<OpenHit*> before_hits, now_hits;
  bool more = true;

  FrameWalk walk(store);
  while (more && walk.Next()) {
    if (stop && stop()) return;
    const int32_t frame = walk.frame();
    if (frame % kFramesPerAnchorChoice == 0) ChooseAnchor(walk.glyphs(), cells, needle);
    // A frame that shows what the one before showed (most of a recording) has its places.
    if (frame > 0 && std::memcmp(walk.glyphs(), glyphs_before, cells) == 0) {
      now = before;
    } else {
      FindInFrame(walk.glyphs(), columns, rows, needle, now);
    }
    glyphs_before = walk.glyphs();
    now_hits.assign(now.size(), nullptr);
    fresh.clear();
    // Both lists are in increasing order: walk them side by side. A place of the frame before
    // that this one lacks ends its hit.
    size_t b = 0;
    for (size_t n = 0; n < now.size(); ++n) {
      for (; b < before.size() && before[b] < now[n]; ++b) {
        if (before_hits[b] != nullptr) before_hits[b]->closed = true;
      }
      if (b < before.size() && before[b] == now[n]) {
        now_hits[n] = before_hits[b];
        if (now_hits[n] != nullptr) now_hits[n]->hit.last_frame = frame;
        ++b;
      } else {
        fresh.push_back(n);
      }
    }
    for (; b < before.size(); ++b) {
      if (before_hits[b] != nullptr) before_hits[b]->closed = true;
    }
    // The places are in column order; the hits of one frame begin in reading order, rows first.
    std::sort(fresh.begin(), fresh.end(), [&](size_t x, size_t y) {
      const size_t row_x = now[x] % stride, row_y = now[y] % stride;
      return row_x != row_y ? row_x < row_y : now[x] < now[y];
    });
    for (size_t n : fresh) {
      if (query.limit != 0 && begun >= query.limit) break;
      const int32_t row = static_cast<int32_t>(now[n] % stride);
      const int32_t column = static_cast<int32_t>(now[n] / stride);
      pending.push_back({{frame, frame, FrameCentiseconds(store, frame), row, column,
                          RowText({walk.glyphs(), columns, rows}, row)}});
      now_hits[n] = &pending.back();
      ++begun;
    }
    before.swap(now);
    before_hits.swap(now_hits);
    while (more && !pending.empty() && pending.front().closed) {
      more = found(pending.front().hit);
      pending.pop_front();
    }
    if (query.limit != 0 && begun >= query.limit && pending.empty()) return;
  }
  for (; more && !pending.empty(); pending.pop_front()) more = found(pending.front().hit);
}

}  // namespace glyphreel
