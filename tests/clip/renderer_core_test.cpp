// The cell renderer on small fixtures, both ways of drawing: the blend, the colour attribute,
// the glyph grid, the cell order, and randomised sheets held against the plain formula.
#include <gtest/gtest.h>

#include <random>

#include "clip/cell_renderer.h"
#include "core_fixtures.h"

namespace glyphreel::cliptest {
namespace {

uint32_t Grey(int v) { return static_cast<uint32_t>(v) * 0x010101u; }

// A sheet of 1 x 1 glyphs: glyph g is the pixel in column g mod 16 of grid row g div 16, grid
// rows counted from the top (so memory row 15 - g div 16).
Picture OnePixelGlyphs(const std::function<Pixel(int glyph)>& glyph_pixel) {
  return MakeSheet(16, 16, 4, [&](int x, int y) { return glyph_pixel((15 - y) * 16 + x); });
}

// Colour bytes that tell every sheet position apart, opaque.
Pixel PositionPixel(int x, int y) {
  return {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
          static_cast<uint8_t>((x >> 8) | (y >> 8) << 4), 255};
}

const std::vector<uint32_t> kWhiteOverBlack = [] {
  std::vector<uint32_t> palette(16, 0);
  for (int i = 8; i < 16; ++i) palette[i] = 0xFFFFFF;
  for (int i = 1; i < 8; ++i) palette[i] = 0xFFFFFF;
  return palette;
}();

class RendererTest : public ::testing::TestWithParam<Path> {};

struct BlendCase {
  int alpha, source, foreground, background, expected;
};

TEST_P(RendererTest, BlendsEachColourByteByTheSourceAlpha) {
  const BlendCase cases[] = {
      {0, 77, 200, 31, 31},      // alpha 0: the background, whatever the colour bytes hold
      {0, 255, 255, 0, 0},       //
      {255, 255, 173, 99, 173},  // alpha 255, white: the foreground exactly
      {255, 0, 173, 99, 0},      // alpha 255, black: 0, the background plays no part
      {255, 100, 200, 99, 78},   // (100 x 200) div 255
      {128, 200, 100, 50, 63},   // 39 + 24
      {128, 255, 255, 0, 128},   //
      {128, 17, 0, 255, 127},    // no foreground: (127 x 255) div 255
      {1, 255, 255, 255, 255},   // 1 + 254: each quotient truncated on its own
      {254, 255, 255, 255, 255}, {77, 3, 5, 7, 4},  // 0 + (178 x 7) div 255
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE("alpha " + std::to_string(c.alpha) + ", source " + std::to_string(c.source) +
                 ", foreground " + std::to_string(c.foreground) + ", background " +
                 std::to_string(c.background));
    const Picture sheet = OnePixelGlyphs([&](int glyph) {
      const auto s = static_cast<uint8_t>(c.source);
      return glyph == 1 ? Pixel{s, s, s, static_cast<uint8_t>(c.alpha)} : Pixel{0, 0, 0, 0};
    });
    std::vector<uint32_t> palette(16, 0x123456);
    palette[1] = Grey(c.foreground);
    palette[2] = Grey(c.background);
    const Picture out = RenderWith(GetParam(), sheet, 1, 1, palette, MakeCells(1, 1, [](int, int) {
                                     return std::pair{1, 1 | 2 << 3};
                                   }));
    const auto e = static_cast<uint8_t>(c.expected);
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{e, e, e, 255}));
  }
}

struct AttributeCase {
  int attribute, foreground_entry, background_entry;
};

TEST_P(RendererTest, AttributePicksForegroundWithBrightBitAndBackgroundWithout) {
  const AttributeCase cases[] = {
      {0x47, 15, 0}, {0x7F, 15, 7}, {0x87, 7, 0}, {0x07, 7, 0}, {0x38, 0, 7},
      {0x00, 0, 0},  {0xC0, 8, 0},  {0x29, 1, 5}, {0x78, 8, 7}, {0xFF, 15, 7},
  };
  // Every entry distinct, and the top byte set in most: it must play no part.
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 16; ++i) palette.push_back((i * 0x11u) << 24 | (0x102030u * (i + 1)));
  // Glyph 1 shows the foreground exactly (white, opaque), glyph 2 the background (transparent).
  const Picture sheet = OnePixelGlyphs([](int glyph) {
    return glyph == 1 ? Pixel{255, 255, 255, 255} : Pixel{90, 90, 90, 0};
  });
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE("attribute " + std::to_string(c.attribute));
    const Cells cells = MakeCells(2, 1, [&](int x, int) { return std::pair{x + 1, c.attribute}; });
    const Picture out = RenderWith(GetParam(), sheet, 1, 1, palette, cells);
    const uint32_t f = palette[c.foreground_entry];
    const uint32_t b = palette[c.background_entry];
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{
                             static_cast<uint8_t>(f), static_cast<uint8_t>(f >> 8),
                             static_cast<uint8_t>(f >> 16), 255, static_cast<uint8_t>(b),
                             static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b >> 16), 255}));
  }
}

