// The environment's texts, errors, variables and small slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "minihost/script_environment.h"

namespace {

using minihost::ScriptEnvironment;

// Returns the text as a std::string, copied before the environment that owns it can go away. Both
// s and d are passed on each call, so fmt should consume a string and then an int. The fallback
// text makes a ThrowError that returns normally fail the caller's comparison.
std::string MessageOf(IScriptEnvironment* env, const char* fmt, const char* s, int d) {
  try {
    env->ThrowError(fmt, s, d);
  } catch (const AvisynthError& e) {
    return e.msg;
  }
  return "(no error)";
}

TEST(ThrowError, FormatsLikePrintfAtAnyLength) {
  ScriptEnvironment env;
  EXPECT_EQ(MessageOf(&env, "Glyphreel: %s is %d%%", "x", 50), "Glyphreel: x is 50%");
  // Long enough that a message cut off at some fixed buffer size would differ from the expected
  // 100002 characters.
  const std::string long_text(100000, 'a');
  EXPECT_EQ(MessageOf(&env, "%s/%d", long_text.c_str(), 7), long_text + "/7");
  // A message passed as an argument keeps its own percent signs.
  EXPECT_EQ(MessageOf(&env, "%s%d", "100% sure", 1), "100% sure1");
}

TEST(ThrowError, TheTextLivesAsLongAsTheEnvironment) {
  ScriptEnvironment env;
  const char* first = nullptr;
  try {
    env.ThrowError("first %d", 1);
  } catch (const AvisynthError& e) {
    // Keeps only the pointer, which outlives the exception object. The threads below then add 2000
    // more errors and 2000 saved strings, so storage that moved or reused older texts would spoil
    // this one.
    first = e.msg;
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&env, t] {
      for (int i = 0; i < 500; ++i) {
        try {
          env.ThrowError("thread %d error %d", t, i);
        } catch (const AvisynthError&) {
        }
        env.SaveString("some text");
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_STREQ(first, "first 1");
}

TEST(Texts, SaveStringCopiesUpToTheLengthOrTheEnd) {
  ScriptEnvironment env;
  char buffer[] = "hello";
  const char* whole = env.SaveString(buffer);
  const char* part = env.SaveString(buffer, 3);
  const char* overstated = env.SaveString("hi", 1000);
  // Changed only after saving, so "hello" and "hel" below can come only from copies. The length
  // 1000 for "hi" is an upper bound: copying ends at the terminator.
  buffer[0] = 'J';
  EXPECT_STREQ(whole, "hello");
  EXPECT_STREQ(part, "hel");
  EXPECT_STREQ(overstated, "hi");
  EXPECT_EQ(env.SaveString(nullptr), nullptr);
  EXPECT_STREQ(env.Sprintf("%s-%03d", "n", 7), "n-007");
}

TEST(Variables, AreKeptByNameWithTheirOwnCopiesOfTexts) {
  ScriptEnvironment env;
  char name_value[] = "first";
  EXPECT_TRUE(env.SetVar("Title", AVSValue(name_value)));
  std::strcpy(name_value, "later");
  EXPECT_STREQ(env.GetVar("title").AsString(), "first");
  // SetVar answers true for a new name and false when it replaces a value. "title" and "Title" are
  // one variable, so this overwrites the text with 3.
  EXPECT_FALSE(env.SetVar("title", AVSValue(3)));
  EXPECT_EQ(env.GetVar("Title").AsInt(), 3);
  EXPECT_TRUE(env.SetGlobalVar("g", AVSValue(true)));
  EXPECT_TRUE(env.GetVar("G").AsBool());
  AVSValue elements[2] = {AVSValue(1), AVSValue("two")};
  env.SetVar("list", AVSValue(elements, 2));
  // The list was stored with its elements, so changing the caller's array afterwards must not show
  // through GetVar.
  elements[1] = AVSValue("changed");
  EXPECT_STREQ(env.GetVar("list")[1].AsString(), "two");
  EXPECT_THROW(env.GetVar("missing"), IScriptEnvironment::NotFound);
}

struct ExitLog {
  std::vector<int> order;
};
void LogFirst(void* log, IScriptEnvironment*) { static_cast<ExitLog*>(log)->order.push_back(1); }
void LogSecond(void* log, IScriptEnvironment*) { static_cast<ExitLog*>(log)->order.push_back(2); }

TEST(AtExit, RunsAtDestructionTheLastRegisteredFirst) {
  // Declared outside the environment's scope because the callbacks write to it while the
  // environment is being destroyed.
  ExitLog log;
  {
    ScriptEnvironment env;
    env.AtExit(LogFirst, &log);
    env.AtExit(LogSecond, &log);
    EXPECT_TRUE(log.order.empty());
  }
  EXPECT_EQ(log.order, (std::vector<int>{2, 1}));
}

TEST(SmallSlots, AnswerAsThe25HostDoes) {
  ScriptEnvironment env;
  EXPECT_EQ(env.GetCPUFlags(), 0);
  EXPECT_NO_THROW(env.CheckVersion(3));
  EXPECT_NO_THROW(env.CheckVersion(2));
  EXPECT_THROW(env.CheckVersion(5), AvisynthError);
  EXPECT_EQ(env.ManageCache(static_cast<int>(0xFFFF0200u), nullptr), reinterpret_cast<void*>(1));
  EXPECT_EQ(env.ManageCache(1, nullptr), nullptr);
  EXPECT_EQ(env.SetMemoryMax(0), 1024);
  EXPECT_EQ(env.SetMemoryMax(256), 256);
  EXPECT_TRUE(env.PlanarChromaAlignment(IScriptEnvironment::PlanarChromaAlignmentOff));
  // Depends on the line before: switching alignment off still answers true, and this query then
  // answers false.
  EXPECT_FALSE(env.PlanarChromaAlignment(IScriptEnvironment::PlanarChromaAlignmentTest));
  EXPECT_EQ(env.SetWorkingDir("/"), 0);
  EXPECT_EQ(env.WorkingDir(), "/");
  // A failed change gives a nonzero result and leaves the folder as it was, still "/".
  EXPECT_NE(env.SetWorkingDir("/no/such/folder"), 0);
  EXPECT_EQ(env.WorkingDir(), "/");
  env.PushContext(1);
  env.PopContext();
}

}  // namespace
