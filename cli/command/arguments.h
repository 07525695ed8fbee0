#pragma once
// The command line of each subcommand, parsed into plain values. Nothing here touches a file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphreel::cli {

inline constexpr int kDefaultQuality = 8;

// A rectangle of movie cells: left column, top row, columns, rows.
struct CellRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// --frames A-B (both inclusive), A- (to the end) or A (that one frame).
struct FrameSpan {
  int64_t first = 0;
  std::optional<int64_t> last;
};

// A rate as a fraction, e.g. 30/1 or 30000/1001.
struct Rate {
  unsigned numerator = 0;
  unsigned denominator = 1;
};

// A time in seconds as written, kept exact: `units` / 1000.
struct Seconds {
  int64_t milliseconds = 0;
};

struct RenderOptions {
  std::string movie;
  // Every movie or folder named; more than one, or a folder, is a batch (batch_render.h).
  std::vector<std::string> movies;
  bool skip_existing = false;  // a batch leaves out the movies whose output exists
  std::optional<std::string> dfdir;
  std::optional<std::string> tileset;
  std::optional<std::string> colors;
  std::optional<FrameSpan> frames;
  std::optional<Seconds> from;  // --from and --to: a span in seconds instead of frame numbers
  std::optional<Seconds> to;
  int skip = 0;
  std::optional<CellRect> crop;
  int scale = 1;
  std::optional<std::string> output;
  std::optional<Rate> fps;  // a video's own rate
  int quality = kDefaultQuality;
  std::optional<int> width;  // a video resized to this width
  uint64_t max_size = 0;     // bytes a video may take; 0: no limit
  bool exact = false;        // full-colour 4:4:4 at the picture's own size
  bool framemd5 = false;
  bool print_ffmpeg_args = false;
  int threads = 0;  // 0: one per core
  bool quiet = false;
  bool replace = false;  // -y: an existing output may be replaced
  std::optional<std::string> plugin;
  std::string ffmpeg = "ffmpeg";
  bool ffmpeg_given = false;  // videos go through that program, not the built-in encoder
};

struct InfoOptions {
  std::string movie;
};

struct UnwrapOptions {
  std::string input;
  std::string output;
  bool quiet = false;
  bool replace = false;  // -y: an existing output may be replaced
};

// repair takes the same words as unwrap.
using RepairOptions = UnwrapOptions;

// The look the text commands colour cells with: a game folder's colors.txt or a palette file;
// neither, the game's default colours that come with Glyphreel.
struct PaletteChoice {
  std::optional<std::string> dfdir;
  std::optional<std::string> colors;
};

struct TextOptions {
  std::string movie;
  std::optional<int64_t> frame;  // that frame's rows alone
  std::optional<Seconds> from;
  std::optional<Seconds> to;
  bool ansi = false;  // 24-bit colour escapes
  PaletteChoice palette;
};

struct FindOptions {
  std::string movie;
  std::string text;
  bool ignore_case = false;
  size_t max_hits = 0;  // 0: every hit; --first is 1
  bool json = false;
};

struct PlayOptions {
  std::string movie;
  std::optional<Seconds> from;
  PaletteChoice palette;
};

// What stands for each movie's name in a batch's output pattern; RequireNamePattern throws
// UsageError unless `output` holds it.
inline constexpr char kNamePlaceholder[] = "{name}";
void RequireNamePattern(const std::optional<std::string>& output);

// Each returns nullopt when --help was asked for; throws UsageError for anything malformed.
std::optional<RenderOptions> ParseRenderArguments(const std::vector<std::string>& args);
std::optional<InfoOptions> ParseInfoArguments(const std::vector<std::string>& args);
std::optional<UnwrapOptions> ParseUnwrapArguments(const std::vector<std::string>& args);
std::optional<RepairOptions> ParseRepairArguments(const std::vector<std::string>& args);
std::optional<TextOptions> ParseTextArguments(const std::vector<std::string>& args);
std::optional<FindOptions> ParseFindArguments(const std::vector<std::string>& args);
std::optional<PlayOptions> ParsePlayArguments(const std::vector<std::string>& args);

// The pieces, for the tests.
FrameSpan ParseFrameSpan(const std::string& text);
CellRect ParseCellRect(const std::string& text);
Rate ParseRate(const std::string& text);
Seconds ParseSeconds(const std::string& option, const std::string& text);
uint64_t ParseByteSize(const std::string& text);
int ParseCount(const std::string& option, const std::string& text, int low, int high);

extern const char kRenderHelp[];
extern const char kInfoHelp[];
extern const char kUnwrapHelp[];
extern const char kRepairHelp[];
extern const char kMainHelp[];
extern const char kTextHelp[];
extern const char kFindHelp[];
extern const char kPlayHelp[];

inline constexpr int kMaxScale = 16;
inline constexpr int kMinQuality = 1;
inline constexpr int kMaxQuality = 10;
inline constexpr int kMinWidth = 16;
inline constexpr int kMaxWidth = 7680;
inline constexpr int kMaxThreads = 256;

}  // namespace glyphreel::cli