struct GridCase {
  int sheet_width, sheet_height, glyph_width, glyph_height, glyph;
  int first_memory_row, first_byte;  // where the glyph's bottom-left pixel is in the sheet
};

TEST_P(RendererTest, ReadsEachGlyphFromItsBlockOfTheBottomLeftAnchoredGrid) {
  const GridCase cases[] = {
      {256, 256, 16, 16, 65, 176, 64},  // grid column 1, grid row 4
      {40, 40, 2, 2, 16, 38, 128},      // 20 glyphs a grid row: 16 is still in grid row 0
      {40, 40, 2, 2, 255, 14, 120},     // grid column 15, grid row 12
      {128, 200, 8, 12, 0, 180, 0},     // 16 grid rows; the top 8 pixel rows are never read
      {128, 200, 8, 12, 255, 0, 480},
      {130, 30, 8, 1, 17, 28, 32},  // the 2 rightmost pixel columns are never read
      {16, 16, 1, 1, 0, 15, 0},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sheet_width) + "x" + std::to_string(c.sheet_height) +
                 " sheet, glyph " + std::to_string(c.glyph));
    // Only the expected block is opaque, in a pattern that tells its rows and columns apart;
    // every other pixel is transparent (with colour bytes that must not show).
    const auto pattern = [](int x, int y) {
      const auto n = static_cast<uint8_t>(1 + (3 * x + 5 * y) % 15);
      return Pixel{static_cast<uint8_t>(16 * n), static_cast<uint8_t>(8 * n),
                   static_cast<uint8_t>(4 * n), 255};
    };
    const int first_x = c.first_byte / 4;
    const Picture sheet = MakeSheet(c.sheet_width, c.sheet_height, 12, [&](int x, int y) {
      const bool in_block = x >= first_x && x < first_x + c.glyph_width &&
                            y >= c.first_memory_row && y < c.first_memory_row + c.glyph_height;
      return in_block ? pattern(x - first_x, y - c.first_memory_row)
                      : Pixel{static_cast<uint8_t>(x), 200, static_cast<uint8_t>(y), 0};
    });
    const Cells cells = MakeCells(1, 1, [&](int, int) { return std::pair{c.glyph, 0x07}; });
    const Picture out =
        RenderWith(GetParam(), sheet, c.glyph_width, c.glyph_height, kWhiteOverBlack, cells);
    EXPECT_EQ(FirstDifference(out, MakeSheet(c.glyph_width, c.glyph_height, 0, pattern)), "");
  }
}

TEST_P(RendererTest, TopRowOfThePictureShowsMovieRowZeroWithGlyphsUpright) {
  // 2 x 2 glyphs on a 32 x 32 sheet; a 2 x 2 movie, cells column-major. The four glyphs in use
  // have pixels that all differ; every other glyph is one plain colour.
  const int glyph_at[2][2] = {{10, 20}, {30, 40}};  // [column][row]
  const auto glyph_pixel = [](int g, int l, int k) {
    return Pixel{static_cast<uint8_t>(g), static_cast<uint8_t>(l), static_cast<uint8_t>(k), 255};
  };
  const Picture sheet = MakeSheet(32, 32, 0, [&](int x, int y) {
    const int g = (15 - y / 2) * 16 + x / 2;
    return g % 10 == 0 && g <= 40 && g > 0 ? glyph_pixel(g, x % 2, y % 2) : glyph_pixel(10, 0, 0);
  });
  const Cells cells = MakeCells(2, 2, [&](int x, int y) { return std::pair{glyph_at[x][y], 7}; });
  ASSERT_EQ(cells.glyphs, (std::vector<uint8_t>{10, 20, 30, 40}));
  const Picture out = RenderWith(GetParam(), sheet, 2, 2, kWhiteOverBlack, cells);

  for (int column = 0; column < 2; ++column) {
    for (int row = 0; row < 2; ++row) {
      const int g = glyph_at[column][row];
      SCOPED_TRACE("movie column " + std::to_string(column) + ", row " + std::to_string(row));
      const int tile_memory_row = (1 - row) * 2;  // movie row 0 is the top, the last in memory
      for (int k = 0; k < 2; ++k) {
        for (int l = 0; l < 2; ++l) {
          const uint8_t* d = &out.bytes[static_cast<size_t>(tile_memory_row + k) * out.pitch +
                                        (column * 2 + l) * 4];
          const Pixel s = glyph_pixel(g, l, k);
          EXPECT_EQ((std::vector<int>{d[0], d[1], d[2], d[3]}),
                    (std::vector<int>{s.b, s.g, s.r, 255}));
        }
      }
    }
  }
}

