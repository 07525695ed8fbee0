// Script functions: how a call is matched to one of several registrations, what the function
// receives, and the errors for calls that fit nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace {

using minihost::ScriptEnvironment;

// Answers "<registration>:<element type letters>", e.g. "2:svvv".
AVSValue Describe(AVSValue args, void* user_data, IScriptEnvironment* env) {
  // Each element adds its type letter, 'v' for one left out and 'a' for an array. The label comes
  // from user_data, and SaveString keeps the text alive after the local string is gone.
  std::string types;
  for (int i = 0; i < args.ArraySize(); ++i) types += args[i].Type();
  return env->SaveString((static_cast<const char*>(user_data) + (":" + types)).c_str());
}

class InvokeTest : public ::testing::Test {
 protected:
  // The two registrations differ only in the type of tileset, a clip in "1" and a string in "2".
  // Since the later one is tried first, "2" wins whenever both fit.
  void SetUp() override {
    clip_ = minihost::MakeStillClip(&env_, VideoInfo::CS_BGR32, 1, 1, {1, 2, 3, 4});
    env_.AddFunction("Glyphreel", "s[DFdir]s[tileset]c[colors]s", Describe, const_cast<char*>("1"));
    env_.AddFunction("Glyphreel", "s[DFdir]s[tileset]s[colors]s", Describe, const_cast<char*>("2"));
  }
  // Gives up the fixture's clip while the environment that made it is still alive.
  void TearDown() override { clip_ = PClip(); }

  // 's' a string, 'c' the clip, 'i' an int.
  AVSValue Value(char kind) {
    if (kind == 'c') return AVSValue(clip_);
    if (kind == 'i') return AVSValue(5);
    return AVSValue("m.cmv");
  }

  // Calls with one argument per "kind" or "name=kind" entry.
  AVSValue CallWith(const char* function, const std::vector<std::string>& spelled) {
    std::vector<ScriptEnvironment::Argument> args;
    for (const std::string& a : spelled) {
      // "tileset=s" splits at 7 into the name "tileset" and the kind at index 8. The name is saved
      // in the environment because the substring lasts only to the end of the statement.
      size_t eq = a.find('=');
      if (eq == std::string::npos) {
        args.emplace_back(Value(a[0]));
      } else {
        args.emplace_back(env_.SaveString(a.substr(0, eq).c_str()), Value(a[eq + 1]));
      }
    }
    return env_.Call(function, args);
  }

  // Catches AvisynthError alone; a NotFound for an unknown function passes through and fails the
  // test.
  std::string ErrorOf(const char* function, const std::vector<std::string>& spelled) {
    try {
      CallWith(function, spelled);
    } catch (const AvisynthError& e) {
      return e.msg;
    }
    return "(no error)";
  }

  ScriptEnvironment env_;
  PClip clip_;
};

TEST_F(InvokeTest, ChoosesTheRegistrationAndFillsTheElementsAsTheHostDoes) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // A clip in third place rules out "2" and falls back to "1". Named arguments land in their own
  // element whatever their order, with gaps left void: colors and DFdir after the path fill
  // elements 3 and 1, giving "ssvs".
  const Case cases[] = {
      {{"s"}, "2:svvv"},
      {{"s", "s"}, "2:ssvv"},
      {{"s", "s", "c"}, "1:sscv"},
      {{"s", "s", "s"}, "2:sssv"},
      {{"s", "s", "c", "s"}, "1:sscs"},
      {{"s", "tileset=s"}, "2:svsv"},
      {{"s", "colors=s"}, "2:svvs"},
      {{"s", "TILESET=s"}, "2:svsv"},
      {{"s", "colors=s", "DFdir=s"}, "2:ssvs"},
  };
  for (const Case& c : cases) {
    std::string call;
    for (const std::string& a : c.args) call += a + " ";
    SCOPED_TRACE(call);
    EXPECT_STREQ(CallWith("Glyphreel", c.args).AsString(), c.expected);
  }
}

TEST_F(InvokeTest, NamedArgumentsAreChosenByNameAndTheirTypeCheckedWithoutFallback) {
  const std::string clip_error =
      "Script error: the named argument \"tileset\" to Glyphreel had the wrong type (passed 'c')";
  // Registration "1" does take a clip as tileset, but "2" is tried first and already fits by its
  // positional arguments and names. The wrong type then raises an error instead of moving on to
  // "1".
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "tileset=c"}), clip_error);
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "DFdir=s", "tileset=c", "colors=s"}), clip_error);
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "tileset=i"}),
            "Script error: the named argument \"tileset\" to Glyphreel had the wrong type "
            "(passed 'i')");
  // The second positional argument has already filled DFdir, so naming it again is a duplicate.
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "s", "DFdir=s"}),
            "Script error: the named argument \"DFdir\" to Glyphreel was passed more than once");
}

