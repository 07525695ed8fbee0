// The shared table of refused calls for the browser tests: writes the plug-in tests' fixture tree
// into FOLDER and prints the calls the browser face can make, with the message each must give,
// as JSON. The browser face takes files, never a host's clip, so calls with a clip tileset are
// left out, and so is the 2 GiB movie, which no page can hand over. Expected messages that name
// a path of the tree name it as the page lays the tree out, at ROOT.
//   web_refusal_cases FOLDER ROOT
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "call_cases.h"
#include "fixture_tree.h"
#include "image/image_file.h"

namespace {

namespace pt = glyphreel::plugintest;

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Json(const std::optional<std::string>& text) { return text ? Json(*text) : "null"; }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// {ImageSource:PATH} and {Decode:FILE} as the core gives them in the tree at `folder`.
std::string Expand(std::string text, const std::string& folder, const std::string& root) {
  const auto fill = [&text](const std::string& mark, auto&& error) {
    const size_t start = text.find(mark);
    if (start == std::string::npos) return;
    const size_t end = text.find('}', start);
    const std::string argument = text.substr(start + mark.size(), end - start - mark.size());
    text.replace(start, end + 1 - start, error(argument));
  };
  fill("{ImageSource:", [&](const std::string& path) -> std::string {
    try {
      glyphreel::ReadImageFile(path, folder);
      return "(read)";
    } catch (const glyphreel::ImageError& error) {
      std::string message = error.what();
      ReplaceAll(message, folder, root);
      return message;
    }
  });
  fill("{Decode:",
       [&](const std::string& file) { return pt::DecoderRefusal(folder + "/" + file); });
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_refusal_cases FOLDER ROOT\n");
    return 2;
  }
  const std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
  const std::string root = argv[2];
  pt::WriteFixtureTree(folder);
  std::filesystem::remove(folder + "/huge.cmv");

  std::string out = "[";
  for (const pt::RefusalCase& c : pt::RefusalCases()) {
    // Positional: movie, DFdir, tileset, colors; or by name.
    std::vector<std::optional<std::string>> call(4);
    bool clip = false;
    size_t position = 0;
    for (const std::string& token : c.call) {
      const size_t equals = token.find('=');
      if (token.rfind('@', 0) == 0) {
        clip = true;
      } else if (equals != std::string::npos && position > 0) {
        const std::string name = token.substr(0, equals);
        const size_t slot = name == "DFdir" ? 1 : name == "tileset" ? 2 : 3;
        call[slot] = token.substr(equals + 1);
        continue;
      } else {
        call[position] = token;
      }
      ++position;
    }
    if (clip || c.call[0] == "huge.cmv") continue;
    out += out.size() > 1 ? ",\n" : "\n";
    out += "{\"what\": " + Json(std::string(c.what)) + ", \"call\": [" + Json(call[0]) + ", " +
           Json(call[1]) + ", " + Json(call[2]) + ", " + Json(call[3]) +
           "], \"expected\": " + Json(Expand(c.expected, folder, root)) + "}";
  }
  out += "\n]\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
