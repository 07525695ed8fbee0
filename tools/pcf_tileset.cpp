// Makes a Glyphreel tileset from an X11 bitmap font in PCF form (gzip-compressed or not): the 256
// glyphs of code page 437 in a 16 x 16 grid, white on magenta, one font cell per glyph.
//
//   pcf_tileset FONT.pcf.gz OUT.png
//
// The font must be Unicode-encoded (ISO10646-1), as the misc-fixed fonts of xfonts-base are, so
// that the box-drawing and block characters of code page 437 are found. Glyphs the font lacks are
// listed and left blank.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/png_encoder.h"

namespace {

// Code page 437 as the game draws it, by Unicode code point; 0 is the blank glyph 0.
constexpr uint16_t kCodePage437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// PCF table types.
constexpr uint32_t kAccelerators = 1 << 1;
constexpr uint32_t kMetrics = 1 << 2;
constexpr uint32_t kBitmaps = 1 << 3;
constexpr uint32_t kEncodings = 1 << 5;
constexpr uint32_t kBdfAccelerators = 1 << 8;
// Format bits.
constexpr uint32_t kCompressedMetrics = 0x100;
// Applies to the numbers in a table. The order of pixels inside a bitmap byte is the separate flag
// below, which only Ink looks at.
constexpr uint32_t kMostSignificantByteFirst = 1 << 2;
constexpr uint32_t kMostSignificantBitFirst = 1 << 3;

// Every failure while reading or drawing ends up here as an exception, which main turns into a
// message and exit code 1.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Returns the whole file unpacked. gzread hands over a file without a gzip header unchanged, so
// one path serves both kinds of input.
std::vector<uint8_t> ReadGzipOrPlain(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) Fail("cannot open " + path);
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  // Declared outside the loop because its last value is needed afterwards: 0 means the end of the
  // file, a negative value a read error.
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  // Closed before the error check, so the handle is released even when Fail throws.
  gzclose(file);
  if (got < 0) Fail("cannot read " + path);
  return bytes;
}

// A bounds-checked reader over one table, in the table's byte order.
class TableReader {
 public:
  // Writers round a table's size up, so the last one may claim bytes past the end of the file.
  TableReader(const std::vector<uint8_t>& bytes, size_t offset, size_t size)
      : bytes_(bytes),
        position_(offset),
        end_(size < bytes.size() - std::min(offset, bytes.size()) ? offset + size : bytes.size()) {
    // The initialisers above run before this check, which is why they clamp the offset with
    // std::min: the subtraction from the file size would otherwise wrap around.
    if (offset >= bytes.size()) Fail("a table lies outside the file");
    // The format word is little-endian in every table, whatever order it announces for the rest,
    // so it is read with a fixed order before big_endian_ is set.
    format_ = Word32(false);
    big_endian_ = (format_ & kMostSignificantByteFirst) != 0;
  }
  uint32_t format() const { return format_; }
  uint8_t Byte() {
    Need(1);
    return bytes_[position_++];
  }
  uint16_t Word16() {
    Need(2);
    const uint8_t a = bytes_[position_], b = bytes_[position_ + 1];
    position_ += 2;
    return big_endian_ ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a);
  }
  uint32_t Word32() { return Word32(big_endian_); }

 private:
  // Builds the value byte by byte, independent of the host's own order. The bytes 00 00 01 02 give
  // 0x102 when big-endian and 0x02010000 when little-endian.
  uint32_t Word32(bool big_endian) {
    Need(4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t byte = bytes_[position_ + i];
      value |= big_endian ? byte << (8 * (3 - i)) : byte << (8 * i);
    }
    position_ += 4;
    return value;
  }
  void Need(size_t n) const {
    // position_ never passes end_, so this subtraction cannot wrap, whereas position_ + n could
    // for a huge n.
    if (n > end_ - position_) Fail("a table ends early");
  }
  // A reference, not a copy: the file's bytes must outlive the reader.
  const std::vector<uint8_t>& bytes_;
  size_t position_;
  const size_t end_;
  uint32_t format_ = 0;
  bool big_endian_ = false;
};

// Extents in pixels around the glyph's origin on the baseline. The stored bitmap covers only right
// - left columns and ascent + descent rows, not the full cell.
struct Metric {
  int left = 0, right = 0, width = 0, ascent = 0, descent = 0;
};

