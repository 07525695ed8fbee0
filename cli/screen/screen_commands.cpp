/*
 * Runs the commands that print a movie's screens as text, search them and play them in the
 * terminal. Each parses its arguments, prints its help and returns 0 when the parser yields no
 * options, and otherwise opens the movie as a MovieStore and works from that. Text and hits go
 * through Write to buffered standard output, and Finish must follow before a command returns,
 * because a failed write may show only at the flush. Playing hands the store, a palette and a
 * start frame to PlayInTerminal. Failures leave as exceptions, while the returned number is the
 * exit status.
 */
#include "screen/screen_commands.h"

#include <cinttypes>
#include <cstdio>

#include "command/refusal_hints.h"
#include "encoding/timeline.h"
#include "errors/command_errors.h"
#include "gamefiles/palette.h"
#include "movie/movie_file.h"
#include "platform/platform.h"
#include "refusal.h"
#include "screen/terminal_colours.h"
#include "screen/terminal_player.h"
#include "text/code_page_437.h"
#include "text/json_text.h"
#include "text/screen_text.h"
#include "tool_failure.h"

namespace glyphreel::cli {
namespace {

void Write(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    throw CommandError("cannot write to standard output");
  }
}

void Finish() {
  if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
}

// The rows of one frame, each coloured cell by cell when `palette` is given.
std::string FrameText(const StoredFrame& frame, const MovieStore& store,
                      const std::vector<uint32_t>* palette) {
  const GlyphGrid grid{frame.glyphs, store.columns(), store.rows()};
  std::string text;
  if (palette == nullptr) {
    for (const std::string& row : ScreenRows(grid)) text += row + "\n";
    return text;
  }
  // Cells are stored column by column, so a step to the right skips a whole column of rows: with
  // 25 rows, x = 2 and y = 3 is cell 2 * 25 + 3 = 53.
  const size_t stride = static_cast<size_t>(store.rows());
  for (int y = 0; y < store.rows(); ++y) {
    // No uint8_t equals -1, so the first cell of each row writes its colours again, which the
    // reset at the end of the row before makes necessary. After that a colour sequence is written
    // only where the attribute changes.
    int last_attribute = -1;
    for (int x = 0; x < store.columns(); ++x) {
      const size_t cell = static_cast<size_t>(x) * stride + static_cast<size_t>(y);
      const uint8_t attribute = frame.attributes[cell];
      if (attribute != last_attribute) {
        AppendColours(ColoursOf(attribute, *palette), ColourDepth::kTrueColour, text);
        last_attribute = attribute;
      }
      AppendCp437AsUtf8(frame.glyphs[cell], text);
    }
    // Reset before the line end, so that a terminal fills no new line with the last background.
    text += kResetColours;
    text += '\n';
  }
  return text;
}

// The clip's frame rate, in which --from and --to are read: a frame lasts as long as the
// hundredths of a second the search counts for it.
TickRate ClipRate(const MovieStore& store) {
  // Frame 1's time is the length of one frame: at 2 hundredths the rate is 100/2, or 50 frames a
  // second.
  return {100, static_cast<unsigned>(FrameCentiseconds(store, 1))};
}

}  // namespace

std::string ClockTime(int64_t centiseconds) {
  // Worked through, 372345 gives 45 hundredths, 3723 % 60 = 3 seconds, 62 % 60 = 2 minutes and 1
  // hour: "1:02:03.45". Below an hour the hours are left out, so 12345 reads "2:03.45".
  const int64_t hundredths = centiseconds % 100;
  const int64_t seconds = centiseconds / 100 % 60;
  const int64_t minutes = centiseconds / 6000 % 60;
  const int64_t hours = centiseconds / 360000;
  char text[48];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ":%02" PRId64 ".%02" PRId64, hours,
                  minutes, seconds, hundredths);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 ":%02" PRId64 ".%02" PRId64, minutes, seconds,
                  hundredths);
  }
  return text;
}

std::string HitLine(const TextHit& hit) {
  return ClockTime(hit.centiseconds) + "  frames " + std::to_string(hit.first_frame) + "-" +
         std::to_string(hit.last_frame) + "  row " + std::to_string(hit.row) + " col " +
         std::to_string(hit.column) + ": " + hit.line;
}

// The time is a bare JSON number of seconds. Its hundredths are padded to two digits, as 105 would
// otherwise read 1.5 and not 1.05. The line of text goes through JsonString, since it can hold
// quotes or backslashes.
std::string HitJson(const TextHit& hit) {
  char time[32];
  std::snprintf(time, sizeof time, "%" PRId64 ".%02" PRId64, hit.centiseconds / 100,
                hit.centiseconds % 100);
  std::string json = "{\"frame\": " + std::to_string(hit.first_frame) +
                     ", \"last_frame\": " + std::to_string(hit.last_frame) + ", \"time\": " + time +
                     ", \"row\": " + std::to_string(hit.row) +
                     ", \"column\": " + std::to_string(hit.column) +
                     ", \"line\": " + JsonString(hit.line);
  return json + "}";
}

