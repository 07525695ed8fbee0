#pragma once
// Which font image the game's init.txt names with FULLFONT.
#include <string>
#include <vector>

namespace glyphreel {

// The value of FULLFONT runs to its closing ']' or, where that is missing, to the end of its
// line. Tileset packs name fonts with spaces in them ("MLC 16x16 - Font.png"), and the game
// takes the whole value: when that value, without surrounding blanks, names a file under
// `art_folder` (joined by plain concatenation), it is the font. Otherwise the font is the
// value's first word, and an init text without FULLFONT, or with an empty one, gives "".
std::string FontFileName(const std::string& init_text, const std::string& art_folder);

// The names FontFileName tries, in its order: the whole value when it differs from its first
// word, then the first word (alone, and "" when there is none). A reader that cannot look at the
// art folder itself (the browser, asking a server) takes the first of them that is there, and
// the last in any case.
std::vector<std::string> FontFileCandidates(const std::string& init_text);

}  // namespace glyphreel
