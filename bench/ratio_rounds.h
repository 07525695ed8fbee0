#pragma once
// The rounds of the benchmarks' time ratios and the one form of their lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace glyphreel::bench {

// Both sides of a time ratio are measured in each of kRounds rounds, one round after the other,
// so that a slow spell of a shared machine falls on both sides of one round instead of on one
// side of the only one. A ratio line gives the median of the rounds' ratios and their spread:
//   ratio render/fill-3200x1200 1.52 (1.41-1.77, 5 rounds)
constexpr int kRounds = 5;

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Three significant digits, in fixed notation: 1.52, 0.0666, 15.2.
inline int RatioDecimals(double value) {
  int decimals = 2;
  for (double v = std::fabs(value); v > 0 && v < 1 && decimals < 6; v *= 10) ++decimals;
  for (double v = std::fabs(value); v >= 10 && decimals > 0; v /= 10) --decimals;
  return decimals;
}

// The ratio line of a time ratio measured once per round. Nothing is printed when a round has no
// ratio (a side that did not run or took no time).
inline void PrintTimeRatio(const std::string& name, const std::vector<double>& per_round) {
  if (per_round.empty()) return;
  for (double ratio : per_round) {
    if (!(ratio > 0) || !std::isfinite(ratio)) return;
  }
  const double median = Median(per_round);
  const auto [lowest, highest] = std::minmax_element(per_round.begin(), per_round.end());
  const int decimals = RatioDecimals(median);
  std::printf("ratio %s %.*f (%.*f-%.*f, %zu rounds)\n", name.c_str(), decimals, median, decimals,
              *lowest, decimals, *highest, per_round.size());
}

}  // namespace glyphreel::bench
