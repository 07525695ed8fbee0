/*
 * Builds a whole PNG in memory from ready-packed scanlines and writes it out in one go. WritePng
 * checks the row sizes, puts a filter byte before each row, compresses the result into a single
 * IDAT and frames every part with PutChunk. The order of the chunks is fixed by the format: the
 * palette comes before its transparency, and both before the pixel data.
 */
#include "png_writer.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace minihost_test {
namespace {

// PNG numbers are big-endian, so the highest byte goes first.
void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutWord(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so those two are joined first.
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutWord(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

void WritePng(const std::string& path, const PngPicture& image) {
  // Samples per pixel, indexed by colour type, which must be 0 to 6; PNG has no types 1 and 5.
  static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  // Rounds up to whole bytes: five 2-bit pixels are 10 bits, so 2 bytes.
  const size_t row_bytes =
      (static_cast<size_t>(image.width) * kChannels[image.color_type] * image.bit_depth + 7) / 8;
  if (image.rows.size() != row_bytes * image.height) throw std::logic_error("WritePng: row sizes");

  std::vector<uint8_t> filtered;
  for (int y = 0; y < image.height; ++y) {
    filtered.push_back(0);  // filter type None
    filtered.insert(filtered.end(), image.rows.begin() + y * row_bytes,
                    image.rows.begin() + (y + 1) * row_bytes);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()));
  // compress has replaced the upper bound with the real size.
  packed.resize(packed_size);

  std::vector<uint8_t> header;
  PutWord(header, static_cast<uint32_t>(image.width));
  PutWord(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {static_cast<uint8_t>(image.bit_depth),
                               static_cast<uint8_t>(image.color_type), 0, 0, 0});

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  if (!image.palette.empty()) PutChunk(file, "PLTE", image.palette);
  if (!image.trns.empty()) PutChunk(file, "tRNS", image.trns);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace minihost_test
