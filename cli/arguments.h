#pragma once
// The command line of each subcommand, parsed into plain values. Nothing here touches a file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyphreel::cli {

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

struct RenderOptions {
  std::string movie;
  std::optional<std::string> dfdir;
  std::optional<std::string> tileset;
  std::optional<std::string> colors;
  std::optional<FrameSpan> frames;
  int skip = 0;
  std::optional<CellRect> crop;
  int scale = 1;
  std::optional<std::string> output;
  bool framemd5 = false;
  bool print_ffmpeg_args = false;
  int threads = 0;  // 0: one per core
  bool quiet = false;
  bool replace = false;  // -y: an existing output may be replaced
  std::optional<std::string> plugin;
  std::string ffmpeg = "ffmpeg";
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

// Each returns nullopt when --help was asked for; throws UsageError for anything malformed.
std::optional<RenderOptions> ParseRenderArguments(const std::vector<std::string>& args);
std::optional<InfoOptions> ParseInfoArguments(const std::vector<std::string>& args);
std::optional<UnwrapOptions> ParseUnwrapArguments(const std::vector<std::string>& args);
std::optional<RepairOptions> ParseRepairArguments(const std::vector<std::string>& args);

// The pieces, for the tests.
FrameSpan ParseFrameSpan(const std::string& text);
CellRect ParseCellRect(const std::string& text);
int ParseCount(const std::string& option, const std::string& text, int low, int high);

extern const char kRenderHelp[];
extern const char kInfoHelp[];
extern const char kUnwrapHelp[];
extern const char kRepairHelp[];
extern const char kMainHelp[];

inline constexpr int kMaxScale = 16;
inline constexpr int kMaxThreads = 256;

}  // namespace glyphreel::cli
