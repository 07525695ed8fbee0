// The commands on a movie's screen text, run as a user runs them: text, find and play (in a
// real terminal: tmux, read back with capture-pane).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "clip/cell_colours.h"
#include "command_runner.h"
#include "gamefiles/palette.h"
#include "movie/movie_file.h"
#include "movie/movie_store.h"

namespace glyphreel::cli {
namespace {

const std::string kExample = std::string(GLYPHREEL_SOURCE_DIR) + "/examples/example.cmv";
const std::string kExamplePalette =
    std::string(GLYPHREEL_SOURCE_DIR) + "/examples/glyphreel-colors.txt";

std::string GameMovie(const char* name) {
  return std::string(GLYPHREEL_DFDATA) + "/data/initial_movies/" + name;
}
// One movie stands for the whole folder: when it is there, the find test opens other game movies
// without looking for each.
bool HaveGameFolder() { return std::filesystem::exists(GameMovie("toadyone.cmv")); }

// A final newline adds no empty line: "a\nb\n" gives two lines and empty output gives none, which
// is what a line_count of 0 relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Status 0 means a hit and 1 means none: the lower-case text is found only with -i. The expected
// times are the frame number times the movie's delay, so frame 52 at 1.04 s means 0.02 s a frame.
// The example's case sits in the same table, so it too is skipped without the game folder.
TEST(FindCommand, PrintsHitsAndAnswersAsGrepDoes) {
  if (!HaveGameFolder()) GTEST_SKIP() << "no game folder at " << GLYPHREEL_DFDATA;
  // The two escaped bytes are the UTF-8 form of the middle dot. The 16 leading spaces are why the
  // hit is expected at column 16.
  const std::string beyond =
      "                B E Y O N D \xC2\xB7                                                   ";
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> lines;  // the first lines of the output
    size_t line_count;
  } kCases[] = {
      {{GameMovie("bay12games.cmv"), "b e y o n d", "-i"},
       0,
       {"0:01.04  frames 52-101  row 16 col 16: " + beyond,
        "0:02.06  frames 103-109  row 16 col 16:                 B E Y O N D                    "
        "     Q U A L I T Y               "},
       2},
      {{GameMovie("bay12games.cmv"), "b e y o n d"}, 1, {}, 0},
      {{GameMovie("bay12games.cmv"), "B E Y O N D", "--first", "--json"},
       0,
       {R"({"frame": 52, "last_frame": 101, "time": 1.04, "row": 16, "column": 16, "line": ")" +
        beyond + "\"}"},
       1},
      {{GameMovie("toadyone.cmv"), "A TOADY ONE", "-m", "3"},
       0,
       {"0:00.99  frames 33-33  row 11 col 0: A TOADY ONE THE GREAT PRODUCTION" +
            std::string(48, ' '),
        "0:01.02  frames 34-34  row 11 col 1:  A TOADY ONE THE GREAT PRODUCTION" +
            std::string(47, ' ')},
       3},
      // A text across the whole width: the example's water, on two rows by turns.
      {{kExample,
        "≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈",
        "--json"},
       0,
       {R"({"frame": 0, "last_frame": 0, "time": 0.00, "row": 22, "column": 0, "line": "≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈"})",
        R"({"frame": 5, "last_frame": 5, "time": 0.20, "row": 21, "column": 0, "line": "≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈≈~~   ≈≈"})"},
       17},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[1]);
    const CommandResult result = RunGlyphreel(args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    EXPECT_EQ(lines.size(), c.line_count);
    // The count check above does not end the test, so the loop is bounded by both sizes: output
    // that is too short is reported without reading past its end.
    for (size_t i = 0; i < c.lines.size() && i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], c.lines[i]);
    }
  }
}

