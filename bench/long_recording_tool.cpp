// Writes a synthetic recording for measurements by hand (see tests/windows/hour-recording.sh):
//   glyphreel_long_recording OUT.cmv FRAMES
// 360000 frames are an hour at 100 fps.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "long_recording.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) < 0) {
    std::fprintf(stderr, "usage: glyphreel_long_recording OUT.cmv FRAMES\n");
    return 2;
  }
  try {
    glyphreel::bench::WriteLongRecording(argv[1], std::atoi(argv[2]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "glyphreel_long_recording: %s\n", error.what());
    return 1;
  }
  return 0;
}
