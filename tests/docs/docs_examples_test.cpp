// The documents' example commands (README.md, examples/README.md, docs/glyphreel-command.md and
// the command's help) run as written, and print what the documents show under them.
// Each block runs in a scratch folder of its own, holding the files the examples name: the table
// below says which real file stands for which name. Examples that need the game folder are
// skipped, saying so, where it is absent. How to mark an example that cannot run here:
// doc_examples.h.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "doc_examples.h"

namespace glyphreel::docs {
namespace {

namespace fs = std::filesystem;

const std::string kSource = GLYPHREEL_SOURCE_DIR;
const std::string kGame = GLYPHREEL_DFDATA;
const std::string kGameMovie = kGame + "/data/initial_movies/dwarf_fortress.cmv";
const std::string kExampleMovie = kSource + "/examples/example.cmv";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HaveGame() { return fs::is_regular_file(kGameMovie); }

// The names the documents use, and what stands for them in the scratch folder. `game`: made
// from the game folder, so only where it is there.
struct Stand {
  const char* name;
  bool game;
  void (*make)(const fs::path& at);
};

void LinkTo(const fs::path& at, const std::string& target) { fs::create_symlink(target, at); }

const Stand kStands[] = {
    {"dwarf_fortress.cmv", true, [](const fs::path& at) { LinkTo(at, kGameMovie); }},
    {"fort.cmv", true, [](const fs::path& at) { LinkTo(at, kGameMovie); }},
    // A recording cut off by a crash: the game's movie without its last 5000 bytes.
    {"crashed.cmv", true,
     [](const fs::path& at) {
       const std::string movie = ReadFile(kGameMovie);
       WriteFile(at.string(), movie.substr(0, movie.size() - 5000));
     }},
    {"~/df", true, [](const fs::path& at) { LinkTo(at, kGame); }},
    // An older release of the game: its font, but no data/init/colors.txt.
    {"~/df-old", true,
     [](const fs::path& at) {
       fs::create_directories(at / "data/init");
       fs::copy_file(kGame + "/data/init/init.txt", at / "data/init/init.txt");
       LinkTo(at / "data/art", kGame + "/data/art");
     }},
    // A folder of recordings, for a batch.
    {"~/recordings", true, [](const fs::path& at) { LinkTo(at, kGame + "/data/initial_movies"); }},
    {"fort.ccmv", false, [](const fs::path& at) { LinkTo(at, kExampleMovie); }},
    {"siege.ccmv", false, [](const fs::path& at) { LinkTo(at, kExampleMovie); }},
    // A movie wrapped whole in one zlib stream.
    {"wrapped.ccmv", false,
     [](const fs::path& at) {
       const std::string movie = ReadFile(kExampleMovie);
       uLongf size = compressBound(static_cast<uLong>(movie.size()));
       std::string wrapped(size, '\0');
       ASSERT_EQ(
           compress(reinterpret_cast<Bytef*>(&wrapped[0]), &size,
                    reinterpret_cast<const Bytef*>(movie.data()), static_cast<uLong>(movie.size())),
           Z_OK);
       wrapped.resize(size);
       WriteFile(at.string(), wrapped);
     }},
    {"examples/", false, [](const fs::path& at) { LinkTo(at, kSource + "/examples"); }},
    {"font.png", false,
     [](const fs::path& at) { LinkTo(at, kSource + "/examples/fixed-8x13-cp437.png"); }},
    {"colors.txt", false,
     [](const fs::path& at) { LinkTo(at, kSource + "/examples/glyphreel-colors.txt"); }},
};

// What the documents print of a machine (an installed command in /usr/local, a home folder)
// and what the command run from its build prints there instead.
std::vector<std::pair<std::string, std::string>> PrintedPaths(const std::string& home) {
  return {{"/home/me", home},
          {"/usr/local/lib/avisynth/glyphreel.so", GLYPHREEL_PLUGIN_FILE},
          // The palette a hint names: beside an installed command, else the bundled one.
          {"/usr/local/share/glyphreel/glyphreel-colors.txt",
           kSource + "/examples/glyphreel-colors.txt"}};
}

std::string Replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [from, to] : pairs) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

bool Mentions(const std::string& command, const std::string& name) {
  return command.find(name) != std::string::npos;
}

// Sizes in a summary ("5.0 MB") depend on the encoder's build and the machine's threads: they
// match within 15 %; everything else in a line matches exactly. (No std::regex: GCC 12 warns
// inside its own <regex> in the sanitizer builds, and warnings are errors.)
struct Size {
  size_t begin = std::string::npos;  // where the number starts
  size_t end = 0;                    // just past the unit
  double bytes = 0;
};

// The first "N[.N] UNIT" in `line`, UNIT one of byte, bytes, kB, MB, GB.
Size FindSize(const std::string& line) {
  const auto digit = [&](size_t i) {
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
  };
  for (size_t start = 0; start < line.size(); ++start) {
    if (!digit(start) || (start > 0 && digit(start - 1))) continue;
    size_t at = start;
    while (digit(at)) ++at;
    if (at < line.size() && line[at] == '.' && digit(at + 1)) {
      ++at;
      while (digit(at)) ++at;
    }
    if (at >= line.size() || line[at] != ' ') continue;
    const double value = std::stod(line.substr(start, at - start));
    for (const auto& [unit, scale] : {std::pair<const char*, double>{"bytes", 1},
                                      {"byte", 1},
                                      {"kB", 1e3},
                                      {"MB", 1e6},
                                      {"GB", 1e9}}) {
      if (line.compare(at + 1, std::strlen(unit), unit) == 0) {
        return {start, at + 1 + std::strlen(unit), value * scale};
      }
    }
  }
  return {};
}

// "glyphreel 1.2.3": a version line as the documents show one.
bool IsVersionLine(const std::string& line) {
  const std::string start = "glyphreel ";
  if (line.rfind(start, 0) != 0 || line.size() == start.size()) return false;
  if (!std::isdigit(static_cast<unsigned char>(line[start.size()]))) return false;
  return line.find_first_not_of("0123456789.", start.size()) == std::string::npos;
}

bool LinesMatch(const std::string& expected, const std::string& actual) {
  if (expected == actual) return true;
  if (expected.rfind("wrote ", 0) != 0) return false;
  const Size want = FindSize(expected);
  const Size got = FindSize(actual);
  if (want.begin == std::string::npos || got.begin == std::string::npos) return false;
  if (expected.compare(0, want.begin, actual, 0, got.begin) != 0 ||
      expected.substr(want.end) != actual.substr(got.end)) {
    return false;
  }
  const double ratio = got.bytes / want.bytes;
  return ratio > 0.85 && ratio < 1.15;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Ran {
  int status = -1;
  std::string output;  // standard output, then standard error
};

// The command through bash, as a reader pastes it, in `folder` with `glyphreel` on PATH.
Ran RunInShell(const fs::path& folder, const std::string& command) {
  const fs::path script = folder / ".example.sh";
  const fs::path errors = folder / ".example.err";
  std::ofstream(script) << "set -o pipefail\n"
                        << "export HOME='" << (folder / "home").string() << "'\n"
                        << "export PATH='" << (folder / ".bin").string() << "':\"$PATH\"\n"
                        << "cd '" << folder.string() << "'\n"
                        << command << "\n";
  const std::string line = "bash '" + script.string() + "' </dev/null 2>'" + errors.string() + "'";
  Ran ran;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return ran;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    ran.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.output += ReadFile(errors.string());
  fs::remove(script);
  fs::remove(errors);
  return ran;
}

// The scratch folder of one block: every stand-in, the command on PATH, a home folder.
fs::path MakeScratch(const std::string& name) {
  const fs::path folder = fs::path(GLYPHREEL_TEST_OUTPUT) / "docs-examples" / name;
  fs::remove_all(folder);
  fs::create_directories(folder / "home");
  fs::create_directories(folder / ".bin");
  fs::create_symlink(GLYPHREEL_COMMAND, folder / ".bin/glyphreel");
  for (const Stand& stand : kStands) {
    if (stand.game && !HaveGame()) continue;
    std::string name = stand.name;
    fs::path at = folder;
    if (name.rfind("~/", 0) == 0) {
      at /= "home";
      name = name.substr(2);
    }
    if (name.back() == '/') name.pop_back();
    stand.make(at / name);
  }
  return folder;
}

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Why `example` cannot run here, or "".
std::string CannotRun(const Example& example) {
  for (const Stand& stand : kStands) {
    if (stand.game && !HaveGame() && Mentions(example.command, stand.name)) {
      return "no game folder at " + kGame;
    }
  }
  const bool ffmpeg = Mentions(example.command, "ffmpeg ") || Mentions(example.command, ".gif");
  if (ffmpeg && !HaveFfmpeg()) return "no ffmpeg on PATH";
  return "";
}

// Runs every block of `source` (a document's name, for the messages). The commands of a
// transcript build on each other: one that cannot run leaves out its whole block.
void RunBlocks(const std::string& source, const std::vector<ExampleBlock>& blocks) {
  ASSERT_FALSE(blocks.empty()) << source << " shows no example: has its form changed?";
  std::vector<std::string> skipped;
  for (const ExampleBlock& block : blocks) {
    const std::string where = source + ":" + std::to_string(block.line);
    SCOPED_TRACE(where);
    std::vector<const Example*> runnable;
    for (const Example& example : block.examples) {
      const std::string why = CannotRun(example);
      if (why.empty()) {
        runnable.push_back(&example);
        continue;
      }
      skipped.push_back(source + ":" + std::to_string(example.line) + " (" + why + ")");
      if (example.transcript) {
        runnable.clear();
        break;
      }
    }
    if (runnable.empty()) continue;
    std::string name = where;
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    const fs::path folder = MakeScratch(name);
    const auto paths = PrintedPaths((folder / "home").string());
    bool held = true;
    for (const Example* runs : runnable) {
      const Example& example = *runs;
      SCOPED_TRACE("line " + std::to_string(example.line) + ": " + example.command);
      const Ran ran = RunInShell(folder, example.command);
      if (!example.transcript) {
        held = held && ran.status == 0;
        EXPECT_EQ(ran.status, 0) << ran.output;
        continue;
      }
      const std::vector<std::string> actual = SplitLines(ran.output);
      std::vector<std::string> expected;
      for (const std::string& line : example.output) expected.push_back(Replaced(line, paths));
      bool same = actual.size() == expected.size();
      for (size_t i = 0; same && i < actual.size(); ++i) {
        same = LinesMatch(expected[i], actual[i]) ||
               // The version is the build's; the document shows an example of one.
               (IsVersionLine(expected[i]) &&
                actual[i] == std::string("glyphreel ") + GLYPHREEL_VERSION);
      }
      std::string shown;
      for (const std::string& line : expected) shown += line + "\n";
      held = held && same;
      EXPECT_TRUE(same) << "the document shows:\n"
                        << shown << "the command printed:\n"
                        << ran.output;
    }
    // What a failed block wrote stays, to be looked at.
    if (held) fs::remove_all(folder);
  }
  if (!skipped.empty() && !::testing::Test::HasFailure()) {
    std::string list;
    for (const std::string& block : skipped) list += "\n  " + block;
    GTEST_SKIP() << "examples skipped:" << list;
  }
}

TEST(DocumentExamples, TheReadmesRunAsWritten) {
  RunBlocks("README.md", MarkdownExamples(ReadFile(kSource + "/README.md")));
}

TEST(DocumentExamples, TheExamplesReadmesRunAsWritten) {
  RunBlocks("examples/README.md", MarkdownExamples(ReadFile(kSource + "/examples/README.md")));
}

TEST(DocumentExamples, TheCommandDocumentsRunAsWritten) {
  RunBlocks("docs/glyphreel-command.md",
            MarkdownExamples(ReadFile(kSource + "/docs/glyphreel-command.md")));
}

TEST(DocumentExamples, TheHelpsRunAsWritten) {
  const fs::path folder = MakeScratch("help");
  for (const char* command :
       {"", "info ", "render ", "repair ", "unwrap ", "text ", "find ", "play "}) {
    const std::string asked = std::string("glyphreel ") + command + "--help";
    const Ran help = RunInShell(folder, asked);
    ASSERT_EQ(help.status, 0) << help.output;
    const std::vector<ExampleBlock> blocks = HelpExamples(help.output);
    if (!blocks.empty() || std::string(command) == "render ") RunBlocks(asked, blocks);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace glyphreel::docs
