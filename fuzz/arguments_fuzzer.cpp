// The command line: the words of each subcommand, and each of the readers of a number-like
// value (--frames, --crop, --fps, --from/--to, --max-size) on its own, held to what it promises.
// The first byte picks which; the rest are the words, split at NUL bytes. Nothing but a
// UsageError may come out of a reader, and what it returns is in its range; a --max-size is
// exactly the bytes its text says, or refused.
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "errors/command_errors.h"
#include "fuzz_check.h"

namespace {

using namespace glyphreel::cli;

constexpr int64_t kMaxFrame = std::numeric_limits<int32_t>::max();

std::vector<std::string> Words(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  return words;
}

void CheckRender(const RenderOptions& o) {
  FUZZ_CHECK(o.scale >= 1 && o.skip >= 0 && o.threads >= 0, "scale, skip or threads");
  if (o.frames) FUZZ_CHECK(!o.frames->last || *o.frames->last >= o.frames->first, "frames");
  if (o.from && o.to) FUZZ_CHECK(o.to->milliseconds > o.from->milliseconds, "--from, --to");
  FUZZ_CHECK(o.output || o.framemd5 || o.print_ffmpeg_args, "nothing to write");
}

// The exact bytes of a --max-size text as the help describes it: a number with at most three
// decimals, then a unit of 1, 1024, 1024^2 or 1024^3; 0 when it says none.
unsigned __int128 ExactBytes(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.')) {
    ++digits;
  }
  std::string unit = text.substr(digits);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  unsigned __int128 scale = 0;
  if (unit.empty() || unit == "b") scale = 1;
  if (unit == "k" || unit == "kb" || unit == "kib") scale = 1 << 10;
  if (unit == "m" || unit == "mb" || unit == "mib") scale = 1 << 20;
  if (unit == "g" || unit == "gb" || unit == "gib") scale = 1 << 30;
  const std::string number = text.substr(0, digits);
  const size_t point = number.find('.');
  const std::string whole = number.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : number.substr(point + 1);
  if (scale == 0 || (whole.empty() && fraction.empty()) || fraction.size() > 3 ||
      fraction.find('.') != std::string::npos || whole.size() > 18) {
    return 0;
  }
  unsigned __int128 thousandths = 0;
  for (char c : whole) thousandths = thousandths * 10 + unsigned(c - '0');
  if (thousandths > static_cast<uint64_t>(kMaxFrame)) return 0;
  for (size_t i = 0; i < 3; ++i) {
    thousandths = thousandths * 10 + (i < fraction.size() ? unsigned(fraction[i] - '0') : 0);
  }
  return thousandths * scale / 1000;
}

void CheckPiece(int which, const std::string& text) {
  switch (which) {
    case 3: {
      const FrameSpan span = ParseFrameSpan(text);
      FUZZ_CHECK(span.first >= 0 && span.first <= kMaxFrame, "first frame");
      FUZZ_CHECK(!span.last || (*span.last >= span.first && *span.last <= kMaxFrame), "last frame");
      break;
    }
    case 4: {
      const CellRect crop = ParseCellRect(text);
      FUZZ_CHECK(crop.x >= 0 && crop.y >= 0 && crop.width >= 1 && crop.height >= 1, "crop");
      break;
    }
    case 5: {
      const Rate rate = ParseRate(text);
      FUZZ_CHECK(rate.numerator >= 1 && rate.denominator >= 1 &&
                     rate.numerator <= uint64_t{1000} * rate.denominator,
                 "rate " + std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator));
      break;
    }
    case 6: {
      const Seconds seconds = ParseSeconds("--from", text);
      FUZZ_CHECK(seconds.milliseconds >= 0 && seconds.milliseconds / 1000 <= kMaxFrame, "seconds");
      break;
    }
    default: {
      const unsigned __int128 exact = ExactBytes(text);
      uint64_t bytes = 0;
      try {
        bytes = ParseByteSize(text);
      } catch (const UsageError&) {
        FUZZ_CHECK(exact < 1024 || exact > std::numeric_limits<uint64_t>::max(),
                   "--max-size " + text + " refused");
        return;
      }
      FUZZ_CHECK(bytes == exact, "--max-size " + text + " read as " + std::to_string(bytes));
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 8;
  std::vector<std::string> words = Words(data + 1, size - 1);
  try {
    switch (which) {
      case 0:
        if (const auto options = ParseRenderArguments(words)) CheckRender(*options);
        break;
      case 1:
        if (const auto options = ParseInfoArguments(words)) FUZZ_CHECK(true, "");
        break;
      case 2:
        if (const auto options = ParseRepairArguments(words)) {
          FUZZ_CHECK(!options->input.empty() || !options->output.empty() || words.size() >= 2,
                     "in and out");
        }
        break;
      default:
        CheckPiece(which, words[0]);
        break;
    }
  } catch (const UsageError& error) {
    FUZZ_CHECK(std::string(error.what()).size() > 0, "an empty message");
  }
  return 0;
}
