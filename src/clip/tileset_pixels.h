#pragma once
// The tileset's frame 0 as the clip keeps it for its whole life: a picture to read, and whatever
// keeps those pixels alive. A host face hands over its own frame with the release to run when
// the clip goes (no copy), or a face without a frame to keep hands over a copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "clip/glyph_sheet.h"

namespace glyphreel {

class TilesetPixels {
 public:
  TilesetPixels() : view_{nullptr, 0, 0, 0} {}

  // Pixels that `owner` keeps alive until the last TilesetPixels holding it goes. A view without
  // pixels stands for a frame the host did not give.
  static TilesetPixels Owned(const SheetView& view, std::shared_ptr<const void> owner) {
    TilesetPixels kept;
    kept.view_ = view;
    kept.owner_ = std::move(owner);
    return kept;
  }

  // Tight rows laid top row first, as a face that makes its own picture has them (VapourSynth's
  // order), read where they lie: the view starts at the bottom row and goes up a negative pitch.
  // Only rows handed over this way may be so laid out; a host's frame never is.
  static TilesetPixels OwnedTopRowFirst(const uint8_t* top_row, int row_size, int height,
                                        std::shared_ptr<const void> owner) {
    TilesetPixels kept;
    const uint8_t* bottom_row =
        height > 0 ? top_row + static_cast<ptrdiff_t>(height - 1) * row_size : top_row;
    kept.view_ = {bottom_row, -row_size, row_size, height};
    kept.top_row_first_ = true;
    kept.owner_ = std::move(owner);
    return kept;
  }

  // A copy of the picture's rows, tight (the pitch is the row size).
  static TilesetPixels Copy(const SheetView& view);

  const SheetView& view() const { return view_; }
  bool top_row_first() const { return top_row_first_; }

 private:
  SheetView view_;
  bool top_row_first_ = false;
  std::shared_ptr<const void> owner_;
};

inline TilesetPixels TilesetPixels::Copy(const SheetView& view) {
  auto rows = std::make_shared<std::vector<uint8_t>>();
  if (view.pixels != nullptr && view.row_size > 0 && view.height > 0) {
    rows->resize(static_cast<size_t>(view.row_size) * static_cast<size_t>(view.height));
    for (int y = 0; y < view.height; ++y) {
      const uint8_t* from = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
      std::copy(from, from + view.row_size, rows->data() + static_cast<size_t>(y) * view.row_size);
    }
  }
  const SheetView copy{view.pixels == nullptr ? nullptr : rows->data(), view.row_size,
                       view.row_size, view.height};
  return Owned(copy, std::move(rows));
}

}  // namespace glyphreel
