// A stand-in for the ffmpeg program, built for Windows (and for Linux, as the reference), that
// takes exactly the command lines the glyphreel command gives ffmpeg for a video:
//   encoding  ... -f rawvideo -pix_fmt bgra -video_size WxH -framerate N/D -i - -vf FILTER ...
//             reads raw frames on its standard input until it ends and writes, instead of a
//             video, a line for each frame: its start and length in ticks and its MD5, the
//             start taken from the filter's setpts expression (which it evaluates itself);
//   joining   ... -f concat -safe 0 -i file:LIST -map 0:v:0 -c copy ...
//             writes the listed segments' lines one after another, each segment moved to where
//             the durations before it end;
//   a GIF's colours  ... -i - -vf palettegen=... -frames:v 1 -update 1 -f image2 ...
//             writes, instead of a palette, how many frames it read;
//   a GIF     ... -i - -f image2 -pattern_type none -i file:PALETTE -lavfi GRAPH (or
//             -filter_complex_script file:SCRIPT) ... -final_delay D -f gif ...
//             writes the lines of an encoding, the starts from the graph's setpts expression,
//             and the final delay.
// Any other option, a missing one or a frame cut short is refused with exit status 2.
//   GLYPHREEL_STANDIN_FAIL=TEXT   an output whose name ends in TEXT fails, as on a full disk
//   GLYPHREEL_STANDIN_DELAY_MS=N  waits N ms after each frame (for interrupting a render)
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output/md5.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  std::fprintf(stderr, "ffmpeg stand-in: %s\n", why.c_str());
  std::exit(2);
}

// The options we give, each with the number of values it takes.
const std::map<std::string, int> kOptions = {{"-hide_banner", 0},
                                             {"-nostats", 0},
                                             {"-nostdin", 0},
                                             {"-loglevel", 1},
                                             {"-f", 1},
                                             {"-pix_fmt", 1},
                                             {"-video_size", 1},
                                             {"-framerate", 1},
                                             {"-i", 1},
                                             {"-vf", 1},
                                             {"-fps_mode", 1},
                                             {"-enc_time_base", 1},
                                             {"-bsf:v", 1},
                                             {"-colorspace", 1},
                                             {"-color_primaries", 1},
                                             {"-color_trc", 1},
                                             {"-color_range", 1},
                                             {"-c:v", 1},
                                             {"-threads", 1},
                                             {"-crf", 1},
                                             {"-b:v", 1},
                                             {"-maxrate", 1},
                                             {"-bufsize", 1},
                                             {"-preset", 1},
                                             {"-bf", 1},
                                             {"-row-mt", 1},
                                             {"-cpu-used", 1},
                                             {"-movflags", 1},
                                             {"-safe", 1},
                                             {"-map", 1},
                                             {"-c", 1},
                                             {"-frames:v", 1},
                                             {"-update", 1},
                                             {"-pattern_type", 1},
                                             {"-lavfi", 1},
                                             {"-filter_complex_script", 1},
                                             {"-final_delay", 1},
                                             {"-y", 0}};

// Every value of each option, in order; the last argument is the output.
std::multimap<std::string, std::string> Parse(int argc, char** argv, std::string& output) {
  std::multimap<std::string, std::string> options;
  if (argc < 2) Refuse("no arguments");
  for (int i = 1; i < argc - 1; ++i) {
    const auto known = kOptions.find(argv[i]);
    if (known == kOptions.end()) Refuse(std::string("unexpected argument ") + argv[i]);
    if (i + known->second >= argc - 1) Refuse(std::string("no value for ") + argv[i]);
    options.emplace(argv[i], known->second ? argv[i + 1] : "");
    i += known->second;
  }
  output = argv[argc - 1];
  if (output.rfind("file:", 0) != 0) Refuse("the output is not named as a file: " + output);
  output = output.substr(5);
  return options;
}

std::string One(const std::multimap<std::string, std::string>& options, const std::string& name) {
  if (options.count(name) != 1) Refuse("expected " + name + " once");
  return options.find(name)->second;
}

