/*
 * Renders many movies in one run, one video each, and carries on past a movie that fails.
 * RunBatchRender expands folders into movies, gives each an output name from the pattern, and
 * deals with name clashes, existing files and the plug-in before the first render. It then hands
 * the movies to RenderMovie one after another, with one progress line shared out by file size. An
 * Outcome per movie, in the order of the movies, carries the state from planning through rendering
 * to the closing summary and the return value.
 */
#include "render/batch_render.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "errors/command_errors.h"
#include "files/file_name.h"
#include "platform/platform.h"
#include "refusal.h"
#include "render/render_command.h"
#include "terminal/progress_bar.h"
#include "terminal/replace_prompt.h"

namespace glyphreel::cli {
namespace {

namespace fs = std::filesystem;

std::string LowerCase(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so each byte passes through
  // unsigned char first: where char is signed, the bytes of non-ASCII names are negative.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsMovieName(const fs::path& path) {
  const std::string extension = LowerCase(files::NameOfPath(path.extension()));
  return extension == ".cmv" || extension == ".ccmv";
}

bool IsFolder(const std::string& path) {
  // With the error code, a path that is missing or cannot be looked up gives false instead of
  // throwing, so such a word counts as a movie, not as a folder.
  std::error_code error;
  return fs::is_directory(files::PathOfName(path), error);
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(files::PathOfName(path), error);
}

// Two outputs that are one file, as the file system would see them.
std::string SameFileKey(const std::string& path) {
  // lexically_normal gives every separator one spelling.
  std::string key = files::NameOfPath(files::PathOfName(path).lexically_normal());
#if defined(_WIN32) || defined(__APPLE__)
  key = LowerCase(key);  // file names that differ only in case are one file there
#endif
  return key;
}

// A movie's file size weighs its share of the progress line: the time a render takes grows
// with the frames and changes the file holds.
double Weight(const std::string& movie) {
  std::error_code error;
  const uintmax_t size = fs::file_size(files::PathOfName(movie), error);
  // The added 1 gives an empty file a weight too, and an unreadable size counts as 1, so the total
  // is above zero whenever a movie is to be rendered.
  return error ? 1.0 : static_cast<double>(size) + 1.0;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What happened to one movie.
struct Outcome {
  std::string movie;
  std::string output;
  // Starts as kNotRendered, so movies that a stop keeps from being drawn need no marking.
  // PrintSummary uses the values 0 to 3 as indexes into its counts: a new kind needs a larger
  // array there.
  enum Kind { kWritten, kSkipped, kFailed, kNotRendered } kind = kNotRendered;
  std::string reason;
};

// News printed while the line shows: above it, or plainly where there is none.
void Tell(ProgressBar& progress, const std::string& text) {
  if (progress.enabled()) {
    progress.Note(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void PrintSummary(const std::vector<Outcome>& outcomes, bool interrupted) {
  int counts[4] = {};
  for (const Outcome& outcome : outcomes) ++counts[outcome.kind];
  std::string line = (interrupted ? "interrupted: " : "rendered ") +
                     std::to_string(outcomes.size()) +
                     (outcomes.size() == 1 ? " movie: " : " movies: ") +
                     std::to_string(counts[Outcome::kWritten]) + " written, " +
                     std::to_string(counts[Outcome::kSkipped]) + " skipped, " +
                     std::to_string(counts[Outcome::kFailed]) + " failed";
  if (interrupted) line += ", " + std::to_string(counts[Outcome::kNotRendered]) + " not rendered";
  std::fprintf(stderr, "%s\n", line.c_str());
  for (const Outcome& outcome : outcomes) {
    if (outcome.kind == Outcome::kSkipped) {
      std::fprintf(stderr, "  skipped '%s': '%s' exists\n", outcome.movie.c_str(),
                   outcome.output.c_str());
    } else if (outcome.kind == Outcome::kFailed) {
      // RunBatchRender has already printed the whole reason through Tell, so its first line is
      // enough here.
      std::fprintf(stderr, "  failed '%s': %s\n", outcome.movie.c_str(),
                   FirstLine(outcome.reason).c_str());
    }
  }
}

}  // namespace

// A single movie is a batch too when existing outputs are to be skipped or the output holds the
// placeholder. The folder test comes last, as it alone asks the file system.
bool IsBatchRender(const RenderOptions& options) {
  if (options.movies.size() > 1 || options.skip_existing) return true;
  if (options.output && options.output->find(kNamePlaceholder) != std::string::npos) return true;
  return std::any_of(options.movies.begin(), options.movies.end(), IsFolder);
}

std::vector<std::string> BatchMovies(const std::vector<std::string>& words) {
  std::vector<std::string> movies;
  for (const std::string& word : words) {
    if (!IsFolder(word)) {
      movies.push_back(word);
      continue;
    }
    std::vector<std::string> found;
    std::error_code error;
    // The constructor and increment both report through the error code. It is tested before an
    // entry is touched and again after the loop, so a folder that could be read only halfway is
    // refused rather than rendered in part.
    for (fs::directory_iterator entry(files::PathOfName(word), error), end; !error && entry != end;
         entry.increment(error)) {
      // An unreadable or broken entry is kept, to be reported with the others' results.
      std::error_code kind;
      if (IsMovieName(entry->path()) && !entry->is_directory(kind)) {
        found.push_back(files::NameOfPath(entry->path()));
      }
    }
    if (error) throw CommandError("cannot read the folder '" + word + "': " + error.message());
    if (found.empty()) throw CommandError("the folder '" + word + "' holds no .cmv or .ccmv movie");
    // Directory order is unspecified, so each folder's names are sorted on their own; the order of
    // the words themselves is kept.
    std::sort(found.begin(), found.end());
    movies.insert(movies.end(), found.begin(), found.end());
  }
  return movies;
}

std::string BatchOutput(const std::string& pattern, const std::string& movie) {
  const std::string name = files::NameOfPath(files::PathOfName(movie).stem());
  std::string output;
  size_t from = 0;
  // With the pattern 'out/{name}.mp4' and the movie 'films/a.cmv', the placeholder is found at 4,
  // 'out/a' is appended, and from moves to 4 + 6 = 10, which leaves '.mp4' for the return. sizeof
  // counts the closing null, hence the - 1. The search runs over the pattern alone, so a
  // placeholder inside a movie's own name is not replaced again.
  for (size_t at; (at = pattern.find(kNamePlaceholder, from)) != std::string::npos;
       from = at + sizeof kNamePlaceholder - 1) {
    output += pattern.substr(from, at - from) + name;
  }
  return output + pattern.substr(from);
}

// Returns 1 when at least one movie failed, else 0; a refused batch and a stop leave by exception
// instead.
int RunBatchRender(const RenderOptions& options) {
  // Everything that can refuse the batch does so before the first movie is drawn.
  if (options.framemd5 || options.print_ffmpeg_args) {
    throw UsageError("--framemd5 and --print-ffmpeg-args take one movie, not a batch");
  }
  // One movie named as it is may go to a plain file name.
  if (options.movies.size() != 1 || IsFolder(options.movies[0])) {
    RequireNamePattern(options.output);
  }
  const std::string pattern = options.output.value_or("");
  const std::optional<OutputTarget> target = CheckRenderOptions(options);
  if (!target || target->kind != OutputKind::kVideo) {
    throw UsageError(
        "a batch writes one video per movie: -o 'out/{name}.mp4' (or .mkv, .webm, "
        ".gif)");
  }
  const std::vector<std::string> movies = BatchMovies(options.movies);
  std::vector<Outcome> outcomes;
  std::map<std::string, const Outcome*> by_output;
  // by_output keeps pointers into outcomes, so the vector must not grow past this reservation: a
  // reallocation would leave them dangling.
  outcomes.reserve(movies.size());
  for (const std::string& movie : movies) {
    Outcome& outcome = outcomes.emplace_back();
    outcome.movie = movie;
    outcome.output = BatchOutput(pattern, movie);
    // emplace leaves an earlier entry as it is, so on a clash place still leads to the first movie
    // that claimed the file, and the message can name both.
    const auto [place, fresh] = by_output.emplace(SameFileKey(outcome.output), &outcome);
    if (!fresh) {
      throw UsageError("'" + place->second->movie + "' and '" + movie +
                       "' would both be written to '" + outcome.output +
                       "': give each movie a name of its own");
    }
  }
  std::vector<std::string> replaced;
  double total = 0;
  // Skipped movies add nothing to the total, so the shares of the others add up to about 1.
  for (Outcome& outcome : outcomes) {
    if (!Exists(outcome.output)) {
      total += Weight(outcome.movie);
    } else if (options.skip_existing) {
      outcome.kind = Outcome::kSkipped;
    } else {
      replaced.push_back(outcome.output);
      total += Weight(outcome.movie);
    }
  }
  ConfirmReplacing(replaced, options.replace);
  // The plug-in is looked for once: without it, no movie would render.
  RenderOptions each = options;
  if (!each.plugin) each.plugin = FindPlugin();
  each.replace = true;  // asked above, once for all

  ProgressBar progress("", 0, !options.quiet && platform::IsTerminal(stderr), stderr);
  bool interrupted = false;
  double before = 0;
  size_t number = 0;
  const size_t to_render =
      static_cast<size_t>(std::count_if(outcomes.begin(), outcomes.end(), [](const Outcome& o) {
        return o.kind != Outcome::kSkipped;
      }));
  for (Outcome& outcome : outcomes) {
    if (outcome.kind == Outcome::kSkipped) continue;
    if (interrupted || platform::StopSignal() != 0) {
      interrupted = true;
      continue;
    }
    // Files of 299 and 99 bytes weigh 300 and 100, so the first gets 0.75 of the line and the
    // second is placed at 0.75 with a share of 0.25.
    const double share = total > 0 ? Weight(outcome.movie) / total : 0;
    progress.Place(std::to_string(++number) + "/" + std::to_string(to_render) + " " +
                       files::NameOfPath(files::PathOfName(outcome.movie).filename()) + " ",
                   before, share);
    // Added before the render, so a movie that fails still uses up its share and the next one
    // starts after it.
    before += share;
    each.movie = outcome.movie;
    each.movies = {outcome.movie};
    each.output = outcome.output;
    try {
      RenderMovie(each, &progress);
      outcome.kind = Outcome::kWritten;
      continue;
    } catch (const Interrupted&) {
      // A stop is not the movie's failure: its outcome stays kNotRendered and is counted as such.
      interrupted = true;
      continue;
    } catch (const std::bad_alloc&) {
      // std::bad_alloc derives from std::exception, so its handler must stand before the general
      // one to give this reason.
      outcome.reason = kOutOfMemory;
    } catch (const std::exception& error) {
      outcome.reason = error.what();
    } catch (...) {
      outcome.reason = "an unexpected failure";
    }
    // An encoder that a stop ended fails in its own words; the stop is what happened.
    if (platform::StopSignal() != 0) {
      interrupted = true;
      continue;
    }
    outcome.kind = Outcome::kFailed;
    const bool plugin_speaks = IsPluginMessage(outcome.reason);
    Tell(progress, "glyphreel: '" + outcome.movie + "' failed:" + (plugin_speaks ? "\n" : " ") +
                       outcome.reason);
  }
  // The summary takes the line's place: the last movie's state would tell nothing more.
  progress.Clear();
  // A stop prints the summary even when quiet, and before the throw, which would otherwise lose
  // the counts.
  if (!options.quiet || interrupted) PrintSummary(outcomes, interrupted);
  if (interrupted) throw Interrupted();
  const bool failed = std::any_of(outcomes.begin(), outcomes.end(),
                                  [](const Outcome& o) { return o.kind == Outcome::kFailed; });
  return failed ? 1 : 0;
}

}  // namespace glyphreel::cli
