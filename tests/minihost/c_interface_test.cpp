// Our host's C side, through a toy C plug-in that finds the avs_* functions as a real one does:
// the exports themselves, the loader's choice of entry, values, error values, filters and their
// frames, and the references a C plug-in's calls leave behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "minihost/c_interface/interface.h"
#include "minihost/plugin_loader.h"
#include "minihost/script_environment.h"
#include "minihost/still_clip.h"

namespace {

using minihost::LoadPlugin;
using minihost::PluginFace;
using minihost::ScriptEnvironment;

std::string ErrorOf(ScriptEnvironment& env, const char* function,
                    const std::vector<ScriptEnvironment::Argument>& args) {
  try {
    env.Call(function, args);
  } catch (const AvisynthError& e) {
    return e.msg;
  }
  return "(no error)";
}

TEST(CHostFunctions, EachIsExportedByTheProgramUnderItsPlainName) {
  ASSERT_GT(minihost::kCHostFunctionCount, 20);
  for (int i = 0; i < minihost::kCHostFunctionCount; ++i) {
    const minihost::CHostFunction& f = minihost::kCHostFunctions[i];
    SCOPED_TRACE(f.name);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, f.name), f.address);
  }
}

TEST(CPluginLoading, TheCEntryIsTakenBeforeThe25One) {
  const struct {
    const char* module;
    PluginFace face;
    const char* description;
    const char* face_answer;
  } cases[] = {
      {TOY_C_PLUGIN, PluginFace::kAny, "ToyC - a test C plug-in", "c"},
      {TOY_C_PLUGIN, PluginFace::kC, "ToyC - a test C plug-in", "c"},
      {TOY_C_PLUGIN, PluginFace::k25, "Toy - its 2.5 face", "2.5"},
      // The 64-bit capable entry before the other, as the newer host takes them.
      {TOY_C_PLUGIN_INIT2, PluginFace::kAny, "ToyC - its 64-bit capable entry", "c2"},
      {TOY_C_PLUGIN_INIT2, PluginFace::k25, "Toy - its 2.5 face", "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    ScriptEnvironment env;
    EXPECT_STREQ(LoadPlugin(env, c.module, c.face), c.description);
    EXPECT_STREQ(env.Call("ToyFace", {}).AsString(), c.face_answer);
    EXPECT_EQ(env.FunctionExists("ToyCSum"), c.face != PluginFace::k25);
  }
  ScriptEnvironment env;
  try {
    LoadPlugin(env, TOY_PLUGIN, PluginFace::kC);
    ADD_FAILURE() << "a 2.5-only module taken as a C one";
  } catch (const AvisynthError& e) {
    EXPECT_NE(std::string(e.msg).find("not an AviSynth C plugin"), std::string::npos) << e.msg;
  }
}

class ToyCPlugin : public ::testing::Test {
 protected:
  void SetUp() override { LoadPlugin(env_, TOY_C_PLUGIN); }
  PClip Source() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3 * 2 * 4; ++i) bytes.push_back(static_cast<uint8_t>(10 * i));
    return minihost::MakeStillClip(&env_, VideoInfo::CS_BGR32, 3, 2, bytes, 4);
  }
  // Frames 0..3 of `inverted` asked for at once, where frame 2 fails and the others do not: each
  // failure raises the error frame 2 raises alone.
  void ExpectEachFailedFrameRaisedOnEightThreads(const PClip& inverted);
  ScriptEnvironment env_;
};

TEST_F(ToyCPlugin, ValuesAndErrorValuesCrossAsTheHostsOwn) {
  EXPECT_EQ(env_.Call("ToyCSum", {2, {"b", 40}}).AsInt(), 42);
  EXPECT_EQ(env_.Call("ToyCSum", {2}).AsInt(), 2);  // an omitted optional arrives as void
  EXPECT_EQ(ErrorOf(env_, "ToyCFail", {"boom"}), "ToyC: boom (100%)");
  EXPECT_EQ(ErrorOf(env_, "ToyCSum", {"two"}),
            "Script error: Invalid arguments to function 'ToyCSum'.");
}

TEST_F(ToyCPlugin, CheckVersionAnswersForTheFunctionsThisHostHas) {
  EXPECT_EQ(env_.Call("ToyCVersion", {3}).AsString(), std::string("0 (none)"));
  EXPECT_EQ(env_.Call("ToyCVersion", {6}).AsString(), std::string("0 (none)"));
  EXPECT_EQ(env_.Call("ToyCVersion", {7}).AsString(),
            std::string("-1 Plugin was designed for a later version of Avisynth (7)"));
}

TEST_F(ToyCPlugin, InvokeGivesResultsAndErrorsAsValues) {
  EXPECT_EQ(env_.Call("ToyCInvoke", {"NoSuchFilter"}).AsString(),
            std::string("Function Not Found"));
  const std::string missing = env_.Call("ToyCInvoke", {"ImageSource", "/no/such.png"}).AsString();
  EXPECT_EQ(missing.rfind("ImageReader: ", 0), 0u) << missing;
  EXPECT_EQ(env_.Call("ToyCInvoke", {"ConvertToRGB32"}).AsString(),
            std::string("Script error: Invalid arguments to function 'ConvertToRGB32'."));
}