struct Font {
  int ascent = 0, descent = 0;
  std::vector<Metric> metrics;
  // Indexed by glyph like metrics; each entry is the byte in bitmap_data where that glyph's first
  // row starts.
  std::vector<uint32_t> bitmap_offsets;
  std::vector<uint8_t> bitmap_data;
  // Kept after parsing because Ink needs its row padding and bit order.
  uint32_t bitmap_format = 0;
  int first_column = 0, last_column = 0, first_row = 0, last_row = 0;
  // One entry per code in the rectangle of rows and columns above, row after row; GlyphOf does the
  // lookup.
  std::vector<uint16_t> glyph_of_code;  // 0xFFFF: no glyph
};

// Walks the table of contents and copies the tables it knows into a Font, skipping other types.
// Tables may come in any order, so nothing here relies on another table having been read, and
// completeness is checked only at the end.
Font ParsePcf(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 8 || bytes[0] != 1 || bytes[1] != 'f' || bytes[2] != 'c' || bytes[3] != 'p') {
    Fail("not a PCF font");
  }
  // The table of contents is little-endian throughout, so it is read directly rather than through
  // a TableReader, which expects a format word first.
  const auto little = [&](size_t at) {
    if (at + 4 > bytes.size()) Fail("the table of contents ends early");
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
  };
  const uint32_t count = little(4);
  Font font;
  bool have_accelerators = false;
  for (uint32_t t = 0; t < count && t < 64; ++t) {
    // Entries are 16 bytes each after the 8-byte header: entry 2 starts at 40, with its size at 48
    // and its offset at 52. The format at entry + 4 is passed over, since the table itself repeats
    // it.
    const size_t entry = 8 + 16 * size_t{t};
    const uint32_t type = little(entry), size = little(entry + 8), offset = little(entry + 12);
    // The BDF accelerators win in either order: they overwrite plain ones read earlier, and plain
    // ones found later are ignored.
    if (type == kBdfAccelerators || (type == kAccelerators && !have_accelerators)) {
      TableReader r(bytes, offset, size);
      for (int i = 0; i < 8; ++i) r.Byte();  // flags
      font.ascent = static_cast<int32_t>(r.Word32());
      font.descent = static_cast<int32_t>(r.Word32());
      have_accelerators = true;
    } else if (type == kMetrics) {
      TableReader r(bytes, offset, size);
      const bool compressed = (r.format() & kCompressedMetrics) != 0;
      // The count is 16 bits wide in the compressed form and 32 bits in the other. One that is too
      // large ends in the reader's failure when the table runs out.
      const uint32_t n = compressed ? r.Word16() : r.Word32();
      for (uint32_t i = 0; i < n; ++i) {
        Metric m;
        if (compressed) {
          // Compressed values are bytes biased by 0x80: 0x85 means 5 and 0x7E means -2.
          m.left = r.Byte() - 0x80, m.right = r.Byte() - 0x80, m.width = r.Byte() - 0x80;
          m.ascent = r.Byte() - 0x80, m.descent = r.Byte() - 0x80;
        } else {
          // The cast to int16_t restores the sign, as a left bearing, for one, can be negative.
          m.left = int16_t(r.Word16()), m.right = int16_t(r.Word16()),
          m.width = int16_t(r.Word16());
          m.ascent = int16_t(r.Word16()), m.descent = int16_t(r.Word16());
          // Unused, but it must be consumed or the next record would start two bytes early.
          r.Word16();  // attributes
        }
        font.metrics.push_back(m);
      }
    } else if (type == kBitmaps) {
      TableReader r(bytes, offset, size);
      font.bitmap_format = r.format();
      const uint32_t n = r.Word32();
      if (n > 1000000) Fail("too many glyphs");
      for (uint32_t i = 0; i < n; ++i) font.bitmap_offsets.push_back(r.Word32());
      uint32_t sizes[4];
      // The data size is stored once for each of the four row paddings. All four are read to reach
      // the data; the low two format bits pick the one that applies, so a value of 2 takes
      // sizes[2], for rows padded to 4 bytes.
      for (uint32_t& s : sizes) s = r.Word32();
      const uint32_t data_size = sizes[font.bitmap_format & 3];
      for (uint32_t i = 0; i < data_size; ++i) font.bitmap_data.push_back(r.Byte());
    } else if (type == kEncodings) {
      TableReader r(bytes, offset, size);
      font.first_column = r.Word16(), font.last_column = r.Word16();
      font.first_row = r.Word16(), font.last_row = r.Word16();
      r.Word16();  // default character
      const int n =
          (font.last_column - font.first_column + 1) * (font.last_row - font.first_row + 1);
      if (n <= 0 || n > 65536) Fail("a broken encoding table");
      for (int i = 0; i < n; ++i) font.glyph_of_code.push_back(r.Word16());
    }
  }
  if (!have_accelerators || font.metrics.empty() || font.bitmap_offsets.empty() ||
      font.glyph_of_code.empty()) {
    Fail("the font lacks a table this tool needs");
  }
  return font;
}

