// New frames: the host's pitches, counts and writability, recycling, sharing across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "minihost/script_environment.h"
#include "support/test_clips.h"

namespace {

using glyphreel::testclips::PictureInfo;
using minihost::ScriptEnvironment;

// Counts the frames that view the buffer, whereas f->refcount counts the holders of one frame. A
// frame is writable only while both are 1.
long BufferCount(const PVideoFrame& f) { return f->vfb->refcount; }

TEST(NewVideoFrame, PitchesCountsAndAlignmentAreTheHosts) {
  struct Case {
    int width;
    int pixel_type;
    int align;
    int row_size;
    int pitch;
  };
  // The pitch is the row size rounded up to a multiple of 64, or of the alignment if that is
  // larger: 40 YUY2 pixels are 80 bytes and give 128, while 20 bytes at align 128 also give 128.
  // An alignment of -16 makes no difference to the rounding: 68 bytes give 128.
  const Case cases[] = {
      {5, VideoInfo::CS_BGR32, 16, 20, 64},     {16, VideoInfo::CS_BGR32, 16, 64, 64},
      {128, VideoInfo::CS_BGR32, 16, 512, 512}, {5, VideoInfo::CS_BGR24, 16, 15, 64},
      {40, VideoInfo::CS_YUY2, 16, 80, 128},    {5, VideoInfo::CS_BGR32, 128, 20, 128},
      {17, VideoInfo::CS_BGR32, -16, 68, 128},
  };
  ScriptEnvironment env;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " wide, type " << c.pixel_type << ", align " << c.align);
    PVideoFrame f = env.NewVideoFrame(PictureInfo(c.width, 3, c.pixel_type), c.align);
    EXPECT_EQ(f->GetRowSize(), c.row_size);
    EXPECT_EQ(f->GetPitch(), c.pitch);
    EXPECT_EQ(f->GetHeight(), 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->GetReadPtr()) % 64, 0u);
    EXPECT_EQ(f->refcount, 1);
    EXPECT_EQ(BufferCount(f), 1);
    EXPECT_TRUE(f->IsWritable());
    EXPECT_EQ(f->GetWritePtr(), f->GetReadPtr());
  }
}

TEST(NewVideoFrame, ExtraPitchWidensEveryRow) {
  ScriptEnvironment env;
  env.SetExtraPitch(12);
  PVideoFrame f = env.NewVideoFrame(PictureInfo(5, 2, VideoInfo::CS_BGR32));
  EXPECT_EQ(f->GetRowSize(), 20);
  // The extra is added after rounding: 20 bytes round up to 64, and 64 + 12 is 76. The row size
  // stays that of the picture.
  EXPECT_EQ(f->GetPitch(), 76);
}

TEST(NewVideoFrame, FillMarksEveryByteOfANewFrame) {
  ScriptEnvironment env;
  env.SetFrameFill(0xA5);
  PVideoFrame f = env.NewVideoFrame(PictureInfo(3, 2, VideoInfo::CS_BGR32));
  // Goes over whole pitches, so the 52 bytes of padding after each 12-byte row must carry the mark
  // as well. The fill has to be set before the frame is made.
  for (int i = 0; i < f->GetPitch() * f->GetHeight(); ++i) ASSERT_EQ(f->GetReadPtr()[i], 0xA5);
}

TEST(NewVideoFrame, PlanarFramesKeepTheirPlanesInsideTheBuffer) {
  ScriptEnvironment env;
  PVideoFrame f = env.NewVideoFrame(PictureInfo(10, 4, VideoInfo::CS_YV12));
  EXPECT_EQ(f->row_sizeUV, 5);
  EXPECT_EQ(f->heightUV, 2);
  EXPECT_EQ(f->offsetU % 64, 0);
  EXPECT_EQ(f->offsetV % 64, 0);
  EXPECT_GT(f->offsetU, f->offsetV);  // YV12 keeps V first
  EXPECT_GE(f->offsetV, f->pitch * f->height);
  // U is the later plane, so its end is the furthest byte used and must not pass the end of the
  // buffer.
  EXPECT_LE(f->offsetU + f->pitchUV * f->heightUV, f->vfb->data_size);
}

TEST(NewVideoFrame, RefusesWhatItCannotMake) {
  ScriptEnvironment env;
  // In turn: no pixel type, no width, an odd width where YUY2 pairs pixels, an odd height where
  // YV12 halves the rows, and a picture of 2^20 * 4 * 2^12 = 2^34 bytes, more than a 32-bit int
  // can count.
  EXPECT_THROW(env.NewVideoFrame(PictureInfo(4, 4, 0)), AvisynthError);
  EXPECT_THROW(env.NewVideoFrame(PictureInfo(0, 4, VideoInfo::CS_BGR32)), AvisynthError);
  EXPECT_THROW(env.NewVideoFrame(PictureInfo(3, 4, VideoInfo::CS_YUY2)), AvisynthError);
  EXPECT_THROW(env.NewVideoFrame(PictureInfo(4, 3, VideoInfo::CS_YV12)), AvisynthError);
  EXPECT_THROW(env.NewVideoFrame(PictureInfo(1 << 20, 1 << 12, VideoInfo::CS_BGR32)),
               AvisynthError);
}

