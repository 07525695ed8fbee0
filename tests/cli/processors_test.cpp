// The processors the command counts: its CPU affinity and its container's quota, not the
// machine's.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform.h"

namespace glyphreel::cli::platform {
namespace {

TEST(Processors, QuotaIsRoundedUpToWholeProcessors) {
  const struct {
    const char* cpu_max;
    int processors;
  } cases[] = {{"max 100000\n", 0}, {"200000 100000\n", 2}, {"150000 100000", 2},
               {"50000 100000", 1}, {"100000 100000", 1},   {"", 0},
               {"-1 100000", 0},    {"12x 100000", 0},      {"100000 0", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ProcessorsOfCpuMax(c.cpu_max), c.processors) << "'" << c.cpu_max << "'";
  }
  EXPECT_EQ(ProcessorsOfQuota(-1, 100000), 0);  // cgroup v1's "no quota"
  EXPECT_EQ(ProcessorsOfQuota(350000, 100000), 4);
}

#if defined(__linux__)
// In a child confined to `count` of the allowed processors (as taskset -c would confine it), the
// count it finds; -1 when they could not be set.
int CountIn(int count) {
  const pid_t child = fork();
  if (child == 0) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(255);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &chosen);
        ++taken;
      }
    }
    if (taken < count || sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(255);
    _exit(UsableProcessors());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

TEST(Processors, FollowTheAffinityMask) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int here = CPU_COUNT(&allowed);
  EXPECT_LE(UsableProcessors(), here);
  EXPECT_GE(UsableProcessors(), 1);
  EXPECT_EQ(CountIn(1), 1);
  if (here < 2) GTEST_SKIP() << "this process may run on one processor only";
  // A CPU quota below two processors would lower it further.
  const int two = CountIn(2);
  EXPECT_TRUE(two == 2 || (two == 1 && UsableProcessors() == 1)) << two;
}
#endif

}  // namespace
}  // namespace glyphreel::cli::platform
