// Every way a Glyphreel(...) call is refused, each with its exact message, and which refusal wins
// when a call has several faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "call_cases.h"
#include "host_with_plugin.h"

namespace glyphreel::plugintest {
namespace {

class Refusals : public TreeSession {
 protected:
  // Fills in the errors that come from elsewhere: the host's image reader, the decoder.
  std::string Expand(std::string text) {
    for (const auto& [mark, error] :
         {std::pair<std::string, std::string (Refusals::*)(const std::string&)>{
              "{ImageSource:", &Refusals::ImageSourceError},
          {"{Decode:", &Refusals::Decoded}}) {
      const size_t start = text.find(mark);
      if (start == std::string::npos) continue;
      const size_t end = text.find('}', start);
      const std::string argument = text.substr(start + mark.size(), end - start - mark.size());
      text.replace(start, end + 1 - start, (this->*error)(argument));
    }
    return text;
  }
  std::string Decoded(const std::string& file) { return DecoderRefusal(file); }
};

TEST_F(Refusals, EachCallEndsWithItsMessage) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.what);
    if (c.needs_no_default_folder &&
        std::filesystem::exists(std::string(kDefaultGameFolder) + "/data/init/init.txt")) {
      continue;
    }
    EXPECT_EQ(ErrorOf(ArgumentsFrom(c.call)), Expand(c.expected));
  }
}

TEST_F(Refusals, HostErrorsBehindThePrefixAreTheReadersOwn) {
  // The table's expectations are only as good as the host's texts they are built from.
  EXPECT_EQ(ImageSourceError("badfont/data/art/absent.png").rfind("ImageReader: ", 0), 0u);
  EXPECT_NE(ImageSourceError("absent 100%.png").find("100%.png"), std::string::npos);
  EXPECT_EQ(DecoderRefusal("empty.cmv").rfind("Glyphreel: ", 0), 0u);
}

TEST_F(Refusals, ANamedClipTilesetIsRefusedByTheHostItself) {
  // The string registration comes last and is chosen by the name alone.
  EXPECT_EQ(ErrorOf({"m.cmv", {"tileset", AVSValue(ClipNamed("@rgb32"))}}),
            "Script error: the named argument \"tileset\" to Glyphreel had the wrong type "
            "(passed 'c')");
}

}  // namespace
}  // namespace glyphreel::plugintest
