#pragma once
// The game keeps its settings as bracketed tags, [KEY:VALUE], in plain text files. We never parse
// such a file into a structure: it is read whole, and a value is found by searching the text for
// its key followed by a colon.
#include <cstdint>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>

namespace glyphreel {

// Every character the stream delivers before its first end of file or read error, taken as it
// comes (no white space skipped). The file is closed afterwards; nothing here throws on a read
// or close failure, whatever exceptions the stream was set to raise.
std::string ReadWholeFile(std::ifstream& file);

// The value of the first "key:" in text (a key that already ends in ':' is used as it is): the
// characters after it up to the first ']' at or after the start of the match, or to the end of
// the text when there is no such ']' or it falls inside the match itself. The match needs no '['
// in front of it and keys compare byte for byte. A key found nowhere gives an empty stream.
std::stringstream ReadTagValue(std::string key, std::string text);

// Formatted reads with the game's rules, the same on every standard library: skip leading
// " \t\n\v\f\r", then take an optional sign and base-10 digits (ExtractInt), or everything up to
// the next white space (ExtractWord). A read that finds no digits, a number outside int32_t, or
// nothing but white space fails: the stream gets its failbit, the target keeps what it held, and
// false comes back.
bool ExtractInt(std::istream& in, int32_t& value);
bool ExtractWord(std::istream& in, std::string& word);

}  // namespace glyphreel