// Randomised sheets `widths` wide, palettes and cells, each drawn the way `path` by `render` and
// held against the formula.
void MatchTheFormula(Path path, const std::vector<int>& widths, int max_columns, int rounds,
                     decltype(&RenderWith) render) {
  std::mt19937 random(20261222);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto random_pixel = [&] {
    const int kind = below(3);
    const auto alpha = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : below(256));
    return Pixel{static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(256)),
                 static_cast<uint8_t>(below(256)), alpha};
  };
  for (int round = 0; round < rounds; ++round) {
    const int width = widths[static_cast<size_t>(round) % widths.size()];
    const int height = 16 + below(250);
    const int glyph_width = width / 16;
    const int glyph_height = height / 16;
    // The indexed way needs a sheet of at most 16 kinds of pixel: then the pixels are drawn from
    // a few random ones; otherwise each is random.
    std::vector<Pixel> kinds;
    for (int n = 1 + below(16); n > 0; --n) kinds.push_back(random_pixel());
    const bool few_kinds = IsIndexed(path) || round % 2 == 0;
    const Picture sheet = MakeSheet(width, height, below(9), [&](int, int) {
      return few_kinds ? kinds[static_cast<size_t>(below(static_cast<int>(kinds.size())))]
                       : random_pixel();
    });
    std::vector<uint32_t> palette;
    for (int i = 0; i < 16; ++i) palette.push_back(static_cast<uint32_t>(random()));
    const Cells cells = MakeCells(1 + below(max_columns), 1 + below(9), [&](int, int) {
      return std::pair{below(256), below(256)};
    });
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(width) + "x" +
                 std::to_string(height) + " sheet, " + std::to_string(cells.columns) + "x" +
                 std::to_string(cells.rows) + " cells");
    const Picture out = render(path, sheet, glyph_width, glyph_height, palette, cells, below(9));
    EXPECT_EQ(
        FirstDifference(out, ReferenceDrawing(sheet, glyph_width, glyph_height, palette, cells)),
        "");
  }
}

TEST_P(RendererTest, RandomisedSheetsPalettesAndCellsMatchTheFormula) {
  MatchTheFormula(GetParam(),
                  {16, 17, 31, 40, 48, 64, 100, 112, 128, 130, 160, 192, 255, 256, 300, 384}, 12,
                  48, RenderWith);
}

// Glyphs 8 and 16 pixels wide have kernels of their own, which take cells in groups.
TEST_P(RendererTest, PlanesHoldThePackedPictureRowsTopFirst) {
  MatchTheFormula(GetParam(), {128, 256, 16, 100, 128, 256}, 13, 24, RenderPlanarWith);
}

