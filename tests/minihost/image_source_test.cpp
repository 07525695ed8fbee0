// ImageSource on every PNG colour type and on a padded 24-bit BMP: the picture upright in the
// bottom-up frame, the file's alpha kept, 255 where the file has none; and the reader's errors.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "minihost/script_environment.h"
#include "png_writer.h"

namespace {

using minihost::ScriptEnvironment;
using minihost_test::PngPicture;
using Rgba = std::array<uint8_t, 4>;

// Five 3-byte pixels make a 15-byte BMP row, padded to 16. At 2 bits a pixel the same row takes 10
// bits, so the palette case has a partly filled second byte.
constexpr int kWidth = 5;  // odd, so 24-bit BMP rows need padding
constexpr int kHeight = 3;
// Indexed by (x + 5 * y) % 8, so the fifteen pixels use all eight values, both extremes and their
// neighbours included.
constexpr uint8_t kAlphas[] = {0, 1, 64, 127, 128, 200, 254, 255};

// The test picture: every pixel different, so a flipped or shifted picture shows.
Rgba Colour(int x, int y) {
  // Red depends on x alone and green on y alone, so a mirrored axis shows in its own channel.
  // Nothing wraps in a byte: red ends at 180, green at 150, and blue runs from 200 down to 140.
  return {static_cast<uint8_t>(20 + 40 * x), static_cast<uint8_t>(30 + 60 * y),
          static_cast<uint8_t>(200 - 10 * (x + y)), kAlphas[(x + kWidth * y) % 8]};
}
// The last pixel, (4, 2), gives 10 + 15 * 14 = 220; a larger picture would soon overflow the byte
// and repeat grays.
uint8_t Gray(int x, int y) { return static_cast<uint8_t>(10 + 15 * (x + kWidth * y)); }

// Joins the pixels' bytes left to right, top row first, with no padding between rows. The stb
// writers and PngPicture::rows both take this layout for samples of whole bytes.
std::vector<uint8_t> Samples(const std::function<std::vector<uint8_t>(int, int)>& pixel) {
  std::vector<uint8_t> out;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (uint8_t b : pixel(x, y)) out.push_back(b);
    }
  }
  return out;
}

// A 16-bit sample whose high byte is the 8-bit value (what an 8-bit reader keeps).
std::vector<uint8_t> Wide(const std::vector<uint8_t>& eight) {
  std::vector<uint8_t> out;
  // PNG stores the high byte first. The low byte differs from it for every v, since the XOR is
  // with a nonzero constant: 0x14 becomes 0x14, 0xD7, so a reader keeping the wrong half fails.
  for (uint8_t v : eight) out.insert(out.end(), {v, static_cast<uint8_t>(0xC3 ^ v)});
  return out;
}

// Four R,G,B triples; the 2-bit case stores only the first three, which is why Index2 must stay
// below 3 while Index8 may reach 3.
const uint8_t kPalette[] = {255, 0, 255, 0, 0, 0, 200, 150, 100, 10, 20, 30};
int Index2(int x, int y) { return (x + y) % 3; }
int Index8(int x, int y) { return (x + 2 * y) % 4; }
Rgba PaletteColour(int i, uint8_t alpha) {
  return {kPalette[3 * i], kPalette[3 * i + 1], kPalette[3 * i + 2], alpha};
}

// One file to read back: write creates it at the given path, and expected gives the R,G,B,A wanted
// at (x, y), with y counted from the top of the picture.
struct ImageCase {
  const char* name;
  std::function<void(const std::string&)> write;
  std::function<Rgba(int, int)> expected;
};

