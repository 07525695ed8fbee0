#pragma once
// CTest runs every case of a suite as a process of its own, several at once: each case gets a
// scratch folder named after it, so that no case clears another's files.
#include <gtest/gtest.h>

#include <string>

namespace glyphreel::reliability {

inline std::string ScratchNameForThisCase(const std::string& suite) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return "reliability-" + suite + "-" + (test ? test->name() : "outside-a-test");
}

}  // namespace glyphreel::reliability
