/*
 * Checks how the command's words become options, output targets and numbers, without running a
 * render. Tables of inputs pair each text with its expected result or a mark for refusal, and a
 * loop feeds them to the parser under a trace naming the row. A refusal is expected as a
 * UsageError, while a request for help is an empty result and no error. The tests share no state,
 * so they can run in any order.
 */
#include "command/arguments.h"

#include <gtest/gtest.h>

#include "errors/command_errors.h"
#include "output/output_target.h"

namespace glyphreel::cli {
namespace {

struct PatternCase {
  const char* pattern;
  // Read only where a name is expected; the refused rows carry 0 as a filler.
  int64_t number;
  const char* name;  // nullptr: refused
};

// A width is a minimum: %03d keeps all five digits of 12345, and %3d pads 7 with two spaces. A
// doubled percent sign is consumed first as one literal sign, so in "%%d%d.png" only the second d
// is a number and 5 gives "%d5.png".
const PatternCase kPatterns[] = {
    {"frames/%05d.png", 42, "frames/00042.png"},
    {"%d.png", 7, "7.png"},
    {"%0d.png", 7, "7.png"},
    {"f%3d.png", 7, "f  7.png"},
    {"f%03d.png", 12345, "f12345.png"},
    {"100%%/%04d.png", 3, "100%/0003.png"},
    {"%%d%d.png", 5, "%d5.png"},
    {"a.png", 0, nullptr},            // no number
    {"%d%d.png", 0, nullptr},         // two numbers
    {"%s.png", 0, nullptr},           // a string conversion
    {"%x.png", 0, nullptr},           // another number form
    {"%-5d.png", 0, nullptr},         // flags other than 0
    {"%+d.png", 0, nullptr},          //
    {"%5.2d.png", 0, nullptr},        // precision
    {"%ld.png", 0, nullptr},          // length modifiers
    {"%n.png", 0, nullptr},           // the classic format-string attack
    {"%05d%.png", 0, nullptr},        // a lone percent sign
    {"frame%.png", 0, nullptr},       //
    {"%d.png%", 0, nullptr},          // a percent sign at the very end
    {"%999999999d.png", 0, nullptr},  // absurd widths
    {"%33d.png", 0, nullptr},
};

TEST(FramePattern, AcceptsOnlyOneNumberAndExpandsItOurselves) {
  for (const PatternCase& c : kPatterns) {
    SCOPED_TRACE(c.pattern);
    if (c.name == nullptr) {
      // The constructor itself has to throw, so a bad pattern is refused before any frame number
      // is put into it.
      EXPECT_THROW(FramePattern{c.pattern}, UsageError);
    } else {
      EXPECT_EQ(FramePattern(c.pattern).FileName(c.number), c.name);
    }
  }
}

struct TargetCase {
  const char* text;
  bool accepted;
  // Compared only for accepted names, and the container only when the kind is kVideo; the kMp4 in
  // the stdout and PNG rows is not checked.
  OutputKind kind;
  VideoContainer container;
};

// The ending decides whatever its case, and only the last one counts. A .png name needs a number
// in it: "f/%04d.png" is a sequence, "single.png" is refused.
const TargetCase kTargets[] = {
    {"-", true, OutputKind::kRawStdout, VideoContainer::kMp4},
    {"out.mp4", true, OutputKind::kVideo, VideoContainer::kMp4},
    {"OUT.MKV", true, OutputKind::kVideo, VideoContainer::kMkv},
    {"a/b.webm", true, OutputKind::kVideo, VideoContainer::kWebm},
    {"x.Gif", true, OutputKind::kVideo, VideoContainer::kGif},
    {"f/%04d.png", true, OutputKind::kPngSequence, VideoContainer::kMp4},
    {"f/%04d.PNG", true, OutputKind::kPngSequence, VideoContainer::kMp4},
    {"%05d.png.mp4", true, OutputKind::kVideo, VideoContainer::kMp4},  // a file name, no pattern
    {"single.png", false, {}, {}},
    {"out.avi", false, {}, {}},
    {"out", false, {}, {}},
    {"--", false, {}, {}},
};

TEST(OutputTarget, IsDecidedByTheNameAlone) {
  for (const TargetCase& c : kTargets) {
    SCOPED_TRACE(c.text);
    if (!c.accepted) {
      EXPECT_THROW(ParseOutputTarget(c.text), UsageError);
      continue;
    }
    const OutputTarget target = ParseOutputTarget(c.text);
    EXPECT_EQ(target.kind, c.kind);
    if (c.kind == OutputKind::kVideo) {
      EXPECT_EQ(target.container, c.container);
    }
  }
}

TEST(RenderArguments, ReadsEveryOption) {
  // Values come both as the next word and after an equals sign (--tileset=t.png). The lone "-"
  // after -o has to be taken as its value, not as an option.
  const auto options =
      ParseRenderArguments({"m.cmv",     "--dfdir",  "df",         "--tileset=t.png",
                            "--colors",  "c.txt",    "--frames",   "3-9",
                            "--skip",    "2",        "--crop",     "1,2,3,4",
                            "--scale",   "3",        "-o",         "-",
                            "--threads", "5",        "-q",         "--plugin",
                            "p.so",      "--ffmpeg", "/opt/ffmpeg"});
  // An assertion that ends the test, because the lines below dereference the result and an empty
  // one has nothing to read.
  ASSERT_TRUE(options);
  EXPECT_EQ(options->movie, "m.cmv");
  EXPECT_EQ(*options->dfdir, "df");
  EXPECT_EQ(*options->tileset, "t.png");
  EXPECT_EQ(*options->colors, "c.txt");
  EXPECT_EQ(options->frames->first, 3);
  EXPECT_EQ(*options->frames->last, 9);
  EXPECT_EQ(options->skip, 2);
  EXPECT_EQ(options->crop->x, 1);
  EXPECT_EQ(options->crop->y, 2);
  EXPECT_EQ(options->crop->width, 3);
  EXPECT_EQ(options->crop->height, 4);
  EXPECT_EQ(options->scale, 3);
  EXPECT_EQ(*options->output, "-");
  EXPECT_EQ(options->threads, 5);
  EXPECT_TRUE(options->quiet);
  EXPECT_EQ(*options->plugin, "p.so");
  EXPECT_EQ(options->ffmpeg, "/opt/ffmpeg");
}

// Several movies make a batch, whose output pattern names each by {name}.
TEST(RenderArguments, ReadsABatch) {
  const auto options =
      ParseRenderArguments({"a.cmv", "movies", "--skip-existing", "-o", "out/{name}.mp4"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->movies, (std::vector<std::string>{"a.cmv", "movies"}));
  // With several movies, `movie` still holds the first of them.
  EXPECT_EQ(options->movie, "a.cmv");
  EXPECT_TRUE(options->skip_existing);
  EXPECT_FALSE(ParseRenderArguments({"a.cmv", "-o", "a.mp4"})->skip_existing);
}

TEST(RenderArguments, HelpAndTheEndOfOptions) {
  // Help wins over what would otherwise be refused: "m.cmv" alone has nowhere to write and throws
  // in the test of malformed lines, yet with --help it gives an empty result.
  EXPECT_FALSE(ParseRenderArguments({"m.cmv", "--help"}));
  EXPECT_FALSE(ParseInfoArguments({"-h"}));
  EXPECT_FALSE(ParseUnwrapArguments({"--help", "a", "b"}));
  // After "--" a word with a leading dash is a movie's name. No -o is needed here, since
  // --framemd5 stands in for an output.
  const auto options = ParseRenderArguments({"--framemd5", "--", "-odd.cmv"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->movie, "-odd.cmv");
}

TEST(RenderArguments, RefusesMalformedCommandLines) {
  // Many rows add a single fault to "m.cmv -o -" or "m.cmv --framemd5", so that the refusal can be
  // put down to that fault. Keep this when adding a row: a second mistake would hide whether the
  // first is still caught.
  const std::vector<std::vector<std::string>> kBad = {
      {},
      {"m.cmv"},                          // nowhere to write
      {"a.cmv", "b.cmv", "-o", "-"},      // two movies
      {"a.cmv", "b.cmv", "-o", "x.mp4"},  // two movies into one file
      {"a.cmv", "-y", "--skip-existing", "-o", "{name}.mp4"},
      {"m.cmv", "-o"},                          // a value missing
      {"m.cmv", "-o", "-", "--bogus"},          // unknown option
      {"m.cmv", "--framemd5", "-o", "-"},       // digests and a file
      {"m.cmv", "--framemd5", "--scale", "2"},  // digests of changed frames
      {"m.cmv", "--framemd5", "--crop", "0,0,1,1"},
      {"m.cmv", "--framemd5=yes"},  // a flag with a value
      {"m.cmv", "-o", "-", "--scale", "0"},
      {"m.cmv", "-o", "-", "--scale", "17"},
      {"m.cmv", "-o", "-", "--scale", "2x"},
      {"m.cmv", "-o", "-", "--threads", "0"},
      {"m.cmv", "-o", "-", "--skip", "-1"},
      {"m.cmv", "-o", "-", "--frames", "9-3"},
      {"m.cmv", "-o", "-", "--frames", "a-b"},
      {"m.cmv", "-o", "-", "--frames", "-5"},
      {"m.cmv", "-o", "-", "--frames", "99999999999"},
      {"m.cmv", "-o", "-", "--crop", "1,2,3"},
      {"m.cmv", "-o", "-", "--crop", "1,2,3,4,5"},
      {"m.cmv", "-o", "-", "--crop", "0,0,0,4"},  // no columns
      {"m.cmv", "-o", "-", "--crop", "0,0,,4"},
  };
  for (const auto& args : kBad) {
    // The words are joined for the trace, as a missing exception alone would not tell which row
    // was accepted.
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    EXPECT_THROW(ParseRenderArguments(args), UsageError);
  }
}

TEST(FrameSpan, TakesRangesOpenEndsAndSingleFrames) {
  // An open end leaves `last` empty, while a single frame sets it to that same frame. The end is
  // thus the last frame itself and not one past it: "0-0" is frame 0 alone.
  EXPECT_EQ(ParseFrameSpan("4-").first, 4);
  EXPECT_FALSE(ParseFrameSpan("4-").last);
  EXPECT_EQ(*ParseFrameSpan("4").last, 4);
  EXPECT_EQ(*ParseFrameSpan("0-0").last, 0);
}

TEST(OtherArguments, InfoAndUnwrapTakeTheirFiles) {
  EXPECT_EQ(ParseInfoArguments({"m.ccmv"})->movie, "m.ccmv");
  EXPECT_THROW(ParseInfoArguments({}), UsageError);
  EXPECT_THROW(ParseInfoArguments({"a", "b"}), UsageError);
  const auto unwrap = ParseUnwrapArguments({"-q", "in", "out"});
  EXPECT_EQ(unwrap->input, "in");
  EXPECT_EQ(unwrap->output, "out");
  EXPECT_TRUE(unwrap->quiet);
  EXPECT_THROW(ParseUnwrapArguments({"in"}), UsageError);
}

struct ValueCase {
  const char* text;
  // Accepted values are zero or more, so -1 is free to mark a refusal; 0 cannot, being a valid
  // number of seconds.
  int64_t value;  // -1: refused
};

// Rates as N or N/D, seconds with up to three decimals, sizes in 1024s.
TEST(VideoArguments, RatesSecondsAndSizes) {
  // Expected rates are in thousandths of a frame per second, rounded down: 30000 * 1000 / 1001 is
  // 29970.02 and so on, compared as 29970. The product is taken in 64 bits.
  const ValueCase kRates[] = {{"30", 30000}, {"30000/1001", 29970}, {"0", -1},
                              {"30/0", -1},  {"1001", -1},          {"2.5", -1}};
  for (const ValueCase& c : kRates) {
    SCOPED_TRACE(c.text);
    if (c.value < 0) {
      EXPECT_THROW(ParseRate(c.text), UsageError);
    } else {
      const Rate rate = ParseRate(c.text);
      EXPECT_EQ(int64_t{rate.numerator} * 1000 / rate.denominator, c.value);
    }
  }
  // A rate out of bounds, whichever part is out, is told as the help gives the range.
  for (const char* text : {"0", "0/5", "30/0", "1001", "2000000", "1/2000000"}) {
    SCOPED_TRACE(text);
    // Caught by hand because the message is checked too, which EXPECT_THROW cannot do. The failure
    // after the call covers a rate that is accepted without an exception.
    try {
      ParseRate(text);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find("1000 fps"), std::string::npos) << error.what();
    }
  }
  // Expected values are milliseconds. A fourth decimal is refused and not rounded, and the digits
  // before the point may be left out: ".25" gives 250.
  const ValueCase kSeconds[] = {{"12", 12000},  {"12.5", 12500}, {".25", 250}, {"0", 0},
                                {"1.2345", -1}, {"-1", -1},      {"", -1},     {"1:30", -1}};
  for (const ValueCase& c : kSeconds) {
    SCOPED_TRACE(c.text);
    if (c.value < 0) {
      EXPECT_THROW(ParseSeconds("--from", c.text), UsageError);
    } else {
      EXPECT_EQ(ParseSeconds("--from", c.text).milliseconds, c.value);
    }
  }
  // Suffixes count in powers of 1024 in either case, with or without a B: 1.5G is 3 << 29, or
  // 1610612736 bytes. A bare number counts bytes, where 2048 passes but 12 is refused.
  const ValueCase kSizes[] = {{"10M", 10 << 20}, {"10MB", 10 << 20}, {"500k", 500 << 10},
                              {"1.5G", 3 << 29}, {"2048", 2048},     {"10 M", -1},
                              {"10T", -1},       {"12", -1},         {"M", -1}};
  for (const ValueCase& c : kSizes) {
    SCOPED_TRACE(c.text);
    if (c.value < 0) {
      EXPECT_THROW(ParseByteSize(c.text), UsageError);
    } else {
      EXPECT_EQ(ParseByteSize(c.text), static_cast<uint64_t>(c.value));
    }
  }
  // Sizes whose thousandths times a GiB pass 2^64 (777777776G was once 5029044551973601 bytes).
  EXPECT_EQ(ParseByteSize("777777776gb"), uint64_t{777777776} << 30);
  // The fraction is rounded down to a whole byte: 0.999 of 2^30 is 1072668082.176, so 1072668082
  // is added to the whole part.
  EXPECT_EQ(ParseByteSize("2147483647.999G"),
            (uint64_t{2147483647} << 30) + 999 * (uint64_t{1} << 30) / 1000);
}

}  // namespace
}  // namespace glyphreel::cli