// Status 1 already means that nothing was found, so errors need a status of their own for a script
// to tell the two apart.
TEST(FindCommand, AFailureIsStatusTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {{"find", "no-such-movie.cmv", "x"}, "Glyphreel: Couldn't open"},
      {{"find", kExample, "5 €"}, "Glyphreel: '5 €' holds a character"},
      {{"find", kExample}, "glyphreel: find takes a movie file and a text"},
      {{"find", kExample, ""}, "glyphreel: find needs a text"},
  };
  for (const auto& c : kCases) {
    const CommandResult result = RunGlyphreel(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.message;
    // A search from the end limited to position 0 matches only at the start, so the message must
    // open the error output, while whatever follows it is left open.
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(TextCommand, PrintsTheRowsOfAFrameOrOfASpan) {
  const CommandResult one = RunGlyphreel({"text", kExample, "--frame", "42"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  const std::vector<std::string> rows = Lines(one.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0],
            "                      Glyphreel - a Dwarf Fortress movie                        ");
  EXPECT_EQ(rows[24].rfind(" frame 042 of 125     █████████████░░░", 0), 0u) << rows[24];

  // 0.16 s to before 0.24 s at 4/100 s a frame: frames 4 and 5.
  const CommandResult span = RunGlyphreel({"text", kExample, "--from", "0.16", "--to", "0.24"});
  EXPECT_EQ(span.exit_code, 0) << span.err;
  const std::vector<std::string> lines = Lines(span.out);
  // Each frame of a span is a heading and 25 rows, 26 lines in all. Two frames make 52, with the
  // second heading at index 26 and its last row at 51.
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "frame 4 0:00.16");
  EXPECT_EQ(lines[26], "frame 5 0:00.20");
  EXPECT_EQ(lines[26 + 25].rfind(" frame 005 of 125", 0), 0u);

  // Frames count from 0, so in a movie of 125 the number 125 is the first one out of range.
  const CommandResult past = RunGlyphreel({"text", kExample, "--frame", "125"});
  EXPECT_EQ(past.exit_code, 2);
  EXPECT_NE(past.err.find("past the movie's last frame (124)"), std::string::npos) << past.err;
}

// The cells of one --ansi frame: each glyph's character with the colours set before it.
struct AnsiCell {
  // Packed as 0xRRGGBB, the form in which they are compared with the palette.
  uint32_t foreground = 0, background = 0;
  std::string character;
};

// Walks the text once, taking a colour sequence, a reset, a newline or one character at each step.
// The pen carries the latest colours forward, so one sequence colours every character up to the
// next; a reset is stepped over and leaves the pen as it is.
std::vector<std::vector<AnsiCell>> ReadAnsi(const std::string& text) {
  std::vector<std::vector<AnsiCell>> rows(1);
  AnsiCell pen;
  for (size_t at = 0; at < text.size();) {
    unsigned fr = 0, fg = 0, fb = 0, br = 0, bg = 0, bb = 0;
    int matched = 0;
    // The longest colour sequence, with three digits in every number, is 36 bytes, so 64 hold it.
    // Copying the whole remainder at each step would make the time grow with the square of the
    // output.
    const std::string rest = text.substr(at, 64);
    // sscanf returns 6 as soon as the sixth number is read, even if the closing m is missing. %n
    // is not counted and is stored only after the m has matched, so a positive value proves the
    // sequence complete and gives its length.
    if (std::sscanf(rest.c_str(), "\x1b[38;2;%u;%u;%u;48;2;%u;%u;%um%n", &fr, &fg, &fb, &br, &bg,
                    &bb, &matched) == 6 &&
        matched > 0) {
      pen.foreground = fr << 16 | fg << 8 | fb;
      pen.background = br << 16 | bg << 8 | bb;
      at += static_cast<size_t>(matched);
    } else if (text.compare(at, 4, "\x1b[0m") == 0) {
      at += 4;
    } else if (text[at] == '\n') {
      rows.emplace_back();
      ++at;
    } else {
      const auto lead = static_cast<unsigned char>(text[at]);
      // The first byte of a UTF-8 character tells its length: ☺ starts with 0xE2, which is below
      // 0xF0, and so takes three bytes.
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      pen.character = text.substr(at, length);
      rows.back().push_back(pen);
      at += length;
    }
  }
  // Each newline opens a new row, so text that ends in one leaves an empty row behind. Dropping it
  // makes the size equal the number of rows printed.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The expected colours come from reading the movie and the palette file directly through the
// library, and are then compared cell by cell with what the command printed.
TEST(TextCommand, AnsiColoursAreThePalettes) {
  const struct {
    std::string movie;
    std::vector<std::string> look;
    std::string palette;
    int frame;
  } kCases[] = {
      {kExample, {}, kExamplePalette, 0},
      {kExample, {"--colors", kExamplePalette}, kExamplePalette, 100},
      {GameMovie("dwarf_fortress.cmv"),
       {"--dfdir", GLYPHREEL_DFDATA},
       std::string(GLYPHREEL_DFDATA) + "/data/init/colors.txt",
       25},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.movie);
    // Passing over one case, rather than skipping the test, still lets the example's cases run.
    if (!std::filesystem::exists(c.movie)) continue;  // the game folder is not everywhere
    std::vector<std::string> args = {"text", c.movie, "--ansi", "--frame", std::to_string(c.frame)};
    args.insert(args.end(), c.look.begin(), c.look.end());
    const CommandResult result = RunGlyphreel(args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<uint32_t> palette = LoadPalette(c.palette);
    const MovieStore store = MovieStore::Open(ReadMovieFile(c.movie));
    const StoredFrame frame = store.Frame(c.frame);
    const std::vector<std::vector<AnsiCell>> rows = ReadAnsi(result.out);
    ASSERT_EQ(rows.size(), static_cast<size_t>(store.rows()));
    size_t colours_seen = 0;
    for (int y = 0; y < store.rows(); ++y) {
      ASSERT_EQ(rows[y].size(), static_cast<size_t>(store.columns())) << y;
      for (int x = 0; x < store.columns(); ++x) {
        // Attributes are stored column by column while the output runs row by row: with 25 rows,
        // column 2 of row 3 is at 2 * 25 + 3 = 53.
        const uint8_t attribute = frame.attributes[x * store.rows() + y];
        const AnsiCell& cell = rows[y][x];
        // The mask drops the palette entry's top byte, since a parsed cell has only 24 bits of
        // colour.
        ASSERT_EQ(cell.foreground, palette[ForegroundIndex(attribute)] & 0xFFFFFF) << x << "," << y;
        ASSERT_EQ(cell.background, palette[BackgroundIndex(attribute)] & 0xFFFFFF) << x << "," << y;
        // Adds one for each cell whose foreground differs from the top left cell's.
        colours_seen += cell.foreground != rows[0][0].foreground;
      }
    }
    EXPECT_GT(colours_seen, 0u) << "a frame of one colour proves little";
  }
}

// A terminal of its own for each test: a tmux server on a private socket.
class Terminal {
 public:
  Terminal()
      : socket_((std::filesystem::temp_directory_path() /
                 ("glyphreel-play-" + std::to_string(::getpid()) + "-" + std::to_string(++made_)))
                    .string()) {}
  // Ending the server also ends the shell inside it, which would otherwise linger in its sleep.
  ~Terminal() { Tmux({"kill-server"}); }

  // Runs `command` in a shell in a 100 x 30 terminal; the shell then says how it ended and
  // whether the terminal reads lines and echoes again.
  void Start(const std::string& command) {
    // The sleep keeps the session alive so that its screen can still be read after the command
    // ends. stty puts a minus before a setting that is off, and the optional minus in each pattern
    // keeps it in the printed word. The spaces around echo keep out longer names such as echoe.
    const std::string shell = command +
                              "; echo \"ended $?\"; stty -a | grep -o -- '-\\?icanon' ; "
                              "stty -a | grep -o -- ' -\\?echo ' ; sleep 60";
    Tmux({"new-session", "-d", "-x", "100", "-y", "30", shell});
  }
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "0"}); }
  // Expands a tmux format such as #{alternate_on}; the answer ends in a newline, which callers
  // must include when they compare.
  std::string Ask(const std::string& format) { return Tmux({"display-message", "-p", format}); }
  // Each entry is a tmux key name, such as Space or C-c, or plain characters to type.
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  // Waits up to 10 s for the screen to show `text`.
  bool WaitFor(const std::string& text) {
    // 200 tries 50 ms apart make the 10 s, plus the time the captures themselves take.
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  // Returns what tmux prints. Its error output is discarded and its exit status ignored, so a
  // failed call shows up only as missing text, which WaitFor treats as not there yet.
  std::string Tmux(const std::vector<std::string>& args) {
    std::string line = "tmux -S '" + socket_ + "'";
    for (const std::string& a : args) {
      std::string quoted = "'";
      // A quote inside an argument closes the quoted part, adds an escaped quote and opens it
      // again: it's becomes 'it'\''s'. This keeps $? and the pipes of Start's command from being
      // expanded by the outer shell.
      for (char ch : a) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      line += " " + quoted + "'";
    }
    std::string out;
    if (FILE* pipe = ::popen((line + " 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
      ::pclose(pipe);
    }
    return out;
  }
  // A socket of its own for each terminal: one left by the terminal before may still be
  // shutting its server down.
  static inline int made_ = 0;
  std::string socket_;
};

std::string PlayCommand(const std::string& movie) {
  return std::string("'") + GLYPHREEL_COMMAND + "' play '" + movie + "'";
}

TEST(PlayCommand, PlaysPausesAndGivesTheTerminalBack) {
  if (!OnPath("tmux")) GTEST_SKIP() << "no tmux (Debian's tmux) to play in";
  Terminal terminal;
  terminal.Start(PlayCommand(kExample));
  ASSERT_TRUE(terminal.WaitFor("Glyphreel - a Dwarf Fortress movie")) << terminal.Screen();
  // The movie must be drawn on the alternate screen, so that the user's own screen can come back
  // afterwards.
  EXPECT_EQ(terminal.Ask("#{alternate_on}"), "1\n");
  // Paused and back at the start: the first frame, as it stays.
  terminal.Keys({"Space", "0"});
  ASSERT_TRUE(terminal.WaitFor("frame 000 of 125")) << terminal.Screen();
  EXPECT_TRUE(terminal.WaitFor("paused"));
  const std::string first = terminal.Screen();
  // These are code page 437's characters for codes 1 to 15, which a terminal would take as control
  // codes if they were sent raw.
  EXPECT_NE(first.find("☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼"), std::string::npos) << first;
  // At 4/100 s a frame, a movie still playing would move on about seven frames in this time, so an
  // unchanged screen shows the pause holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(terminal.Screen(), first);
  // A frame on, still paused.
  terminal.Keys({"."});
  EXPECT_TRUE(terminal.WaitFor("frame 001 of 125")) << terminal.Screen();
  terminal.Keys({"q"});
  ASSERT_TRUE(terminal.WaitFor("ended 0")) << terminal.Screen();
  // This also matches "-icanon", so it only waits for stty's answer; the next check rules out the
  // minus.
  EXPECT_TRUE(terminal.WaitFor("icanon")) << terminal.Screen();
  EXPECT_EQ(terminal.Screen().find("-icanon"), std::string::npos) << terminal.Screen();
  EXPECT_EQ(terminal.Screen().find(" -echo "), std::string::npos) << terminal.Screen();
  // Back on the main screen, with the cursor visible.
  EXPECT_EQ(terminal.Ask("#{alternate_on} #{cursor_flag}"), "0 1\n");
}

// 130 is 128 plus 2, the number of SIGINT. The example lasts 125 * 0.04 = 5 s, so starting at 4
// leaves one second to play to the end.
TEST(PlayCommand, CtrlCAndTheEndGiveTheTerminalBackToo) {
  if (!OnPath("tmux")) GTEST_SKIP() << "no tmux (Debian's tmux) to play in";
  const struct {
    const char* how;
    std::vector<std::string> keys;
    const char* ended;
  } kCases[] = {
      {"Ctrl-C", {"C-c"}, "ended 130"}, {"the end", {}, "ended 0"},  // the example's last second
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    // Made inside the loop, so each case starts on an empty screen and cannot match text left by
    // the case before.
    Terminal terminal;
    terminal.Start(PlayCommand(kExample) + (c.keys.empty() ? " --from 4" : ""));
    // The movie's last second may be over before the screen is first read: only a key needs
    // the movie showing first.
    if (!c.keys.empty()) {
      ASSERT_TRUE(terminal.WaitFor("Glyphreel - a Dwarf Fortress movie")) << terminal.Screen();
      terminal.Keys(c.keys);
    }
    ASSERT_TRUE(terminal.WaitFor(c.ended)) << terminal.Screen();
    EXPECT_TRUE(terminal.WaitFor("icanon"));
    EXPECT_EQ(terminal.Screen().find("-icanon"), std::string::npos) << terminal.Screen();
    EXPECT_EQ(terminal.Ask("#{alternate_on} #{cursor_flag}"), "0 1\n");
  }
}

TEST(PlayCommand, WantsATerminal) {
  const CommandResult result = RunGlyphreel({"play", kExample});
  EXPECT_EQ(result.exit_code, 1);
  // Compares the whole error output, so an extra line or a changed word fails too.
  EXPECT_EQ(result.err,
            "glyphreel: play draws on a terminal: run it with its input and output on one\n");
}

}  // namespace
}  // namespace glyphreel::cli