TEST_F(InvokeTest, CallsThatFitNoRegistrationAreInvalidArguments) {
  const std::string invalid = "Script error: Invalid arguments to function 'Glyphreel'.";
  EXPECT_EQ(ErrorOf("Glyphreel", {}), invalid);                         // the path is required
  EXPECT_EQ(ErrorOf("Glyphreel", {"c"}), invalid);                      // wrong positional type
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "s", "s", "s", "s"}), invalid);  // too many
  EXPECT_EQ(ErrorOf("Glyphreel", {"s", "palette=s"}), invalid);         // no such name
  // A function the environment brings itself reports a bad call in the same words as one added by
  // the test.
  EXPECT_EQ(ErrorOf("ColorKeyMask", {"c"}),
            "Script error: Invalid arguments to function 'ColorKeyMask'.");
}

TEST_F(InvokeTest, UnknownFunctionsRaiseNotFound) {
  // NotFound is a type of its own, so callers can tell a missing function from a failed call.
  // Lookup ignores case, as the "glyphreel" check below shows.
  EXPECT_THROW(env_.Invoke("NoSuchFunction", AVSValue(nullptr, 0)), IScriptEnvironment::NotFound);
  EXPECT_FALSE(env_.FunctionExists("NoSuchFunction"));
  EXPECT_TRUE(env_.FunctionExists("glyphreel"));
  EXPECT_TRUE(env_.FunctionExists("ImageSource"));
}

TEST_F(InvokeTest, TakesOneValueOrAnArrayWithOneNamePerArgument) {
  AVSValue single = env_.Invoke("Glyphreel", AVSValue("m.cmv"));
  EXPECT_STREQ(single.AsString(), "2:svvv");
  AVSValue elements[3] = {"m.cmv", "c.txt", "D:/df/"};
  const char* names[3] = {nullptr, "colors", "DFdir"};
  // A null name marks a positional argument. The values arrive as path, colors, DFdir and are
  // sorted into elements 0, 3 and 1, leaving tileset void.
  EXPECT_STREQ(env_.Invoke("Glyphreel", AVSValue(elements, 3), names).AsString(), "2:ssvs");
  AVSValue with_clip[3] = {"m.cmv", "D:/df/", clip_};
  EXPECT_STREQ(env_.Invoke("Glyphreel", AVSValue(with_clip, 3)).AsString(), "1:sscv");
}

TEST_F(InvokeTest, LetterRulesOfParameterStrings) {
  env_.AddFunction("Letters", "f.[n]b", Describe, const_cast<char*>("L"));
  env_.AddFunction("Many", "ci+[x]s", Describe, const_cast<char*>("M"));
  env_.AddFunction("Any", "s*", Describe, const_cast<char*>("A"));
  // An int passes for a float and stays an int; '.' takes anything.
  EXPECT_STREQ(env_.Call("Letters", {3, clip_}).AsString(), "L:icv");
  EXPECT_STREQ(env_.Call("Letters", {2.5, "x", {"n", true}}).AsString(), "L:fsb");
  // A repeated parameter gets one array element holding its arguments.
  AVSValue many = env_.Call("Many", {clip_, 1, 2, 3, "s"});
  // The three ints are gathered into one array element. The string cannot join an int run, so it
  // ends the run and fills the optional x.
  EXPECT_STREQ(many.AsString(), "M:cas");
  // Zero or more: an empty array when nothing is given.
  EXPECT_STREQ(env_.Call("Any", {}).AsString(), "A:a");
  EXPECT_THROW(env_.Call("Many", {clip_, "s"}), AvisynthError);  // '+' needs one
  // Parameter strings are checked when a function is added: an unclosed bracket and an unknown
  // type letter are refused before any call.
  EXPECT_THROW(env_.AddFunction("Bad", "[x", Describe, nullptr), AvisynthError);
  EXPECT_THROW(env_.AddFunction("Bad", "q", Describe, nullptr), AvisynthError);
}

AVSValue SumRepeated(AVSValue args, void*, IScriptEnvironment*) {
  int sum = 0;
  // Element 0 is the clip, so the repeated ints are the array in element 1.
  for (int i = 0; i < args[1].ArraySize(); ++i) sum += args[1][i].AsInt();
  return sum;
}

TEST_F(InvokeTest, RepeatedArgumentsArriveInOrder) {
  env_.AddFunction("Sum", "ci+", SumRepeated, nullptr);
  // The addends fill different decimal places, so a lost or doubled argument changes a digit of
  // 321.
  EXPECT_EQ(env_.Call("Sum", {clip_, 1, 20, 300}).AsInt(), 321);
}

TEST_F(InvokeTest, TheLastRegistrationOfANameIsTriedFirst) {
  env_.AddFunction("Twice", "[x]s", Describe, const_cast<char*>("first"));
  env_.AddFunction("Twice", "[x]s", Describe, const_cast<char*>("second"));
  // Both registrations accept the same calls, so the label alone tells which was chosen. With no
  // argument the later one still wins, and x is void.
  EXPECT_STREQ(env_.Call("Twice", {"a"}).AsString(), "second:s");
  EXPECT_STREQ(env_.Call("TWICE", {}).AsString(), "second:v");
}

}  // namespace
