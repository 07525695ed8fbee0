// The portable half of the processor count: what a CPU quota grants.
#include <sstream>

#include "platform.h"

namespace glyphreel::cli::platform {

int ProcessorsOfQuota(int64_t quota, int64_t period) {
  if (quota <= 0 || period <= 0) return 0;
  const int64_t processors = (quota + period - 1) / period;
  return processors > 4096 ? 4096 : static_cast<int>(processors);
}

int ProcessorsOfCpuMax(const std::string& text) {
  std::istringstream words(text);
  std::string quota;
  int64_t period = 0;
  if (!(words >> quota >> period) || quota == "max") return 0;
  for (char c : quota) {
    if (c < '0' || c > '9') return 0;
  }
  if (quota.size() > 18) return 0;
  return ProcessorsOfQuota(std::stoll(quota), period);
}

}  // namespace glyphreel::cli::platform