MovieStore OpenMovie(const std::string& path) {
  try {
    return MovieStore::Open(ReadMovieFile(path));
  } catch (const Refusal& refusal) {
    // The same type is thrown again with the hint added, so callers still catch a Refusal; other
    // exceptions pass through unchanged.
    throw Refusal(refusal.what() + MovieHint(refusal.what(), path));
  }
}

std::vector<uint32_t> ChosenPalette(const PaletteChoice& choice) {
  // An explicit colour file wins over a game folder, and the bundled colours serve only when
  // neither is given.
  if (choice.colors) return LoadPalette(*choice.colors);
  // The place the plug-in reads a game folder's colours from.
  if (choice.dfdir) return LoadPalette(*choice.dfdir + "/data/init/colors.txt");
  const std::string bundled = BundledPaletteFile();
  if (bundled.empty()) {
    throw CommandError(
        "the game's default colours that come with Glyphreel are missing: give "
        "--dfdir or --colors");
  }
  return LoadPalette(bundled);
}

int RunTextCommand(const std::vector<std::string>& args) {
  const auto options = ParseTextArguments(args);
  if (!options) {
    Write(kTextHelp);
    Finish();
    return 0;
  }
  const MovieStore store = OpenMovie(options->movie);
  std::vector<uint32_t> palette;
  // Loaded for --ansi alone, so plain text needs no colour file; the null pointer below is what
  // makes FrameText leave colours out.
  if (options->ansi) palette = ChosenPalette(options->palette);
  const std::vector<uint32_t>* colours = options->ansi ? &palette : nullptr;
  const int frame_count = store.frame_count();
  if (options->frame) {
    // Checked before the cast to int32_t below, which then cannot cut the number short. A single
    // frame is printed without the "frame N" heading, and --from and --to are not looked at.
    if (*options->frame >= frame_count) {
      throw UsageError("--frame " + std::to_string(*options->frame) +
                       " is past the movie's last frame (" + std::to_string(frame_count - 1) + ")");
    }
    Write(FrameText(store.Frame(static_cast<int32_t>(*options->frame)), store, colours));
    Finish();
    return 0;
  }
  // Both ends are included. An empty movie gives last = -1, so the loop prints nothing.
  int64_t first = 0, last = frame_count - 1;
  if (options->from || options->to) {
    FramesOfSeconds(options->from, options->to, ClipRate(store), frame_count, first, last);
  }
  for (int64_t n = first; n <= last; ++n) {
    // Looked at before each frame, so a long printout can be stopped between two frames.
    if (platform::StopSignal() != 0) throw Interrupted();
    const auto frame = static_cast<int32_t>(n);
    Write("frame " + std::to_string(n) + " " + ClockTime(FrameCentiseconds(store, frame)) + "\n");
    Write(FrameText(store.Frame(frame), store, colours));
  }
  Finish();
  return 0;
}

int RunFindCommand(const std::vector<std::string>& args) {
  const auto options = ParseFindArguments(args);
  if (!options) {
    Write(kFindHelp);
    Finish();
    return 0;
  }
  const MovieStore store = OpenMovie(options->movie);
  TextQuery query{options->text, options->ignore_case, options->max_hits};
  bool found_any = false;
  FindText(
      store, query,
      [&](const TextHit& hit) {
        found_any = true;
        Write((options->json ? HitJson(hit) : HitLine(hit)) + "\n");
        // Each hit as soon as it is known, for a reader that stops at the first.
        Finish();
        return true;
      },
      [] { return platform::StopSignal() != 0; });
  // Tested before the exit status is chosen, so a search cut short is not reported as one that
  // found nothing.
  if (platform::StopSignal() != 0) throw Interrupted();
  Finish();
  // 0 when something was found and 1 when nothing was, as grep does, so scripts can branch on it.
  return found_any ? 0 : 1;
}

int RunPlayCommand(const std::vector<std::string>& args) {
  const auto options = ParsePlayArguments(args);
  if (!options) {
    Write(kPlayHelp);
    Finish();
    return 0;
  }
  const MovieStore store = OpenMovie(options->movie);
  const std::vector<uint32_t> palette = ChosenPalette(options->palette);
  int64_t first = 0;
  if (options->from) {
    // FramesOfSeconds fills in both ends of a span, but only the first is used: the player is
    // given a start and no end.
    int64_t last = 0;
    FramesOfSeconds(options->from, std::nullopt, ClipRate(store), store.frame_count(), first, last);
  }
  PlayInTerminal(store, palette, static_cast<int32_t>(first));
  return 0;
}

}  // namespace glyphreel::cli