// Builds the table that the tests walk. The order matters to
// DefaultsToAnRgb24StillAt24FramesASecond, which takes element 2 as the RGB picture.
std::vector<ImageCase> Cases() {
  auto rgb = [](int x, int y) {
    Rgba c = Colour(x, y);
    return std::vector<uint8_t>{c[0], c[1], c[2]};
  };
  auto rgba = [](int x, int y) {
    Rgba c = Colour(x, y);
    return std::vector<uint8_t>{c[0], c[1], c[2], c[3]};
  };
  auto gray = [](int x, int y) { return std::vector<uint8_t>{Gray(x, y)}; };
  auto gray_alpha = [](int x, int y) { return std::vector<uint8_t>{Gray(x, y), Colour(x, y)[3]}; };
  auto opaque = [](int x, int y) {
    Rgba c = Colour(x, y);
    c[3] = 255;
    return c;
  };
  auto gray_opaque = [](int x, int y) { return Rgba{Gray(x, y), Gray(x, y), Gray(x, y), 255}; };
  // The returned writer holds its own copy of the picture, because the PngPicture locals below are
  // gone by the time a test calls it.
  auto png = [](PngPicture image) {
    return [image](const std::string& path) { minihost_test::WritePng(path, image); };
  };
  auto stb_png = [](int comp, std::function<std::vector<uint8_t>(int, int)> pixel) {
    return [comp, pixel](const std::string& path) {
      std::vector<uint8_t> data = Samples(pixel);
      stbi_write_png(path.c_str(), kWidth, kHeight, comp, data.data(), kWidth * comp);
    };
  };

  PngPicture palette2{kWidth, kHeight, 2, 3, {}, {kPalette, kPalette + 9}, {}};
  for (int y = 0; y < kHeight; ++y) {
    uint8_t bytes[2] = {0, 0};
    // The leftmost pixel goes into the highest two bits. Row 0 has indices 0, 1, 2, 0, 1, which
    // pack to 0x18 and 0x40; the low six bits of the second byte stay zero.
    for (int x = 0; x < kWidth; ++x) bytes[x / 4] |= Index2(x, y) << (6 - 2 * (x % 4));
    for (uint8_t b : bytes) palette2.rows.push_back(b);
  }
  // Only the first two of the four entries have a stored alpha, 0 and 128. PNG makes the remaining
  // entries opaque, hence the 255 for indices 2 and 3 in the expected colours.
  PngPicture palette_trns{kWidth, kHeight, 8, 3, {}, {kPalette, kPalette + 12}, {0, 128}};
  palette_trns.rows = Samples(
      [](int x, int y) { return std::vector<uint8_t>{static_cast<uint8_t>(Index8(x, y))}; });
  PngPicture rgba16{kWidth, kHeight, 16, 6, Wide(Samples(rgba)), {}, {}};
  PngPicture gray16{kWidth, kHeight, 16, 0, Wide(Samples(gray)), {}, {}};

  return {
      {"gray", stb_png(1, gray), gray_opaque},
      {"gray_alpha", stb_png(2, gray_alpha),
       [](int x, int y) {
         return Rgba{Gray(x, y), Gray(x, y), Gray(x, y), Colour(x, y)[3]};
       }},
      {"rgb", stb_png(3, rgb), opaque},
      {"rgba", stb_png(4, rgba), Colour},
      {"palette_2bit", png(palette2),
       [](int x, int y) { return PaletteColour(Index2(x, y), 255); }},
      {"palette_trns", png(palette_trns),
       [](int x, int y) {
         const int i = Index8(x, y);
         return PaletteColour(i, i == 0 ? 0 : i == 1 ? 128 : 255);
       }},
      {"rgba_16bit", png(rgba16), Colour},
      {"gray_16bit", png(gray16), gray_opaque},
      {"bmp_24bit_padded",
       [rgb](const std::string& path) {
         // The rows are handed over unpadded and top first; stb's BMP writer adds the padding
         // itself.
         std::vector<uint8_t> data = Samples(rgb);
         stbi_write_bmp(path.c_str(), kWidth, kHeight, 3, data.data());
       },
       opaque},
  };
}

class ImageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(GLYPHREEL_TEST_OUTPUT) / "minihost";
    std::filesystem::create_directories(dir_);
  }
  std::string PathOf(const std::string& name) { return (dir_ / name).string(); }

  // Copies the message into a string before the exception goes away. A call that succeeds gives
  // "(no error)", so a missing error shows as a plain text mismatch.
  std::string ErrorOf(const std::vector<ScriptEnvironment::Argument>& args) {
    try {
      env_.Call("ImageSource", args);
    } catch (const AvisynthError& e) {
      return e.msg;
    }
    return "(no error)";
  }

  ScriptEnvironment env_;
  std::filesystem::path dir_;
};

