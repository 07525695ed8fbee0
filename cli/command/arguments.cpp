/*
 * Turns the words after a subcommand into a plain options struct, or throws UsageError. Each
 * subcommand's parser gives ReadWords, directly or through ParseInOut, a lambda that knows its
 * options. ReadWords pulls words from an ArgumentReader, collects the positional ones and passes
 * each option to the lambda, which takes the option's value from the same reader and has a helper
 * such as ParseNumber check it. Rules about how many positional words there are, and most rules
 * between options, run after that loop, so they don't depend on word order. A request for help
 * ends the loop early and skips them.
 */
#include "command/arguments.h"

#include <cctype>
#include <functional>
#include <limits>

#include "errors/command_errors.h"

namespace glyphreel::cli {
namespace {

// Walks the words of one subcommand: options (--name VALUE, --name=VALUE, -o VALUE) and
// positional words; "--" ends the options.
class ArgumentReader {
 public:
  // Keeps a reference, not a copy, so the vector must outlive the reader; ReadWords builds its
  // reader on the stack and drops it before returning.
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

  // Takes the next word into `word`; `name` is set for an option (with its dashes) and left
  // empty for a positional word. Returns false when no words are left.
  bool Next(std::string& word, std::string& name) {
    name.clear();
    pending_value_.reset();
    while (next_ < args_.size()) {
      word = args_[next_++];
      // A lone "-" is shorter than two characters and so counts as positional. After "--" every
      // word does, which is how a file name or a search text that starts with a dash can be given.
      if (options_ended_ || word.size() < 2 || word[0] != '-') return true;
      if (word == "--") {
        options_ended_ = true;
        continue;
      }
      const size_t equals = word.find('=');
      // Only long options are split at "=", and at the first one, so "--output=a=b" gives the name
      // "--output" and the value "a=b". "-o=x" stays whole and ends up as an unknown option.
      if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
        pending_value_ = word.substr(equals + 1);
        word.resize(equals);
      }
      name = word;
      return true;
    }
    return false;
  }

  // Gives the value split off by Next if there is one, otherwise consumes the following word
  // whatever it looks like. That lets "-o -" work, but it also means "-o -y" names an output
  // called "-y". The optional keeps "--name=" (an empty value) apart from "--name" (no value yet,
  // so the next word is taken).
  std::string Value(const std::string& option) {
    if (pending_value_) {
      std::string value = *pending_value_;
      pending_value_.reset();
      return value;
    }
    if (next_ >= args_.size()) throw UsageError(option + " needs a value");
    return args_[next_++];
  }