TEST_F(ToyCPlugin, AFiltersFramesHaveTheHostsPitchAndItsErrorsAreTheHosts) {
  env_.SetExtraPitch(20);
  const PClip source = Source();
  const PVideoFrame original = source->GetFrame(0, &env_);
  {
    const PClip inverted = env_.Call("ToyCInvert", {source, {"fail_at", 2}}).AsClip();
    EXPECT_EQ(env_.Call("ToyCLiveFilters", {}).AsInt(), 1);
    EXPECT_EQ(inverted->GetVideoInfo().width, 3);
    EXPECT_EQ(inverted->GetVideoInfo().num_frames, 4);
    const PVideoFrame frame = inverted->GetFrame(1, &env_);
    EXPECT_EQ(frame->GetPitch(), 64 + 20);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(frame->GetReadPtr()[y * frame->GetPitch() + x],
                  255 - original->GetReadPtr()[y * original->GetPitch() + x]);
      }
    }
    EXPECT_EQ(frame->refcount, 1);  // the plug-in's reference became the caller's
    try {
      inverted->GetFrame(2, &env_);
      ADD_FAILURE() << "no error";
    } catch (const AvisynthError& e) {
      EXPECT_STREQ(e.msg, "ToyC: frame failed on purpose");
    }
    EXPECT_EQ(source->RefCount(), 2);  // ours, and the filter's stored child
  }
  EXPECT_EQ(env_.Call("ToyCLiveFilters", {}).AsInt(), 0);
  EXPECT_EQ(source->RefCount(), 1);
  EXPECT_EQ(original->refcount, 2);  // ours and the still clip's: the plug-in gave its own back
}

// The filter declares itself thread-safe, so its frames are made at once on several threads, and
// each failing frame must still come back as its error, never as a null frame: whether the filter
// fails itself, passes on its child's error read through avs_clip_get_error, or passes on what a
// failed avs_* call left for avs_get_error in the filter's environment.
TEST_F(ToyCPlugin, EveryFailedFrameOfAThreadSafeFilterRaisesItsErrorWhileOthersRun) {
  const PClip failing = env_.Call("ToyCInvert", {Source(), {"fail_at", 2}}).AsClip();
  for (const PClip& inverted : {failing, env_.Call("ToyCInvert", {failing}).AsClip(),
                                env_.Call("ToyCInvert", {Source(), {"env_fail_at", 2}}).AsClip()}) {
    ExpectEachFailedFrameRaisedOnEightThreads(inverted);
  }
}

void ToyCPlugin::ExpectEachFailedFrameRaisedOnEightThreads(const PClip& inverted) {
  const std::string expected = [&] {
    try {
      inverted->GetFrame(2, &env_);
    } catch (const AvisynthError& e) {
      return std::string(e.msg);
    }
    return std::string("(no error)");
  }();
  EXPECT_NE(expected, "(no error)");
  std::atomic<int> frames_lost{0};
  std::atomic<int> wrong_answers{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < 15000; ++call) {
        const int n = (call + t) % 4;
        try {
          const PVideoFrame frame = inverted->GetFrame(n, &env_);
          if (!frame) ++frames_lost;
          if (n == 2) ++wrong_answers;
        } catch (const AvisynthError& e) {
          if (n != 2 || e.msg != expected) ++wrong_answers;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(frames_lost.load(), 0) << "failed frames that came back null with no error";
  EXPECT_EQ(wrong_answers.load(), 0);
}

// Audio that does not fail never raises the error of a frame failing beside it on another thread.
TEST_F(ToyCPlugin, AThreadSafeFiltersAudioIsNotFailedByItsFramesOnOtherThreads) {
  const PClip inverted = env_.Call("ToyCInvert", {Source(), {"fail_at", 2}}).AsClip();
  std::atomic<bool> frames_done{false};
  std::atomic<int> audio_failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < 15000; ++call) {
        try {
          inverted->GetFrame((call + t) % 4, &env_);
        } catch (const AvisynthError&) {
        }
      }
    });
  }
  std::thread audio([&] {
    uint8_t samples[16];
    while (!frames_done) {
      try {
        inverted->GetAudio(samples, 0, 4, &env_);
      } catch (const AvisynthError&) {
        ++audio_failures;
      }
    }
  });
  for (std::thread& thread : threads) thread.join();
  frames_done = true;
  audio.join();
  EXPECT_EQ(audio_failures.load(), 0);
}

TEST_F(ToyCPlugin, ClipArgumentsKeepTheirCountOverRepeatedCalls) {
  const PClip source = Source();
  for (int call = 0; call < 3; ++call) {
    env_.Call("ToyCInvert", {source});
    EXPECT_EQ(source->RefCount(), 1) << "call " << call;
  }
}

TEST_F(ToyCPlugin, FramesOfAFilterThatIsNotNiceAreMadeOneThreadAtATime) {
  for (const bool nice : {false, true}) {
    SCOPED_TRACE(nice ? "NICE" : "SERIALIZED");
    const PClip filter =
        env_.Call("ToyCInvert", {Source(), {"nice", nice}, {"slow", true}}).AsClip();
    env_.Call("ToyCMostAtOnce", {});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(filter->GetFrame(i % 4, &env_));
      });
    }
    for (std::thread& thread : threads) thread.join();
    const int most = env_.Call("ToyCMostAtOnce", {}).AsInt();
    // A NICE filter may be asked by several threads at once, which is not a promise they are.
    if (!nice) {
      EXPECT_EQ(most, 1);
    }
    EXPECT_GE(most, 1);
  }
}

}  // namespace