void Expect(const std::multimap<std::string, std::string>& options, const std::string& name,
            const std::string& value) {
  if (One(options, name) != value) Refuse(name + " " + One(options, name) + ", not " + value);
}

// The setpts expressions the command writes: N, N+C, N-C and if(lt(N,K),A,B), commas escaped.
struct Expression {
  const char* at;
  int64_t n;
  int64_t Value() {
    if (Take("if(lt(N\\,")) {
      const int64_t bound = Number();
      if (!Take(")\\,")) Refuse("bad setpts expression");
      const bool below = n < bound;
      const int64_t a = Value();
      if (!Take("\\,")) Refuse("bad setpts expression");
      const int64_t b = Value();
      if (!Take(")")) Refuse("bad setpts expression");
      return below ? a : b;
    }
    if (!Take("N")) Refuse("bad setpts expression");
    if (Take("+")) return n + Number();
    if (Take("-")) return n - Number();
    return n;
  }
  bool Take(const char* text) {
    const size_t length = std::strlen(text);
    if (std::strncmp(at, text, length) != 0) return false;
    at += length;
    return true;
  }
  int64_t Number() {
    char* end = nullptr;
    const long long value = std::strtoll(at, &end, 10);
    if (end == at) Refuse("bad number in setpts expression");
    at = end;
    return value;
  }
};

struct Frame {
  int64_t start;
  int64_t length;
  std::string md5;
};

// setts=duration=if(eq(N\,K)\,PTS*A/B\,DURATION): frame K lasts A/B of its start.
void ApplyLastLength(const std::multimap<std::string, std::string>& options,
                     std::vector<Frame>& frames) {
  if (options.count("-bsf:v") == 0) return;
  long long k = 0, a = 0, b = 0;
  if (std::sscanf(One(options, "-bsf:v").c_str(),
                  "setts=duration=if(eq(N\\,%lld)\\,PTS*%lld/%lld\\,DURATION)", &k, &a, &b) != 3 ||
      b <= 0) {
    Refuse("unexpected -bsf:v " + One(options, "-bsf:v"));
  }
  if (k != static_cast<long long>(frames.size()) - 1) Refuse("setts names another last frame");
  frames.back().length = frames.back().start * a / b;
}

// The output exists from the start, as ffmpeg's does.
void Write(std::ofstream& out, const std::string& path, const std::string& header,
           const std::vector<Frame>& frames) {
  out << header << "\n";
  for (const Frame& f : frames) out << f.start << " " << f.length << " " << f.md5 << "\n";
  if (!out.flush()) Refuse("cannot write " + path);
}

void FailIfAsked(const std::string& output) {
  const char* fail = std::getenv("GLYPHREEL_STANDIN_FAIL");
  const size_t length = fail ? std::strlen(fail) : 0;
  if (length > 0 && output.size() >= length &&
      output.compare(output.size() - length, length, fail) == 0) {
    std::fprintf(stderr, "%s: No space left on device\n", output.c_str());
    std::exit(3);
  }
}