  // An option that takes no value must not have been written as --name=VALUE.
  bool Flag(const std::string& option) const {
    // The result is true whenever this returns, so callers can assign it straight to their bool
    // field; "--quiet=no" throws instead of being read as either true or false.
    if (pending_value_) throw UsageError(option + " takes no value");
    return true;
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  bool options_ended_ = false;
  std::optional<std::string> pending_value_;
};

// Sorts the words into positional ones and options, which `option` takes (answering false for
// one it doesn't know). Returns false when --help was asked for.
bool ReadWords(const std::vector<std::string>& args, std::vector<std::string>& positional,
               const std::function<bool(const std::string&, ArgumentReader&)>& option) {
  ArgumentReader reader(args);
  std::string word, name;
  while (reader.Next(word, name)) {
    if (name.empty()) {
      positional.push_back(word);
    } else if (name == "-h" || name == "--help") {
      // Words are handled strictly left to right: "--help --scale 99" returns here before the
      // scale is looked at, while "--scale 99 --help" throws first. A "--help" that follows an
      // option needing a value is consumed as that value and never arrives here.
      return false;
    } else if (!option(name, reader)) {
      throw UsageError("unknown option " + name);
    }
  }
  return true;
}

// Reads an unsigned decimal number between `low` and `high`, both included. `what` is the option's
// name, used to open the error messages. Signs, spaces and points are refused because only digits
// pass.
int64_t ParseNumber(const std::string& what, const std::string& text, int64_t low, int64_t high) {
  // Eighteen digits stay below 10^18, which int64_t holds, so the loop below can't overflow and
  // the range check sees the true value. Leading zeros count towards the limit.
  if (text.empty() || text.size() > 18) throw UsageError(what + ": '" + text + "' is not a number");
  int64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      throw UsageError(what + ": '" + text + "' is not a whole number");
    }
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) {
    throw UsageError(what + ": " + text + " is outside " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

// Used beyond frame numbers too: it bounds crop cells, whole seconds, the parts of a rate and the
// hit count. As the largest int32_t it lets crop parts be narrowed to int without loss.
constexpr int64_t kMaxFrame = std::numeric_limits<int32_t>::max();
// Far beyond any display; keeps the tick arithmetic small.
constexpr int64_t kMaxFps = 1000;

}  // namespace

// The narrowing loses nothing, because the accepted value lies between two int bounds.
int ParseCount(const std::string& option, const std::string& text, int low, int high) {
  return static_cast<int>(ParseNumber(option, text, low, high));
}

// Splits at the first dash: "5" gives first and last 5, "5-9" gives 5 and 9, and "5-" leaves
// `last` unset, which means to the end. "-9" fails on its empty first part, and "5-9-12" fails
// because "9-12" isn't all digits. Whether the movie has those frames isn't checked here.
FrameSpan ParseFrameSpan(const std::string& text) {
  const std::string what = "--frames";
  const size_t dash = text.find('-');
  FrameSpan span;
  if (dash == std::string::npos) {
    span.first = ParseNumber(what, text, 0, kMaxFrame);
    span.last = span.first;
    return span;
  }
  span.first = ParseNumber(what, text.substr(0, dash), 0, kMaxFrame);
  const std::string last = text.substr(dash + 1);
  if (!last.empty()) {
    span.last = ParseNumber(what, last, 0, kMaxFrame);
    // Equal ends pass, since both are inclusive: "5-5" is one frame.
    if (*span.last < span.first) {
      throw UsageError("--frames " + text + ": the last frame comes before the first");
    }
  }
  return span;
}

CellRect ParseCellRect(const std::string& text) {
  int64_t parts[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = text.find(',', start);
    // The first three parts must be followed by a comma and the fourth must not, so this one test
    // refuses both too few and too many parts.
    if ((i < 3) != (comma != std::string::npos)) {
      throw UsageError("--crop wants X,Y,W,H in cells, e.g. --crop 0,0,40,12 (got '" + text + "')");
    }
    const std::string part = text.substr(start, i < 3 ? comma - start : std::string::npos);
    // The column and row may be 0, but the width and height start at 1, so a parsed rectangle is
    // never empty.
    parts[i] = ParseNumber("--crop", part, i < 2 ? 0 : 1, kMaxFrame);
    start = comma + 1;
  }
  return {static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
          static_cast<int>(parts[3])};
}

Rate ParseRate(const std::string& text) {
  const std::string what = "--fps";
  const size_t slash = text.find('/');
  // Each part is bounded as well, so that the tick arithmetic stays small; a part out of bounds
  // is told in the terms of the rate, as the help gives it.
  constexpr int64_t kMaxPart = 1000000;
  // Without a slash, `slash` is npos and substr returns the whole text. Zero is let through on
  // purpose here, so that "0" or "30/0" gets the fuller message below instead of a bare range
  // error.
  const int64_t numerator = ParseNumber(what, text.substr(0, slash), 0, kMaxFrame);
  const int64_t denominator =
      slash == std::string::npos ? 1 : ParseNumber(what, text.substr(slash + 1), 0, kMaxFrame);
  if (numerator == 0 || denominator == 0 || numerator > kMaxPart || denominator > kMaxPart) {
    throw UsageError("--fps " + text + ": give a rate above 0 and at most " +
                     std::to_string(kMaxFps) + " fps, as N or N/D up to " +
                     std::to_string(kMaxPart) + " each (e.g. 30 or 30000/1001)");
  }
  // Compares by multiplying, which avoids rounding: 30000/1001 passes as 30000 <= 1001000, 2000/2
  // passes at exactly 1000 fps, and 2000/1 is refused. The fraction is stored as written, not
  // reduced.
  if (numerator > kMaxFps * denominator) {
    throw UsageError("--fps " + text + " is faster than " + std::to_string(kMaxFps) + " fps");
  }
  Rate rate;
  rate.numerator = static_cast<unsigned>(numerator);
  rate.denominator = static_cast<unsigned>(denominator);
  return rate;
}

// Works on the digits as text and never goes through floating point, so the milliseconds are
// exact. Either side of the point may be missing, but not both: ".5" is 500 ms and "12." is 12000
// ms. ParseByteSize uses it as well, for thousandths of a unit.
Seconds ParseSeconds(const std::string& option, const std::string& text) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // The length has to be checked before the resize below, which would otherwise cut off a fourth
  // decimal without a word.
  if ((whole.empty() && fraction.empty()) || fraction.size() > 3) {
    throw UsageError(option + " wants seconds such as 12 or 12.5 (at most 3 decimals), got '" +
                     text + "'");
  }
  const int64_t seconds = whole.empty() ? 0 : ParseNumber(option, whole, 0, kMaxFrame);
  // Pads on the right, so that the digits count as thousandths: for "12.5" the fraction "5"
  // becomes "500" and the result is 12 * 1000 + 500 = 12500. Padding on the left would make it
  // 12005.
  fraction.resize(3, '0');
  return {seconds * 1000 + ParseNumber(option, fraction, 0, 999)};
}

// Splits the text into a leading run of digits and points and a unit in any case, then scales by
// the unit's bytes. The run is only checked once the unit is known, when ParseSeconds refuses
// things like "1.2.3M" or a bare "M".
uint64_t ParseByteSize(const std::string& text) {
  const std::string what = "--max-size";
  size_t digits = 0;
  while (digits < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.')) {
    ++digits;
  }
  std::string unit = text.substr(digits);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const struct {
    const char* names[3];
    uint64_t bytes;
  } kUnits[] = {{{"", "b", nullptr}, 1},
                {{"k", "kb", "kib"}, uint64_t{1} << 10},
                {{"m", "mb", "mib"}, uint64_t{1} << 20},
                {{"g", "gb", "gib"}, uint64_t{1} << 30}};
  for (const auto& u : kUnits) {
    for (const char* name : u.names) {
      // The null test must come first, as comparing a std::string with a null pointer is
      // undefined; the null fills the unused place in a row of three names.
      if (name == nullptr || unit != name) continue;
      const Seconds thousandths = ParseSeconds(what, text.substr(0, digits));
      // Whole units and thousandths apart: their product at once would pass 2^64 for sizes far
      // below it (777777776G).
      const uint64_t t = static_cast<uint64_t>(thousandths.milliseconds);
      // For "1.5M", t is 1500: 1 * 1048576 plus 500 * 1048576 / 1000 = 524288 gives 1572864 bytes.
      // Fractions of a byte are dropped.
      const uint64_t bytes = t / 1000 * u.bytes + t % 1000 * u.bytes / 1000;
      // This floor also keeps 0 from being returned, which RenderOptions::max_size uses for no
      // limit.
      if (bytes < 1024) throw UsageError(what + " " + text + " is too small for a video");
      return bytes;
    }
  }
  throw UsageError(what + " wants a size such as 10M, 500k or 2G (bytes in 1024s), got '" + text +
                   "'");
}

// Also refuses a missing output, so several movies can't be combined with --framemd5 alone. The
// message spells the placeholder out by hand and has to follow kNamePlaceholder if that changes.
void RequireNamePattern(const std::optional<std::string>& output) {
  if (!output || output->find(kNamePlaceholder) == std::string::npos) {
    throw UsageError(
        "several movies need an output pattern holding {name} (the movie's file name without "
        "its extension), e.g. -o 'out/{name}.mp4'");
  }
}

// A repeated option replaces its earlier value. The lambda answers false only for a name it
// doesn't know; a bad value throws from the helper that reads it.
std::optional<RenderOptions> ParseRenderArguments(const std::vector<std::string>& args) {
  RenderOptions options;
  std::vector<std::string> positional;
  const bool run =
      ReadWords(args, positional, [&](const std::string& name, ArgumentReader& reader) {
        if (name == "--dfdir") {
          options.dfdir = reader.Value(name);
        } else if (name == "--tileset") {
          options.tileset = reader.Value(name);
        } else if (name == "--colors") {
          options.colors = reader.Value(name);
        } else if (name == "--frames") {
          options.frames = ParseFrameSpan(reader.Value(name));
        } else if (name == "--from") {
          options.from = ParseSeconds(name, reader.Value(name));
        } else if (name == "--to") {
          options.to = ParseSeconds(name, reader.Value(name));
        } else if (name == "--fps") {
          options.fps = ParseRate(reader.Value(name));
        } else if (name == "--quality") {
          options.quality = ParseCount(name, reader.Value(name), kMinQuality, kMaxQuality);
        } else if (name == "--width") {
          options.width = ParseCount(name, reader.Value(name), kMinWidth, kMaxWidth);
        } else if (name == "--max-size") {
          options.max_size = ParseByteSize(reader.Value(name));
        } else if (name == "--exact") {
          options.exact = reader.Flag(name);
        } else if (name == "--skip") {
          options.skip = ParseCount(name, reader.Value(name), 0, 1000000);
        } else if (name == "--crop") {
          options.crop = ParseCellRect(reader.Value(name));
        } else if (name == "--scale") {
          options.scale = ParseCount(name, reader.Value(name), 1, kMaxScale);
        } else if (name == "-o" || name == "--output") {
          options.output = reader.Value(name);
        } else if (name == "--framemd5") {
          options.framemd5 = reader.Flag(name);
        } else if (name == "--print-ffmpeg-args") {
          options.print_ffmpeg_args = reader.Flag(name);
        } else if (name == "--threads") {
          // The lower bound is 1, so the 0 that stands for one per core can only come from the
          // default, not from the command line.
          options.threads = ParseCount(name, reader.Value(name), 1, kMaxThreads);
        } else if (name == "-q" || name == "--quiet") {
          options.quiet = reader.Flag(name);
        } else if (name == "-y" || name == "--yes") {
          options.replace = reader.Flag(name);
        } else if (name == "--skip-existing") {
          options.skip_existing = reader.Flag(name);
        } else if (name == "--plugin") {
          options.plugin = reader.Value(name);
        } else if (name == "--ffmpeg") {
          options.ffmpeg = reader.Value(name);
          // Recorded apart from the name because "--ffmpeg ffmpeg" gives the same string as the
          // default, yet still asks for the external program.
          options.ffmpeg_given = true;
        } else {
          return false;
        }
        return true;
      });
  // Must come before the checks below, or "render --help" would complain about the missing movie.
  if (!run) return std::nullopt;
  if (positional.empty()) throw UsageError("render needs a movie file");
  options.movie = positional[0];
  options.movies = positional;
  // Counts words only. A single folder passes, since telling a folder from a file would mean
  // looking at the disk.
  if (positional.size() > 1) RequireNamePattern(options.output);
  if (options.replace && options.skip_existing) {
    throw UsageError("-y replaces an existing output and --skip-existing keeps it: give one");
  }
  if (options.framemd5 && options.output) {
    throw UsageError("--framemd5 prints digests instead of writing -o; give one of them");
  }
  // Compares with the default, so an explicit "--scale 1" is accepted; "--skip 0" beside --fps
  // passes below in the same way.
  if (options.framemd5 && (options.crop || options.scale != 1)) {
    throw UsageError("--framemd5 digests the plug-in's own frames; leave out --crop and --scale");
  }
  if (options.frames && (options.from || options.to)) {
    throw UsageError("give the span either in frames (--frames) or in seconds (--from, --to)");
  }
  // Equal times are refused too, as the span stops before --to. With only one of the two given
  // there is nothing to compare.
  if (options.from && options.to && options.to->milliseconds <= options.from->milliseconds) {
    throw UsageError("--to must come after --from");
  }
  if (options.fps && options.skip != 0) {
    throw UsageError("--fps sets the rate itself; leave out --skip");
  }
  if (!options.framemd5 && !options.print_ffmpeg_args && !options.output) {
    throw UsageError("render needs -o OUT (or --framemd5)");
  }
  return options;
}

std::optional<InfoOptions> ParseInfoArguments(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  // The lambda knows no option, so anything but -h and --help that looks like one is refused by
  // ReadWords.
  if (!ReadWords(args, positional, [](const std::string&, ArgumentReader&) { return false; })) {
    return std::nullopt;
  }
  if (positional.size() != 1) throw UsageError("info takes one movie file");
  return InfoOptions{positional[0]};
}

namespace {

// IN OUT, -q and -y: the words of unwrap and of repair.
std::optional<UnwrapOptions> ParseInOut(const std::vector<std::string>& args,
                                        const std::string& command) {
  UnwrapOptions options;
  std::vector<std::string> positional;
  const bool run =
      ReadWords(args, positional, [&](const std::string& name, ArgumentReader& reader) {
        if (name == "-q" || name == "--quiet") {
          options.quiet = reader.Flag(name);
        } else if (name == "-y" || name == "--yes") {
          options.replace = reader.Flag(name);
        } else {
          return false;
        }
        return true;
      });
  if (!run) return std::nullopt;
  // `command` serves only this message; the two subcommands parse identically.
  if (positional.size() != 2) throw UsageError(command + " takes an input file and an output file");
  options.input = positional[0];
  options.output = positional[1];
  return options;
}

}  // namespace

std::optional<UnwrapOptions> ParseUnwrapArguments(const std::vector<std::string>& args) {
  return ParseInOut(args, "unwrap");
}

std::optional<RepairOptions> ParseRepairArguments(const std::vector<std::string>& args) {
  return ParseInOut(args, "repair");
}

namespace {

// Shared by text and play. A false result falls through to ReadWords, which reports the unknown
// option. The clash is tested after each assignment, so it is caught in either order, while
// repeating the same option just replaces its value. ParseRenderArguments reads these two names
// itself and accepts both together.
bool ReadPaletteOption(const std::string& name, ArgumentReader& reader, PaletteChoice& palette) {
  if (name == "--dfdir") {
    palette.dfdir = reader.Value(name);
  } else if (name == "--colors") {
    palette.colors = reader.Value(name);
  } else {
    return false;
  }
  if (palette.dfdir && palette.colors) throw UsageError("give --dfdir or --colors, not both");
  return true;
}

}  // namespace

std::optional<TextOptions> ParseTextArguments(const std::vector<std::string>& args) {
  TextOptions options;
  std::vector<std::string> positional;
  const bool run =
      ReadWords(args, positional, [&](const std::string& name, ArgumentReader& reader) {
        if (name == "--frame") {
          options.frame = ParseNumber(name, reader.Value(name), 0, kMaxFrame);
        } else if (name == "--from") {
          options.from = ParseSeconds(name, reader.Value(name));
        } else if (name == "--to") {
          options.to = ParseSeconds(name, reader.Value(name));
        } else if (name == "--ansi") {
          options.ansi = reader.Flag(name);
        } else {
          return ReadPaletteOption(name, reader, options.palette);
        }
        return true;
      });
  if (!run) return std::nullopt;
  if (positional.size() != 1) throw UsageError("text takes one movie file");
  if (options.frame && (options.from || options.to)) {
    throw UsageError("give --frame or --from and --to, not both");
  }
  // Has to wait until all words are read, because --ansi may come after the palette options.
  if ((options.palette.dfdir || options.palette.colors) && !options.ansi) {
    throw UsageError("--dfdir and --colors give the colours of --ansi");
  }
  options.movie = positional[0];
  return options;
}

std::optional<FindOptions> ParseFindArguments(const std::vector<std::string>& args) {
  FindOptions options;
  std::vector<std::string> positional;
  const bool run =
      ReadWords(args, positional, [&](const std::string& name, ArgumentReader& reader) {
        if (name == "-i" || name == "--ignore-case") {
          options.ignore_case = reader.Flag(name);
        } else if (name == "--first") {
          // --first and -m write the same field, so the later one wins: "--first -m 5" stops after
          // 5 hits. -m starts at 1, which leaves 0 to the default, every hit.
          options.max_hits = reader.Flag(name) ? 1 : 0;
        } else if (name == "-m" || name == "--max-count") {
          options.max_hits =
              static_cast<size_t>(ParseNumber(name, reader.Value(name), 1, kMaxFrame));
        } else if (name == "--json") {
          options.json = reader.Flag(name);
        } else {
          return false;
        }
        return true;
      });
  if (!run) return std::nullopt;
  if (positional.size() != 2) throw UsageError("find takes a movie file and a text");
  // An empty word is a valid positional one for ReadWords, so it has to be refused here. A text
  // starting with a dash needs "--" before it, as in: find fort.cmv -- -x
  if (positional[1].empty()) throw UsageError("find needs a text that is not empty");
  options.movie = positional[0];
  options.text = positional[1];
  return options;
}

std::optional<PlayOptions> ParsePlayArguments(const std::vector<std::string>& args) {
  PlayOptions options;
  std::vector<std::string> positional;
  const bool run =
      ReadWords(args, positional, [&](const std::string& name, ArgumentReader& reader) {
        if (name == "--from") {
          options.from = ParseSeconds(name, reader.Value(name));
          return true;
        }
        // Unlike in text, the palette options stand on their own here, with no --ansi to require.
        return ReadPaletteOption(name, reader, options.palette);
      });
  if (!run) return std::nullopt;
  if (positional.size() != 1) throw UsageError("play takes one movie file");
  options.movie = positional[0];
  return options;
}

}  // namespace glyphreel::cli