TEST(FrameRecycling, MemoryStaysFlatOverManyFrames) {
  ScriptEnvironment env;
  const VideoInfo vi = PictureInfo(64, 32, VideoInfo::CS_BGR32);
  std::vector<PVideoFrame> held(3);
  for (int i = 0; i < 300000; ++i) {
    // The new frame is made before the assignment lets the old one go, so four exist for a moment.
    // That is why the limits below are 4 and not 3.
    held[i % 3] = env.NewVideoFrame(vi);  // three alive at a time, the oldest dropped
    PVideoFrame copy = held[i % 3];       // a second holder makes the count 2 for a while
    ASSERT_FALSE(copy->IsWritable());
  }
  EXPECT_LE(env.FrameBufferCount(), 4u);
  EXPECT_LE(env.FrameObjectCount(), 4u);
}

TEST(FrameRecycling, AFrameStillHeldIsNotHandedOut) {
  ScriptEnvironment env;
  const VideoInfo vi = PictureInfo(8, 8, VideoInfo::CS_BGR32);
  PVideoFrame kept = env.NewVideoFrame(vi);
  PVideoFrame again = kept;
  // From here `again` is the first frame's only holder. The new frame is made while both still
  // hold the old one, so neither its object nor its buffer may be reused.
  kept = env.NewVideoFrame(vi);
  EXPECT_NE(kept->vfb, again->vfb);
  EXPECT_NE(kept.get(), again.get());
  EXPECT_TRUE(kept->IsWritable());
  EXPECT_TRUE(again->IsWritable());  // its other holder let go
}

TEST(FrameRecycling, ThreadsNeverShareAFrameTheyEachHold) {
  ScriptEnvironment env;
  const VideoInfo vi = PictureInfo(32, 8, VideoInfo::CS_BGR32);
  std::atomic<int> clashes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        PVideoFrame f = env.NewVideoFrame(vi);
        uint8_t* p = f->GetWritePtr();
        const int size = f->GetPitch() * f->GetHeight();
        std::memset(p, t, size);
        // Gives the other threads a chance to write between this thread's fill and its check. A
        // byte other than t then means that two threads were handed the same memory.
        std::this_thread::yield();
        for (int k = 0; k < size; ++k) {
          if (p[k] != t) {
            ++clashes;
            break;
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(clashes.load(), 0);
  // Each thread drops its frame at the end of a pass, before asking for the next, so at most eight
  // are alive and eight buffers are enough.
  EXPECT_LE(env.FrameBufferCount(), 8u);
}

TEST(MakeWritable, CopiesASharedFrameAndLeavesAWritableOne) {
  ScriptEnvironment env;
  PVideoFrame f = env.NewVideoFrame(PictureInfo(3, 2, VideoInfo::CS_BGR32));
  std::memset(f->GetWritePtr(), 7, f->GetPitch() * 2);
  // The result tells whether a copy was made: false for a sole holder, true once `shared` holds
  // the frame too. After the copy, f points to the new frame and `shared` keeps the old one.
  EXPECT_FALSE(env.MakeWritable(&f));
  PVideoFrame shared = f;
  EXPECT_TRUE(env.MakeWritable(&f));
  EXPECT_NE(f->vfb, shared->vfb);
  EXPECT_TRUE(f->IsWritable());
  EXPECT_EQ(std::memcmp(f->GetReadPtr(), shared->GetReadPtr(), 12), 0);
  // Second row. Only its 12 picture bytes are compared, since the padding is not part of the
  // picture; 64 is the pitch of the shared frame's 12-byte rows.
  EXPECT_EQ(std::memcmp(f->GetReadPtr() + f->GetPitch(), shared->GetReadPtr() + 64, 12), 0);
}

TEST(Subframe, ViewsTheSameBufferAndRefusesToReachOutside) {
  ScriptEnvironment env;
  PVideoFrame f = env.NewVideoFrame(PictureInfo(4, 4, VideoInfo::CS_BGR32));
  // Starts two rows down and views 2 rows of 8 bytes, the first two pixels of each. No pixels are
  // copied: the view is a second frame on the buffer, so f cannot be written until the view is
  // gone.
  PVideoFrame half = env.Subframe(f, f->GetPitch() * 2, f->GetPitch(), 8, 2);
  EXPECT_EQ(half->vfb, f->vfb);
  EXPECT_EQ(half->GetReadPtr(), f->GetReadPtr() + f->GetPitch() * 2);
  EXPECT_EQ(BufferCount(f), 2);
  EXPECT_FALSE(f->IsWritable());
  // Two rows starting at row 3 would end after row 4, one past the last of this 4-row frame. The
  // next call starts 4 bytes before the frame.
  EXPECT_THROW(env.Subframe(f, f->GetPitch() * 3, f->GetPitch(), 16, 2), AvisynthError);
  EXPECT_THROW(env.Subframe(f, -4, f->GetPitch(), 16, 1), AvisynthError);
  half = PVideoFrame();
  EXPECT_EQ(BufferCount(f), 1);
  EXPECT_TRUE(f->IsWritable());
}

TEST(BitBlt, CopiesRowsBetweenPitches) {
  ScriptEnvironment env;
  const uint8_t src[] = {1, 2, 3, 0, 4, 5, 6, 0};
  uint8_t dst[10] = {};
  // Copies 2 rows of 3 bytes. The second is read at offset 4 and written at offset 5, each side
  // stepping by its own pitch, and the two bytes after each row in dst keep their zeros.
  env.BitBlt(dst, 5, src, 4, 3, 2);
  const uint8_t expected[] = {1, 2, 3, 0, 0, 4, 5, 6, 0, 0};
  EXPECT_EQ(std::memcmp(dst, expected, sizeof dst), 0);
}

}  // namespace
