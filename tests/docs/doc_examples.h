#pragma once
// The example commands of a document, as a reader sees them, so that a test can run each one
// and hold its output against the lines the document prints under it.
//
// What counts as an example, in a Markdown document:
// - a code block (lines indented four spaces, or inside ``` fences);
// - in a block with lines that begin "$ ", each such line is a command and the lines up to the
//   next one are what it prints (standard output and standard error, in that order);
// - in any other block, each line that begins "glyphreel " is a command that must succeed;
// - a line that ends with "\" or "|" goes on with the next one, as in a shell;
// - a command with a placeholder in capitals (MOVIE, OUT, [OPTIONS]) is a synopsis, not run.
// An example that cannot run in the tests (it needs a host, a network, a Windows machine) is
// marked by a comment line right above its block, which Markdown does not show:
//     <!-- not run: needs a host -->
// The help's examples are the "  glyphreel ..." lines after its "Examples:" line.
#include <string>
#include <vector>

namespace glyphreel::docs {

struct Example {
  int line = 0;             // where the command starts in the document, from 1
  std::string command;      // as written, continuation lines included
  bool transcript = false;  // whether `output` is what it must print
  std::vector<std::string> output;
};

// The examples of one code block run in order in one folder: later ones may use what earlier
// ones wrote.
struct ExampleBlock {
  int line = 0;
  std::vector<Example> examples;
};

// Every block of a Markdown text holding at least one example to run; blocks marked "not run"
// are left out.
std::vector<ExampleBlock> MarkdownExamples(const std::string& text);

// The examples of a help text, one block each (they do not build on each other).
std::vector<ExampleBlock> HelpExamples(const std::string& text);

}  // namespace glyphreel::docs
