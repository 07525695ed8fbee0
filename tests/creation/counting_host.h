#pragma once
// A creation host of plain memory that counts every clip and frame it hands out and has not got
// back, and whose host filters pass, fail or misbehave on request.
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/creation/creation.h"

namespace glyphreel::creationtest {

// What a filter step of the host does.
enum class Step { kPass, kFail, kMissing, kNoClip, kRgb24 };

struct SheetShape {
  int width = 32;
  int height = 32;
  int pixel_type = kPixelTypeRgb32;
  uint8_t alpha = 255;  // of every pixel
  bool gives_frame = true;
};

class CountingHost : public CreationHost {
 public:
  TilesetSheet TilesetPicture(TilesetArgument tileset, int key_colour) override;

  // A clip as the script would pass it.
  HostClipPtr MakeClip(const SheetShape& shape);

  int clips_held() const { return clips_held_; }
  int frames_held() const { return frames_held_; }
  const std::vector<std::string>& calls() const { return calls_; }

  SheetShape image;  // what the image loader makes
  Step load = Step::kPass;
  Step convert = Step::kPass;
  Step key = Step::kPass;
  int raising_frame = 0;  // which request for a frame 0, counted from 1, raises a host error

  class Clip;

 private:
  HostClipPtr Apply(Step step, const char* filter, SheetShape made);
  HostPicture PictureOf(HostClipPtr clip);
  HostPicture Rgb32Picture(TilesetArgument tileset);
  HostPicture KeyedOut(const HostPicture& picture);

  int clips_held_ = 0;
  int frames_held_ = 0;
  int frames_asked_ = 0;
  std::vector<std::string> calls_;
};

}  // namespace glyphreel::creationtest
