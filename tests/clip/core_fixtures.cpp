/*
 * Makes sheets and cell grids from functions of x and y and runs the renderer over them in a
 * chosen way. RendererFor sets the renderer up and confirms its way; RenderInto then draws packed
 * pixels for RenderWith and RenderOverWith, while RenderPlanarWith draws three planes and packs
 * them itself. Output buffers start out full of sentinels, and those after each row are checked
 * once the drawing is done. The pictures come back with tight rows, ready for FirstDifference.
 */
#include "core_fixtures.h"

#include <gtest/gtest.h>

#include "clip/cell_renderer.h"

namespace glyphreel::cliptest {

namespace {
constexpr uint8_t kSentinel = 0xA5;
}

Picture MakeSheet(int width, int height, int padding,
                  const std::function<Pixel(int x, int y)>& pixel) {
  Picture sheet;
  sheet.width = width;
  sheet.height = height;
  sheet.pitch = width * 4 + padding;
  // The padding keeps this value, as the loops write only width * 4 bytes of each row. At 32
  // pixels wide with a padding of 4 the pitch is 132, so pixel (2, 1) starts at byte 140.
  sheet.bytes.assign(static_cast<size_t>(sheet.pitch) * height, kSentinel);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = pixel(x, y);
      uint8_t* d = &sheet.bytes[static_cast<size_t>(y) * sheet.pitch + x * 4];
      d[0] = p.b;
      d[1] = p.g;
      d[2] = p.r;
      d[3] = p.a;
    }
  }
  return sheet;
}

Cells MakeCells(int columns, int rows, const std::function<std::pair<int, int>(int, int)>& cell) {
  Cells cells;
  cells.columns = columns;
  cells.rows = rows;
  // Cells are stored column by column: cell (x, y) has index x * rows + y, so in a grid of 5
  // columns and 3 rows cell (2, 1) has index 7.
  for (int x = 0; x < columns; ++x) {
    for (int y = 0; y < rows; ++y) {
      const auto [glyph, attribute] = cell(x, y);
      cells.glyphs.push_back(static_cast<uint8_t>(glyph));
      cells.attributes.push_back(static_cast<uint8_t>(attribute));
    }
  }
  return cells;
}

std::string PathName(Path path) {
  const char* const names[] = {"Indexed", "IndexedPortable", "Tiles", "TilesPortable", "Direct"};
  // Indexed by the enumerator's value, so the names must stand in the order of Path, and a new way
  // needs its name at the same place.
  return names[static_cast<int>(path)];
}

bool IsIndexed(Path path) { return path == Path::kIndexed || path == Path::kIndexedPortable; }

namespace {

RendererChoice ChoiceFor(Path path) {
  RendererChoice choice;
  choice.indexed = IsIndexed(path);
  choice.vector_kernels = path == Path::kIndexed || path == Path::kTiles;
  // The direct way has no flag set for it here; it is asked for by a cap of zero, and RendererFor
  // checks that the renderer took it.
  if (path == Path::kDirect) choice.memory_cap = 0;
  return choice;
}

DrawingWay WayOf(Path path) {
  return IsIndexed(path)         ? DrawingWay::kIndexed
         : path == Path::kDirect ? DrawingWay::kDirect
                                 : DrawingWay::kTermTiles;
}

}  // namespace

namespace {

CellRenderer RendererFor(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                         const std::vector<uint32_t>& palette, const Cells& cells) {
  const GlyphSheet glyph_sheet(
      SheetView{sheet.bytes.data(), sheet.pitch, sheet.width * 4, sheet.height}, glyph_width,
      glyph_height);
  CellRenderer renderer(glyph_sheet, palette.data(), cells.glyphs.data(), cells.attributes.data(),
                        cells.glyphs.size(), ChoiceFor(path));
  // A renderer that took another way could still draw the right picture, and the test would then
  // pass without trying the way it names. The vector and portable variants share one DrawingWay,
  // so this does not tell them apart.
  EXPECT_EQ(static_cast<int>(renderer.way()), static_cast<int>(WayOf(path)))
      << "the renderer did not take the way under test";
  return renderer;
}

// Fails the test if a byte of [from, to), past the end of `what`, is no longer a sentinel.
void ExpectSentinels(const uint8_t* from, const uint8_t* to, const std::string& what) {
  for (const uint8_t* at = from; at < to; ++at) {
    if (*at != kSentinel) {
      ADD_FAILURE() << what << ": a byte past its end was written";
      return;
    }
  }
}

}  // namespace

