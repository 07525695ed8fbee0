// Built for Windows and run under Wine by .ci/windows.sh: file names as text reach the right file
// through files::OpenFile, whether a name comes from the command (UTF-8) or from a classic host
// (its ANSI code page), in a fresh folder given as the only argument. Exits 0 when every case
// opened the file it names, 1 otherwise, 2 when a case cannot be set up.
#include <windows.h>

#include <cstdio>
#include <string>

#include "files/file_name.h"

namespace {

struct Case {
  const char* what;
  std::wstring file;  // the file made, by its system name
  std::string name;   // the name given as text
};

// `bytes` in the ANSI code page, as the system reads them.
std::wstring AnsiReading(const std::string& bytes) {
  std::wstring wide(bytes.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    &wide[0], static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (GetACP() == CP_UTF8) {
    std::printf("SKIP  the ANSI code page is UTF-8 here: no ANSI name to tell apart\n");
    return 0;
  }
  const std::string folder = std::string(argv[1]) + "\\";
  const std::wstring wide_folder = glyphreel::files::WideOfUtf8(folder);
  const Case cases[] = {
      {"a UTF-8 name in four scripts", L"f\u00f6rt \u0416 \u5b57 \U0001F600.cmv",
       "f\xc3\xb6rt \xd0\x96 \xe5\xad\x97 \xf0\x9f\x98\x80.cmv"},
      // 0xE9 alone is no UTF-8: only the code page can mean it.
      {"a classic host's ANSI name", AnsiReading("caf\xe9.cmv"), "caf\xe9.cmv"},
      // These two bytes are UTF-8 for one letter too, which names no file here.
      {"an ANSI name that is also valid UTF-8", AnsiReading("\xc3\xa9t\xc3\xa9.cmv"),
       "\xc3\xa9t\xc3\xa9.cmv"},
      {"an ASCII name", L"plain.cmv", "plain.cmv"},
  };
  int failed = 0;
  for (const Case& c : cases) {
    const std::wstring path = wide_folder + c.file;
    std::FILE* made = _wfopen(path.c_str(), L"wb");
    if (made == nullptr) return 2;
    std::fputs(c.what, made);
    std::fclose(made);
    std::FILE* opened = glyphreel::files::OpenFile(folder + c.name, "rb");
    char text[128] = {};
    if (opened != nullptr) {
      std::fgets(text, sizeof text, opened);
      std::fclose(opened);
    }
    const bool right = std::string(text) == c.what;
    std::printf("%s  %s\n", right ? "PASS" : "FAIL", c.what);
    if (!right) failed = 1;
    _wremove(path.c_str());
  }
  return failed;
}
