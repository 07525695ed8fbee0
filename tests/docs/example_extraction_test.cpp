// What the documents' test takes for an example, on a small document that holds every form.
#include "doc_examples.h"

#include <gtest/gtest.h>

namespace glyphreel::docs {
namespace {

const char kDocument[] = R"(# A document

    glyphreel info MOVIE                 # a synopsis
    glyphreel render a.cmv -o - |
      ffmpeg -i - a.mkv
    cmake --build build

Prose.

    $ glyphreel info a.cmv
    movie     a.cmv

    frames    2
    $ glyphreel render a.cmv \
        -o b.mp4
    wrote 'b.mp4'

- a list item:

      $ glyphreel repair a.cmv b.cmv
      'a.cmv' is intact

<!-- not run: needs a host -->

    glyphreel render b.cmv -o b.mp4

```
glyphreel unwrap w.ccmv p.ccmv
```
)";

// Five code blocks give four entries: the one marked "not run" adds none, not even an empty one,
// so blocks[3] is the fenced block.
TEST(DocumentExamples, EveryFormIsFoundAndTheMarkedOnesLeftOut) {
  const std::vector<ExampleBlock> blocks = MarkdownExamples(kDocument);
  ASSERT_EQ(blocks.size(), 4u);

  ASSERT_EQ(blocks[0].examples.size(), 1u);
  EXPECT_EQ(blocks[0].examples[0].line, 4);
  // Only the block's own indent of four is taken off: ffmpeg stands six spaces in and keeps two.
  EXPECT_EQ(blocks[0].examples[0].command, "glyphreel render a.cmv -o - |\n  ffmpeg -i - a.mkv");
  EXPECT_FALSE(blocks[0].examples[0].transcript);

  ASSERT_EQ(blocks[1].examples.size(), 2u);
  EXPECT_EQ(blocks[1].examples[0].command, "glyphreel info a.cmv");
  EXPECT_TRUE(blocks[1].examples[0].transcript);
  // Output runs up to the next $ line, and a blank line inside it stays as an empty string.
  EXPECT_EQ(blocks[1].examples[0].output,
            (std::vector<std::string>{"movie     a.cmv", "", "frames    2"}));
  EXPECT_EQ(blocks[1].examples[1].line, 14);
  EXPECT_EQ(blocks[1].examples[1].command, "glyphreel render a.cmv \\\n    -o b.mp4");
  EXPECT_EQ(blocks[1].examples[1].output, std::vector<std::string>{"wrote 'b.mp4'"});

  ASSERT_EQ(blocks[2].examples.size(), 1u);
  EXPECT_EQ(blocks[2].examples[0].command, "glyphreel repair a.cmv b.cmv");
  EXPECT_EQ(blocks[2].examples[0].output, std::vector<std::string>{"'a.cmv' is intact"});

  ASSERT_EQ(blocks[3].examples.size(), 1u);
  EXPECT_EQ(blocks[3].examples[0].command, "glyphreel unwrap w.ccmv p.ccmv");
}

// Examples start after the "Examples:" line and end at the blank line, and each one becomes a
// block of its own.
TEST(DocumentExamples, TheHelpsExamplesAreTheLinesAfterExamples) {
  const char kHelp[] =
      "usage: glyphreel render MOVIE\n"
      "  glyphreel render not-an-example.cmv\n"
      "Examples:\n"
      "  glyphreel render a.cmv -o a.mp4\n"
      "  glyphreel render a.cmv -o - |\n"
      "      ffmpeg -i - a.mkv\n"
      "\n"
      "  glyphreel render after-the-examples.cmv\n";
  const std::vector<ExampleBlock> blocks = HelpExamples(kHelp);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].examples.at(0).command, "glyphreel render a.cmv -o a.mp4");
  // Here the continuation keeps all six of its spaces, while the first line loses its two.
  EXPECT_EQ(blocks[1].examples.at(0).command,
            "glyphreel render a.cmv -o - |\n      ffmpeg -i - a.mkv");
}

}  // namespace
}  // namespace glyphreel::docs
