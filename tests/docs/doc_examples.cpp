/*
 * Picks the commands to run out of a Markdown or help text in one walk over its numbered lines.
 * For Markdown, a small state machine gathers the lines of a code block and, when the block ends,
 * hands them to ParseBlock, which joins continued lines, tells transcripts from plain commands and
 * drops synopses. Help text goes straight into blocks of one example. Both share the line splitter
 * and the continuation rule, and examples keep their line numbers from the document.
 */
#include "doc_examples.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace glyphreel::docs {
namespace {

struct NumberedLine {
  int number = 0;
  std::string text;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

bool Blank(const std::string& text) { return TrimRight(text).empty(); }

// A shell line that the next one continues.
bool Continues(const std::string& text) {
  const std::string trimmed = TrimRight(text);
  return !trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '|');
}

// MOVIE, OUT, [OPTIONS]: a word a reader replaces, so the line is a synopsis.
bool IsPlaceholder(const std::string& word) {
  size_t begin = 0, end = word.size();
  if (end > 0 && word[0] == '[') ++begin;
  if (end > begin && word[end - 1] == ']') --end;
  // One letter is too little to count: "[OPTIONS]" leaves the 7 letters OPTIONS and goes on, while
  // "[X]" leaves one and stays an ordinary word.
  if (end - begin < 2) return false;
  for (size_t i = begin; i < end; ++i) {
    if (!std::isupper(static_cast<unsigned char>(word[i])) && word[i] != '_') return false;
  }
  return true;
}

bool IsSynopsis(const std::string& command) {
  // Words after " #" are a shell comment, where capitals do not make a synopsis; without one, find
  // gives npos and the whole command is read.
  std::istringstream words(command.substr(0, command.find(" #")));
  std::string word;
  while (words >> word) {
    if (IsPlaceholder(word)) return true;
  }
  return false;
}

// Lines joined where a shell would go on reading.
std::vector<NumberedLine> LogicalLines(const std::vector<NumberedLine>& lines) {
  std::vector<NumberedLine> joined;
  bool continued = false;
  for (const NumberedLine& line : lines) {
    if (continued) {
      joined.back().text += "\n" + line.text;
    } else {
      joined.push_back(line);
    }
    continued = Continues(line.text);
  }
  return joined;
}

ExampleBlock ParseBlock(int first_line, const std::vector<NumberedLine>& lines) {
  ExampleBlock block;
  block.line = first_line;
  const std::vector<NumberedLine> logical = LogicalLines(lines);
  bool transcript = false;
  // Settled before any line is sorted, because the first "$ " may come after other lines; those
  // have no command above them and are dropped.
  for (const NumberedLine& line : logical) transcript = transcript || StartsWith(line.text, "$ ");
  for (const NumberedLine& line : logical) {
    if (transcript && StartsWith(line.text, "$ ")) {
      block.examples.push_back({line.number, line.text.substr(2), true, {}});
    } else if (transcript) {
      if (!block.examples.empty()) block.examples.back().output.push_back(TrimRight(line.text));
    } else if (StartsWith(line.text, "glyphreel ")) {
      block.examples.push_back({line.number, line.text, false, {}});
    }
  }
  std::vector<Example> runnable;
  for (Example& example : block.examples) {
    while (!example.output.empty() && example.output.back().empty()) example.output.pop_back();
    // Synopses go only now, after the output lines were handed out; dropped earlier, what is
    // printed under one would be added to the command before it.
    if (!IsSynopsis(example.command)) runnable.push_back(std::move(example));
  }
  block.examples = std::move(runnable);
  return block;
}

std::vector<NumberedLine> Lines(const std::string& text) {
  std::vector<NumberedLine> lines;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) lines.push_back({number, line});
  return lines;
}

}  // namespace

std::vector<ExampleBlock> MarkdownExamples(const std::string& text) {
  std::vector<ExampleBlock> blocks;
  std::vector<NumberedLine> code;
  int code_line = 0;
  bool fenced = false, indented = false, marked = false;
  std::string last_prose;  // the last line outside code that was not blank
  bool after_blank = true;
  const auto finish = [&] {
    if (indented) {
      // A block inside a list item is indented further, all of it.
      size_t indent = std::string::npos;
      for (const NumberedLine& line : code) {
        // Lines with 3 and 5 spaces left after the first four were cut give an indent of 3, so
        // they end up with 0 and 2. Blank lines have no say in it.
        if (!Blank(line.text)) indent = std::min(indent, line.text.find_first_not_of(' '));
      }
      for (NumberedLine& line : code) line.text.erase(0, std::min(indent, line.text.size()));
    }
    if (!marked && !code.empty()) {
      ExampleBlock block = ParseBlock(code_line, code);
      if (!block.examples.empty()) blocks.push_back(std::move(block));
    }
    code.clear();
    fenced = indented = false;
    last_prose.clear();  // a mark is for the one block after it
  };
  const auto start = [&](int number) {
    code_line = number;
    marked = StartsWith(last_prose, "<!-- not run");
  };
  for (const NumberedLine& line : Lines(text)) {
    if (StartsWith(line.text, "```")) {
      if (fenced) {
        finish();
      } else {
        // Closing the indented block comes first, as finish clears the flags and the last_prose
        // that start is about to read.
        if (indented) finish();
        start(line.number + 1);
        fenced = true;
      }
    } else if (fenced) {
      code.push_back(line);
    } else if (StartsWith(line.text, "    ") && (indented || after_blank)) {
      // Reached only after a blank line or inside an open block: four spaces right under prose
      // continue its paragraph.
      if (!indented) start(line.number);
      indented = true;
      code.push_back({line.number, line.text.substr(4)});
    } else if (Blank(line.text)) {
      if (indented) code.push_back({line.number, ""});
    } else {
      if (indented) finish();
      last_prose = line.text;
    }
    after_blank = Blank(line.text);
  }
  // A block that runs to the end of the text, or a fence that is not closed, is still open here.
  finish();
  return blocks;
}

std::vector<ExampleBlock> HelpExamples(const std::string& text) {
  std::vector<ExampleBlock> blocks;
  bool in_examples = false, continued = false;
  for (const NumberedLine& line : Lines(text)) {
    if (!in_examples) {
      in_examples = line.text == "Examples:";
    } else if (continued) {
      blocks.back().examples.back().command += "\n" + line.text;
    } else if (StartsWith(line.text, "  glyphreel ")) {
      blocks.push_back({line.number, {{line.number, line.text.substr(2), false, {}}}});
    } else {
      // Any other line ends the section, a blank one too, until another "Examples:" line.
      in_examples = false;
    }
    continued = in_examples && Continues(line.text);
  }
  return blocks;
}

}  // namespace glyphreel::docs
