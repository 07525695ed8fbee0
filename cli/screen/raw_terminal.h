#pragma once
// The terminal a player draws on: keys as they are typed, its size, and its state as it was
// before, given back whenever the player ends.
#include <memory>
#include <string>

namespace glyphreel::cli {

class RawTerminal {
 public:
  // Takes standard input and output, which must both be the terminal, into raw mode on the
  // alternate screen with the cursor hidden; throws CommandError where they are not one.
  static std::unique_ptr<RawTerminal> Open();
  // Gives the terminal back as it was: modes, main screen, cursor, colours.
  virtual ~RawTerminal() = default;

  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  // The bytes typed, waiting at most `milliseconds` for the first; "" when none came (or a stop
  // signal cut the wait short).
  virtual std::string ReadKeys(int milliseconds) = 0;
  // Throws CommandError when the terminal takes no more.
  virtual void Write(const std::string& bytes) = 0;
};

}  // namespace glyphreel::cli