namespace {

// Draws `cells` (over `shown` when it is given) into a padded picture and returns it tight.
Picture RenderInto(const CellRenderer& renderer, int glyph_width, int glyph_height,
                   const Cells* shown, const Cells& cells, int padding) {
  Picture out;
  out.width = cells.columns * glyph_width;
  out.height = cells.rows * glyph_height;
  const int row_bytes = out.width * 4;
  const int pitch = row_bytes + padding;
  std::vector<uint8_t> padded(static_cast<size_t>(pitch) * out.height, kSentinel);
  FrameCells frame{cells.glyphs.data(), cells.attributes.data(), cells.columns, cells.rows};
  if (shown != nullptr) {
    // This frame names no shown cells, so it is drawn whole. The second drawing goes into the same
    // buffer and may pass over shared cells, which would otherwise still hold sentinels. Both use
    // the columns and rows of `cells`, so `shown` must have the same size.
    renderer.Draw({shown->glyphs.data(), shown->attributes.data(), cells.columns, cells.rows},
                  {padded.data(), pitch});
    frame.shown_glyphs = shown->glyphs.data();
    frame.shown_attributes = shown->attributes.data();
  }
  std::vector<uint8_t> changed_rows(static_cast<size_t>(cells.rows));
  // The marks, one byte per row of cells, are made from `frame`, so its shown cells must be set
  // before this call.
  MarkChangedRows(frame, changed_rows.data());
  if (shown != nullptr) frame.changed_rows = changed_rows.data();
  renderer.Draw(frame, {padded.data(), pitch});

  out.pitch = row_bytes;
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = &padded[static_cast<size_t>(y) * pitch];
    out.bytes.insert(out.bytes.end(), row, row + row_bytes);
    ExpectSentinels(row + row_bytes, row + pitch, "row " + std::to_string(y));
  }
  return out;
}

}  // namespace

Picture RenderWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                   const std::vector<uint32_t>& palette, const Cells& cells, int padding) {
  const CellRenderer renderer = RendererFor(path, sheet, glyph_width, glyph_height, palette, cells);
  return RenderInto(renderer, glyph_width, glyph_height, nullptr, cells, padding);
}

Picture RenderOverWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                       const std::vector<uint32_t>& palette, const Cells& shown, const Cells& cells,
                       int padding) {
  // Prepared for the cells of both frames, as a renderer is for every frame of its movie.
  Cells both = shown;
  // Glyphs and attributes are appended in the same order, so that each pair keeps a common index.
  // The columns and rows stay those of `shown`; RendererFor reads only the two arrays.
  both.glyphs.insert(both.glyphs.end(), cells.glyphs.begin(), cells.glyphs.end());
  both.attributes.insert(both.attributes.end(), cells.attributes.begin(), cells.attributes.end());
  const CellRenderer renderer = RendererFor(path, sheet, glyph_width, glyph_height, palette, both);
  return RenderInto(renderer, glyph_width, glyph_height, &shown, cells, padding);
}

Picture RenderPlanarWith(Path path, const Picture& sheet, int glyph_width, int glyph_height,
                         const std::vector<uint32_t>& palette, const Cells& cells, int padding) {
  const CellRenderer renderer = RendererFor(path, sheet, glyph_width, glyph_height, palette, cells);
  Picture out;
  out.width = cells.columns * glyph_width;
  out.height = cells.rows * glyph_height;
  out.pitch = out.width * 4;
  const ptrdiff_t stride = out.width + padding;
  // The planes one after another in one block, sentinels after every row and after the last.
  std::vector<uint8_t> planes(static_cast<size_t>(3 * stride * out.height + padding), kSentinel);
  PlanarView view;
  for (int p = 0; p < 3; ++p) {
    // For 24 x 16 pixels and a padding of 8 the stride is 32, and the planes start at bytes 0, 512
    // and 1024.
    view.planes[p] = planes.data() + p * stride * out.height;
    view.strides[p] = stride;
  }
  renderer.DrawPlanar({cells.glyphs.data(), cells.attributes.data(), cells.columns, cells.rows},
                      view);
  out.bytes.resize(static_cast<size_t>(out.pitch) * out.height);
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < out.height; ++y) {
      const uint8_t* row = view.planes[p] + y * stride;
      for (int x = 0; x < out.width; ++x) {
        // Plane rows are top first; the packed picture's memory rows bottom first.
        uint8_t* pixel = &out.bytes[static_cast<size_t>(out.height - 1 - y) * out.pitch + 4 * x];
        // Planes come as red, green, blue but a pixel's bytes as B, G, R, so plane 0 goes to byte
        // 2 and plane 2 to byte 0. The planes carry no alpha; it is filled in as 255, so only an
        // opaque expected picture can match.
        pixel[2 - p] = row[x];
        pixel[3] = 255;
      }
      ExpectSentinels(row + out.width, row + stride,
                      "plane " + std::to_string(p) + " row " + std::to_string(y));
    }
  }
  return out;
}

std::string FirstDifference(const Picture& actual, const Picture& expected) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           " instead of " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  for (int y = 0; y < actual.height; ++y) {
    // Each picture is stepped by its own pitch and only its pixels are compared, so padding may
    // differ in size and content. Byte 13 of a row is reported as pixel 3, byte 1.
    for (int x = 0; x < actual.width * 4; ++x) {
      const int a = actual.bytes[static_cast<size_t>(y) * actual.pitch + x];
      const int e = expected.bytes[static_cast<size_t>(y) * expected.pitch + x];
      if (a != e) {
        return "memory row " + std::to_string(y) + ", pixel " + std::to_string(x / 4) + ", byte " +
               std::to_string(x % 4) + ": " + std::to_string(a) + " instead of " +
               std::to_string(e);
      }
    }
  }
  return "";
}

}  // namespace glyphreel::cliptest
