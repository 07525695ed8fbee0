/*
 * Runs one subcommand and turns its outcome into an exit status. Dispatch picks a function by the
 * first argument and hands it the remaining ones; the info, render, unwrap and repair functions
 * parse them, print their help when the parser returns no options, and otherwise do the work.
 * Failures travel as exceptions up to RunCommandLine, which writes the message and chooses the
 * status.
 */
#include "dispatch/command_line.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "command/arguments.h"
#include "command/refusal_hints.h"
#include "errors/command_errors.h"
#include "files/file_name.h"
#include "glyphreel_version.h"
#include "movie_tools/movie_repair.h"
#include "movie_tools/unwrap.h"
#include "movies/movie_info.h"
#include "platform/platform.h"
#include "refusal.h"
#include "render/batch_render.h"
#include "render/render_command.h"
#include "screen/screen_commands.h"
#include "terminal/replace_prompt.h"

namespace glyphreel::cli {
namespace {

constexpr int kFailure = 1;
// Also the status for a failed find, whose 1 is taken by "not found".
constexpr int kUsage = 2;

// fputs writes the text as it is, so a percent sign in a help text or a file name is not read as a
// format.
void Print(std::FILE* out, const std::string& text) { std::fputs(text.c_str(), out); }

// The plug-in's messages already say who speaks ("Glyphreel: ..."); ours get our prefix.
void ReportError(const std::string& message) {
  if (IsPluginMessage(message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
  } else {
    std::fprintf(stderr, "glyphreel: %s\n", message.c_str());
  }
}

int RunInfo(const std::vector<std::string>& args) {
  const auto options = ParseInfoArguments(args);
  if (!options) {
    Print(stdout, kInfoHelp);
    return 0;
  }
  MovieSummary summary;
  try {
    summary = SummarizeMovieFile(options->movie);
  } catch (const Refusal& refusal) {
    // The hint goes behind the original words, so the message still opens as the plug-in wrote it
    // and ReportError can tell whose it is.
    throw Refusal(refusal.what() + MovieHint(refusal.what(), options->movie));
  }
  Print(stdout, FormatMovieSummary(options->movie, summary));
  // Standard output is buffered, so a full disk may show up only at the flush; without this test
  // info would report success for a lost summary.
  if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
  return 0;
}

int RunRenderCommand(const std::vector<std::string>& args) {
  const auto options = ParseRenderArguments(args);
  if (!options) {
    Print(stdout, kRenderHelp);
    return 0;
  }
  // A batch returns a status of its own, while a single render reports failure by throwing, so
  // coming back from it means 0.
  if (IsBatchRender(*options)) return RunBatchRender(*options);
  RunRender(*options);
  return 0;
}

// Both commands write a new file beside the one they read; naming the input as the output is a
// slip, whatever -y says.
void RefuseWritingTheInput(const UnwrapOptions& options, const char* command) {
  std::error_code error;
  // equivalent compares the files themselves, so "./a.cmv" and "a.cmv" match, as do links to one
  // file. An output that does not exist yet yields false with the error set, and the command goes
  // on.
  if (std::filesystem::equivalent(files::PathOfName(options.input),
                                  files::PathOfName(options.output), error)) {
    throw CommandError(std::string(command) + " writes a new file: give an output other than '" +
                       options.input + "'");
  }
}

int RunUnwrap(const std::vector<std::string>& args) {
  const auto options = ParseUnwrapArguments(args);
  if (!options) {
    Print(stdout, kUnwrapHelp);
    return 0;
  }
  // Stands before ConfirmReplacing, so that nobody is asked whether to replace the very movie
  // about to be read.
  RefuseWritingTheInput(*options, "unwrap");
  ConfirmReplacing(options->output, options->replace);
  // The callback lets the work ask whether a stop signal has come in; zero means none.
  const UnwrapResult result =
      UnwrapMovie(options->input, options->output, [] { return platform::StopSignal() != 0; });
  if (!options->quiet) {
    std::printf("unwrapped '%s' (%" PRIu64 " bytes) into '%s' (%" PRIu64 " bytes)\n",
                options->input.c_str(), result.input_bytes, options->output.c_str(),
                result.output_bytes);
    if (result.ignored_trailing_bytes > 0) {
      std::printf("%" PRIu64 " bytes after the compressed data were left out\n",
                  result.ignored_trailing_bytes);
    }
  }
  return 0;
}

int RunRepair(const std::vector<std::string>& args) {
  const auto options = ParseRepairArguments(args);
  if (!options) {
    Print(stdout, kRepairHelp);
    return 0;
  }
  RefuseWritingTheInput(*options, "repair");
  ConfirmReplacing(options->output, options->replace);
  const RepairReport report =
      RepairMovie(options->input, options->output, [] { return platform::StopSignal() != 0; });
  if (!options->quiet) {
    // An intact movie is still written to the output, so the command leaves a file there in both
    // cases.
    if (report.intact) {
      std::printf("'%s' is intact: copied with all %" PRId64 " frames into '%s'\n",
                  options->input.c_str(), report.frames_kept, options->output.c_str());
    } else {
      std::printf("kept %" PRId64 " frames of '%s' in '%s'\n", report.frames_kept,
                  options->input.c_str(), options->output.c_str());
      for (const std::string& line : report.dropped) std::printf("dropped: %s\n", line.c_str());
    }
  }
  return 0;
}

// Where the plug-in is, so that an installation can be checked at a glance.
void PrintPluginPlace() {
  // A missing plug-in is an answer here, not a failure: catching CommandError keeps --version at
  // status 0.
  try {
    std::printf("plug-in %s\n", FindPlugin().c_str());
  } catch (const CommandError&) {
    std::printf("plug-in not found (give one with render --plugin PATH)\n");
  }
}

int Dispatch(const std::vector<std::string>& args) {
  // Help that was not asked for goes to standard error with the usage status; requested help goes
  // to standard output with 0. Returning here also makes args[0] and begin() + 1 below valid.
  if (args.empty()) {
    Print(stderr, kMainHelp);
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--version" || command == "-V") {
    std::printf("glyphreel %s\n", GLYPHREEL_VERSION);
    PrintPluginPlace();
    return 0;
  }
  if (command == "-h" || command == "--help" || command == "help") {
    Print(stdout, kMainHelp);
    return 0;
  }
  if (command == "info") return RunInfo(rest);
  if (command == "render") return RunRenderCommand(rest);
  if (command == "unwrap") return RunUnwrap(rest);
  if (command == "repair") return RunRepair(rest);
  if (command == "text") return RunTextCommand(rest);
  if (command == "find") return RunFindCommand(rest);
  if (command == "play") return RunPlayCommand(rest);
  throw UsageError("unknown command '" + command +
                   "' (find, info, play, render, repair, text or unwrap)");
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  // Copied outside the try block because the failure status and the usage handler below both need
  // the name.
  const std::string command = args.empty() ? std::string() : args[0];
  // find answers 1 for "not found", as grep does, so its failures say 2.
  const int failure = command == "find" ? kUsage : kFailure;
  // The first matching handler wins, so the specific types have to stand before std::exception.
  try {
    return Dispatch(args);
  } catch (const UsageError& error) {
    ReportError(error.what());
    // A known subcommand is named in the advice, as in 'glyphreel info --help'; an unknown or
    // absent one gives 'glyphreel --help'. The temporary string behind c_str() lives until the
    // fprintf call is over.
    std::fprintf(stderr, "Try 'glyphreel %s--help'.\n",
                 command == "info" || command == "render" || command == "unwrap" ||
                         command == "repair" || command == "text" || command == "find" ||
                         command == "play"
                     ? (command + " ").c_str()
                     : "");
    return kUsage;
  } catch (const Interrupted&) {
    std::fprintf(stderr, "glyphreel: interrupted\n");
    // With no signal recorded, 2, the number of SIGINT, stands in, which makes 130 by the rule of
    // 128 plus the number.
    return platform::ExitStatusForSignal(platform::StopSignal() ? platform::StopSignal() : 2);
  } catch (const std::bad_alloc&) {
    ReportError(kOutOfMemory);
  } catch (const std::exception& error) {
    // Refusal, PluginError, CommandError and the rest.
    ReportError(error.what());
  }
  // Reached from the last two handlers; the others return a status themselves.
  return failure;
}

}  // namespace glyphreel::cli