// Splits the code into a row (high byte) and a column (low byte). With rows from 0 and columns 0
// to 255, 0x2551 is row 37, column 81, index 37 * 256 + 81 = 9553. Returns -1 for a code outside
// the rectangle, one marked as having no glyph, or a glyph without metrics.
int GlyphOf(const Font& font, uint32_t code) {
  const int row = code >> 8, column = code & 0xFF;
  if (row < font.first_row || row > font.last_row || column < font.first_column ||
      column > font.last_column) {
    return -1;
  }
  const size_t index = size_t(row - font.first_row) * (font.last_column - font.first_column + 1) +
                       (column - font.first_column);
  const uint16_t glyph = font.glyph_of_code[index];
  return glyph == 0xFFFF || glyph >= font.metrics.size() ? -1 : glyph;
}

// Whether the pixel is set, with x and y counted from the top left of the glyph's own bitmap, not
// of the cell.
bool Ink(const Font& font, int glyph, int x, int y) {
  const Metric& m = font.metrics[glyph];
  const int pad = 1 << (font.bitmap_format & 3);
  // Whole bytes for the pixels, then rounded up to the padding: 9 pixels take 2 bytes, which
  // become 4 when pad is 4.
  const int row_bytes = ((m.right - m.left + 7) / 8 + pad - 1) / pad * pad;
  const size_t at = font.bitmap_offsets[glyph] + size_t(y) * row_bytes + x / 8;
  if (at >= font.bitmap_data.size()) Fail("a glyph lies outside the bitmaps");
  // Pixel 0 is the top bit of its byte in one order and the bottom bit in the other.
  const int bit = (font.bitmap_format & kMostSignificantBitFirst) ? 7 - x % 8 : x % 8;
  return (font.bitmap_data[at] >> bit) & 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pcf_tileset FONT.pcf.gz OUT.png\n");
    return 2;
  }
  try {
    const Font font = ParsePcf(ReadGzipOrPlain(argv[1]));
    // The space sets the width of every cell, so a font without one is refused, while other absent
    // glyphs are merely listed.
    const int space = GlyphOf(font, ' ');
    if (space < 0) Fail("the font has no space");
    const int cell_width = font.metrics[space].width;
    const int cell_height = font.ascent + font.descent;
    const int width = 16 * cell_width, height = 16 * cell_height;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // Starts as opaque magenta everywhere; glyph pixels later change only the colour, so alpha
    // stays 255.
    for (size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = 255, rgba[i + 1] = 0, rgba[i + 2] = 255, rgba[i + 3] = 255;
    }
    std::string missing;
    // Code 0 is skipped, which leaves its cell blank without listing it as missing.
    for (int code = 1; code < 256; ++code) {
      const int glyph = GlyphOf(font, kCodePage437[code]);
      if (glyph < 0) {
        missing += " " + std::to_string(code);
        continue;
      }
      const Metric& m = font.metrics[glyph];
      const int left = (code % 16) * cell_width, top = (code / 16) * cell_height;
      for (int y = 0; y < m.ascent + m.descent; ++y) {
        for (int x = 0; x < m.right - m.left; ++x) {
          // Lines glyphs up on a common baseline: with a font ascent of 11 and a glyph ascent of
          // 9, the glyph's first row lands 2 rows below the top of the cell.
          const int px = left + m.left + x, py = top + font.ascent - m.ascent + y;
          // Ink that overhangs the cell is cut off, as it would otherwise show up in a
          // neighbouring glyph or outside the image.
          if (px < left || px >= left + cell_width || py < top || py >= top + cell_height) continue;
          if (!Ink(font, glyph, x, y)) continue;
          uint8_t* pixel = &rgba[(size_t(py) * width + px) * 4];
          pixel[0] = pixel[1] = pixel[2] = 255;
        }
      }
    }
    if (!missing.empty())
      std::fprintf(stderr, "pcf_tileset: left blank, not in the font:%s\n", missing.c_str());
    const std::vector<uint8_t> png = glyphreel::EncodePng(rgba.data(), width, height);
    std::FILE* out = std::fopen(argv[2], "wb");
    // The result of fclose counts too, because buffered bytes may reach the disk only then and a
    // full disk would show up there.
    if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
        std::fclose(out) != 0) {
      Fail(std::string("cannot write ") + argv[2]);
    }
    std::printf("%s: %dx%d glyphs, %dx%d pixels\n", argv[2], cell_width, cell_height, width,
                height);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pcf_tileset: %s\n", error.what());
    return 1;
  }
}