// The raw frames on standard input until it ends, each starting where the setpts expression
// `starts` puts it (or, with none, one a tick).
std::vector<Frame> ReadPictures(const std::multimap<std::string, std::string>& options,
                                const char* starts) {
  Expect(options, "-pix_fmt", "bgra");
  Expect(options, "-loglevel", "error");
  int width = 0, height = 0;
  if (std::sscanf(One(options, "-video_size").c_str(), "%dx%d", &width, &height) != 2 ||
      width <= 0 || height <= 0) {
    Refuse("bad -video_size");
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  const char* delay = std::getenv("GLYPHREEL_STANDIN_DELAY_MS");
  std::vector<char> picture(size_t{4} * width * height);
  std::vector<Frame> frames;
  for (;;) {
    const size_t got = std::fread(picture.data(), 1, picture.size(), stdin);
    if (got == 0) break;
    if (got != picture.size()) Refuse("a frame cut short");
    const int64_t n = static_cast<int64_t>(frames.size());
    Expression expression{starts, n};
    const int64_t start = starts ? expression.Value() : n;
    if (!frames.empty()) frames.back().length = start - frames.back().start;
    frames.push_back({start, 1, glyphreel::cli::Md5Hex(picture.data(), picture.size())});
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
  }
  if (frames.empty()) Refuse("no frames");
  return frames;
}

int Encode(const std::multimap<std::string, std::string>& options, const std::string& output,
           const std::string& format) {
  Expect(options, "-i", "-");
  const std::string filter = One(options, "-vf");
  const bool timed = filter.rfind("setpts=", 0) == 0;
  if (timed) Expect(options, "-fps_mode", "vfr");
  const std::string codec = One(options, "-c:v");
  if (codec != "libx264" && codec != "libvpx-vp9") Refuse("unexpected codec " + codec);
  std::ofstream out(output, std::ios::binary);
  std::vector<Frame> frames = ReadPictures(options, timed ? filter.c_str() + 7 : nullptr);
  FailIfAsked(output);
  ApplyLastLength(options, frames);
  Write(out, output,
        "encoded " + One(options, "-video_size") + " at " + One(options, "-framerate") + " by " +
            codec + " into " + format,
        frames);
  return 0;
}

std::vector<Frame> ReadFrames(const std::string& path, std::string& header) {
  std::ifstream in(path, std::ios::binary);
  if (!std::getline(in, header)) Refuse("cannot read the segment " + path);
  std::vector<Frame> frames;
  Frame f;
  while (in >> f.start >> f.length >> f.md5) frames.push_back(f);
  return frames;
}

int Join(const std::multimap<std::string, std::string>& options, const std::string& output,
         int64_t rate_numerator, int64_t rate_denominator) {
  Expect(options, "-safe", "0");
  Expect(options, "-c", "copy");
  Expect(options, "-map", "0:v:0");
  std::string list = One(options, "-i");
  if (list.rfind("file:", 0) != 0) Refuse("the list is not named as a file");
  std::ifstream in(list.substr(5), std::ios::binary);
  std::string line, header;
  std::vector<Frame> joined;
  int64_t offset_us = 0, segments = 0;
  std::string pending;
  const auto take = [&](int64_t duration_us) {
    // The offset in ticks, to the nearest one.
    const int64_t ticks =
        (offset_us * rate_numerator + rate_denominator * 500000) / (rate_denominator * 1000000);
    std::vector<Frame> frames = ReadFrames(pending, header);
    if (!joined.empty() && !frames.empty()) {
      joined.back().length = ticks + frames.front().start - joined.back().start;
    }
    for (Frame& f : frames) joined.push_back({f.start + ticks, f.length, f.md5});
    offset_us += duration_us;
    ++segments;
  };
  while (std::getline(in, line)) {
    if (line.rfind("file '", 0) == 0) {
      std::string path;
      for (size_t i = 6; i < line.size(); ++i) {
        if (line.compare(i, 4, "'\\''") == 0) {
          path += '\'';
          i += 3;
        } else if (line[i] != '\'') {
          path += line[i];
        }
      }
      if (path.rfind("file:", 0) != 0) Refuse("a segment is not named as a file");
      pending = path.substr(5);
    } else if (line.rfind("duration ", 0) == 0) {
      long long seconds = 0, micro = 0;
      if (std::sscanf(line.c_str(), "duration %lld.%6lld", &seconds, &micro) != 2) {
        Refuse("bad duration line " + line);
      }
      take(seconds * 1000000 + micro);
    } else if (line != "ffconcat version 1.0") {
      Refuse("unexpected list line " + line);
    }
  }
  FailIfAsked(output);
  if (joined.empty()) Refuse("nothing to join");
  ApplyLastLength(options, joined);
  std::ofstream out(output, std::ios::binary);
  Write(out, output, header + ", joined from " + std::to_string(segments) + " segments", joined);
  return 0;
}

int GifPalette(const std::multimap<std::string, std::string>& options, const std::string& output) {
  Expect(options, "-i", "-");
  if (One(options, "-vf").find("palettegen=") == std::string::npos) Refuse("no palettegen");
  Expect(options, "-frames:v", "1");
  Expect(options, "-update", "1");
  const size_t frames = ReadPictures(options, nullptr).size();
  FailIfAsked(output);
  std::ofstream out(output, std::ios::binary);
  if (!(out << "palette of " << frames << " frames\n").flush()) Refuse("cannot write " + output);
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names given as "file:PATH", their text.
std::string ReadFileArgument(const std::string& argument) {
  if (argument.rfind("file:", 0) != 0) Refuse(argument + " is not named as a file");
  return ReadAll(argument.substr(5));
}

int Gif(const std::multimap<std::string, std::string>& options, const std::string& output) {
  const auto inputs = options.equal_range("-i");
  std::vector<std::string> i;
  for (auto it = inputs.first; it != inputs.second; ++it) i.push_back(it->second);
  if (i.size() != 2 || i[0] != "-") Refuse("expected -i - and -i PALETTE");
  Expect(options, "-pattern_type", "none");
  const std::string palette = ReadFileArgument(i[1]);
  if (palette.rfind("palette of ", 0) != 0) Refuse("not a palette: " + i[1]);
  if (options.count("-lavfi") + options.count("-filter_complex_script") != 1) {
    Refuse("expected one filter graph");
  }
  const std::string graph = options.count("-lavfi")
                                ? One(options, "-lavfi")
                                : ReadFileArgument(One(options, "-filter_complex_script"));
  const std::string head = "[0:v]setpts=", tail = "paletteuse=dither=none";
  const bool timed = graph.rfind(head, 0) == 0;
  if (graph.rfind("[0:v]", 0) != 0 || graph.size() < tail.size() ||
      graph.compare(graph.size() - tail.size(), tail.size(), tail) != 0) {
    Refuse("unexpected graph " + graph);
  }
  if (timed) {
    Expect(options, "-fps_mode", "vfr");
    if (options.count("-final_delay") != 1) Refuse("no -final_delay");
  }
  std::vector<Frame> frames = ReadPictures(options, timed ? graph.c_str() + head.size() : nullptr);
  FailIfAsked(output);
  ApplyLastLength(options, frames);
  std::ofstream out(output, std::ios::binary);
  std::string header = "gif " + One(options, "-video_size") + " at " + One(options, "-framerate");
  if (timed) header += ", final delay " + One(options, "-final_delay");
  Write(out, output, header, frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  const std::multimap<std::string, std::string> options = Parse(argc, argv, output);
  Expect(options, "-hide_banner", "");
  Expect(options, "-nostats", "");
  if (options.count("-y") != 1) Refuse("expected -y");
  const auto formats = options.equal_range("-f");
  std::vector<std::string> f;
  for (auto it = formats.first; it != formats.second; ++it) f.push_back(it->second);
  if (f.size() == 2 && f[0] == "rawvideo" && f[1] == "image2") return GifPalette(options, output);
  if (f.size() == 3 && f[0] == "rawvideo" && f[1] == "image2" && f[2] == "gif") {
    return Gif(options, output);
  }
  if (f.size() == 2 && f[0] == "rawvideo") return Encode(options, output, f[1]);
  if (f.size() == 2 && f[0] == "concat") {
    // The rate of the ticks is the segments' own: the join reads it from their first line.
    std::string list = One(options, "-i").substr(5), line, header;
    std::ifstream in(list, std::ios::binary);
    std::string first;
    while (std::getline(in, line)) {
      if (line.rfind("file 'file:", 0) == 0) {
        first = line.substr(11, line.size() - 12);
        break;
      }
    }
    ReadFrames(first, header);
    long long numerator = 0, denominator = 0;
    const size_t at = header.find(" at ");
    if (at == std::string::npos ||
        std::sscanf(header.c_str() + at, " at %lld/%lld", &numerator, &denominator) != 2 ||
        numerator <= 0 || denominator <= 0) {
      Refuse("cannot read the segments' rate");
    }
    return Join(options, output, numerator, denominator);
  }
  Refuse("neither an encoding nor a join");
}