// A frame drawn over the one before it passes over the cells they share: the picture must end as
// a whole drawing of the frame, whichever cells changed (a glyph, an attribute, only its unused
// bit 7, a lone last cell of a row, a pair's one cell) and whatever the glyph width.
TEST_P(RendererTest, DrawingOverTheShownFrameLeavesWhatAWholeDrawingLeaves) {
  std::mt19937 random(20270104);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<uint32_t> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(static_cast<uint32_t>(random()));
  for (const int width : {16, 48, 128, 130, 256}) {
    const int glyph_width = width / 16, glyph_height = 1 + below(14);
    std::vector<Pixel> kinds;
    for (int n = 1 + below(16); n > 0; --n) {
      kinds.push_back({static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(256)),
                       static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(256))});
    }
    const Picture sheet = MakeSheet(width, glyph_height * 16, below(9), [&](int, int) {
      return kinds[static_cast<size_t>(below(static_cast<int>(kinds.size())))];
    });
    for (const int change_one_in : {1, 3, 40}) {
      const Cells shown = MakeCells(1 + below(11), 1 + below(7), [&](int, int) {
        return std::pair{below(256), below(256)};
      });
      Cells cells = shown;
      for (size_t x = 0; x < cells.glyphs.size(); ++x) {
        if (below(change_one_in) != 0) continue;
        switch (below(3)) {
          case 0:
            cells.glyphs[x] = static_cast<uint8_t>(cells.glyphs[x] + 1 + below(255));
            break;
          case 1:
            cells.attributes[x] = static_cast<uint8_t>(cells.attributes[x] + 1 + below(127));
            break;
          default:
            cells.attributes[x] ^= 0x80;
        }
      }
      SCOPED_TRACE(std::to_string(width) + " pixels wide sheet, " + std::to_string(cells.columns) +
                   "x" + std::to_string(cells.rows) + " cells, one in " +
                   std::to_string(change_one_in) + " changed");
      const Picture out = RenderOverWith(GetParam(), sheet, glyph_width, glyph_height, palette,
                                         shown, cells, below(9));
      EXPECT_EQ(
          FirstDifference(out, ReferenceDrawing(sheet, glyph_width, glyph_height, palette, cells)),
          "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, RendererTest,
                         ::testing::Values(Path::kIndexed, Path::kIndexedPortable, Path::kTiles,
                                           Path::kTilesPortable, Path::kDirect),
                         [](const auto& info) { return PathName(info.param); });

struct WayCase {
  const char* name;
  int opaque_kinds;   // distinct opaque pixels in the sheet
  bool clear_varies;  // transparent pixels with colour bytes that differ
  bool indexed_allowed;
  size_t memory_cap;
  DrawingWay expected;
};

TEST(CellRendererTest, TakesTheFastestWayThatFits) {
  const size_t plenty = TermTiles::kDefaultMemoryCap;
  const WayCase cases[] = {
      {"one kind of pixel", 1, false, true, plenty, DrawingWay::kIndexed},
      {"15 opaque kinds and transparent ones of every colour", 15, true, true, plenty,
       DrawingWay::kIndexed},
      {"16 opaque kinds and transparent ones: 17 kinds", 16, false, true, plenty,
       DrawingWay::kTermTiles},
      {"indexed not allowed", 1, false, false, plenty, DrawingWay::kTermTiles},
      {"no memory for either", 1, false, true, 0, DrawingWay::kDirect},
  };
  for (const WayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture sheet = MakeSheet(64, 64, 0, [&](int x, int y) {
      const int n = (x + 64 * y) % (c.opaque_kinds + 1);
      if (n == c.opaque_kinds) return Pixel{static_cast<uint8_t>(c.clear_varies ? x : 0), 0, 0, 0};
      return Pixel{static_cast<uint8_t>(n), 1, 2, 255};
    });
    const Cells cells = MakeCells(3, 2, [](int x, int y) { return std::pair{x * 40 + y, 0x1F}; });
    RendererChoice choice;
    choice.indexed = c.indexed_allowed;
    choice.memory_cap = c.memory_cap;
    const CellRenderer renderer(
        GlyphSheet(SheetView{sheet.bytes.data(), sheet.pitch, 256, 64}, 4, 4),
        kWhiteOverBlack.data(), cells.glyphs.data(), cells.attributes.data(), cells.glyphs.size(),
        choice);
    EXPECT_EQ(static_cast<int>(renderer.way()), static_cast<int>(c.expected));
  }
}

struct TileMemoryCase {
  const char* name;
  int glyph_width, glyph_height;
  std::vector<std::pair<int, int>> cells;  // glyph, attribute
  size_t expected_tiles;
};

TEST(TermTilesTest, PreparesOneTileForEachForegroundAndBackgroundPairThatOccurs) {
  std::vector<std::pair<int, int>> every_pair;
  for (int g = 0; g < 256; ++g) {
    for (int a = 0; a < 128; ++a) every_pair.emplace_back(g, a);
  }
  const TileMemoryCase cases[] = {
      {"one cell", 1, 1, {{65, 0x47}}, 2},
      {"bit 7 changes nothing", 2, 3, {{1, 0x07}, {1, 0x87}}, 2},
      {"same glyph, other foreground", 1, 1, {{1, 0x07}, {1, 0x47}}, 3},
      {"every pair", 8, 12, every_pair, 256 * (16 + 8)},
  };
  for (const TileMemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture sheet = MakeSheet(16 * c.glyph_width, 16 * c.glyph_height, 0, PositionPixel);
    const Cells cells = MakeCells(static_cast<int>(c.cells.size()), 1,
                                  [&](int x, int) { return c.cells[static_cast<size_t>(x)]; });
    const GlyphSheet glyph_sheet(
        SheetView{sheet.bytes.data(), sheet.pitch, sheet.width * 4, sheet.height}, c.glyph_width,
        c.glyph_height);
    TermTiles tiles;
    ASSERT_TRUE(tiles.Prepare(glyph_sheet, kWhiteOverBlack.data(), cells.glyphs.data(),
                              cells.attributes.data(), cells.glyphs.size()));
    const size_t index_bytes = 256 * 24 * sizeof(uint32_t);
    EXPECT_EQ(tiles.memory_bytes(),
              index_bytes + c.expected_tiles * c.glyph_width * c.glyph_height * 4);

    // One byte short of what they need, the tiles are not made at all.
    const size_t needed = c.expected_tiles * c.glyph_width * c.glyph_height * 4;
    EXPECT_FALSE(tiles.Prepare(glyph_sheet, kWhiteOverBlack.data(), cells.glyphs.data(),
                               cells.attributes.data(), cells.glyphs.size(), needed - 1));
    EXPECT_FALSE(tiles.prepared());
    EXPECT_EQ(tiles.memory_bytes(), 0u);
  }
}

}  // namespace
}  // namespace glyphreel::cliptest