TEST_F(ImageSourceTest, ReadsEveryColourTypeUprightWithItsAlpha) {
  for (const ImageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The BMP case is the only one whose name begins with 'b'.
    const std::string path = PathOf(std::string(c.name) + (c.name[0] == 'b' ? ".bmp" : ".png"));
    c.write(path);
    // With start left at its default of 0, end 0 asks for a single frame. RGB32 is needed here
    // because RGB24 has no alpha to compare.
    PClip clip = env_.Call("ImageSource", {path, {"end", 0}, {"pixel_type", "RGB32"}}).AsClip();
    const VideoInfo& vi = clip->GetVideoInfo();
    ASSERT_EQ(vi.pixel_type, VideoInfo::CS_BGR32);
    ASSERT_EQ(vi.width, kWidth);
    ASSERT_EQ(vi.height, kHeight);
    PVideoFrame f = clip->GetFrame(0, &env_);
    for (int y = 0; y < kHeight; ++y) {
      // Picture row 0 is the last row in memory: with three rows, y = 0 reads row 2. Stepping by
      // the pitch allows for padding after each row.
      const uint8_t* row = f->GetReadPtr() + (kHeight - 1 - y) * f->GetPitch();
      for (int x = 0; x < kWidth; ++x) {
        const Rgba want = c.expected(x, y);
        // The frame's bytes are B, G, R, A, so they are put back into R, G, B, A order before
        // comparing.
        const Rgba got = {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
        ASSERT_EQ(got, want) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(ImageSourceTest, DefaultsToAnRgb24StillAt24FramesASecond) {
  const std::string path = PathOf("default.png");
  Cases()[2].write(path);  // the RGB picture
  PClip clip = env_.Call("ImageSource", {path}).AsClip();
  const VideoInfo& vi = clip->GetVideoInfo();
  EXPECT_EQ(vi.pixel_type, VideoInfo::CS_BGR24);
  EXPECT_EQ(vi.num_frames, 1001);  // end 1000, start 0
  EXPECT_EQ(vi.fps_numerator, 24u);
  EXPECT_EQ(vi.fps_denominator, 1u);
  EXPECT_FALSE(vi.HasAudio());
  PVideoFrame f = clip->GetFrame(500, &env_);
  const uint8_t* top = f->GetReadPtr() + (kHeight - 1) * f->GetPitch();
  const Rgba c = Colour(4, 0);
  // Pixel 4 starts at byte 12, at three bytes a pixel. Colour(4, 0) is 180, 30, 160; the 255 on
  // both sides only fills the array, as RGB24 carries no alpha.
  EXPECT_EQ((Rgba{top[12 + 2], top[12 + 1], top[12], 255}), (Rgba{c[0], c[1], c[2], 255}));

  // Both ends count, so 2 to 4 is three frames. The rate 29.97 must become exactly 2997/100, not
  // the NTSC fraction 30000/1001.
  PClip rated = env_.Call("ImageSource", {path, {"start", 2}, {"end", 4}, {"fps", 29.97}}).AsClip();
  EXPECT_EQ(rated->GetVideoInfo().num_frames, 3);
  EXPECT_EQ(rated->GetVideoInfo().fps_numerator, 2997u);
  EXPECT_EQ(rated->GetVideoInfo().fps_denominator, 100u);
}

TEST_F(ImageSourceTest, ErrorsReadLikeTheHostsReader) {
  const std::string missing = PathOf("missing.png");
  EXPECT_EQ(ErrorOf({missing}), "ImageReader: error 'Could not open file' reading file \"" +
                                    missing + "\" (decoded with stb_image)");
  ASSERT_EQ(env_.SetWorkingDir(dir_.string().c_str()), 0);
  // The relative name is resolved against the working directory set above, and the message shows
  // the full path, so both spellings give the same text.
  EXPECT_EQ(ErrorOf({"missing.png"}), ErrorOf({missing}));
  EXPECT_EQ(ErrorOf({""}), "ImageReader: error 'Invalid extension' reading file \"" +
                               env_.WorkingDir() + "/./\" (decoded with stb_image)");

  const std::string broken = PathOf("broken.png");
  // A valid PNG signature followed by junk, so the file opens but cannot be decoded. The temporary
  // stream closes at the end of the statement, before the reader opens the file.
  std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n not really";
  // Finding the text at position 0 makes this a prefix test; the decoder's own reason after it is
  // left open.
  EXPECT_EQ(ErrorOf({broken}).rfind("ImageReader: error '", 0), 0u);
  EXPECT_NE(ErrorOf({broken}).find("reading file \"" + broken + "\""), std::string::npos);

  EXPECT_NE(ErrorOf({"%06d.png"}).find("numbered image sequences are not supported"),
            std::string::npos);
  // The file does not exist, yet the complaint is about the argument: pixel types and the frame
  // range are checked before a failed open is reported.
  EXPECT_NE(ErrorOf({missing, {"pixel_type", "y8"}}).find("not supported"), std::string::npos);
  EXPECT_NE(ErrorOf({missing, {"pixel_type", "bogus"}}).find("invalid pixel_type \"bogus\""),
            std::string::npos);
  EXPECT_NE(ErrorOf({missing, {"start", 5}, {"end", 4}}).find("end (4)"), std::string::npos);
}

}  // namespace
