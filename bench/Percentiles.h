#pragma once
// One line of latency figures, as every benchmark here prints them.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace pivrel::bench {

// Prints "WHAT n=… p50=… p95=… p99=… max=…" for `ms` (milliseconds), or
// "n=0" when there is nothing to rank.
inline void PrintPercentiles(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-30s n=0\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double p) {
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
  };
  std::printf("%-30s n=%zu  p50=%.2f ms  p95=%.2f ms  p99=%.2f ms  max=%.2f ms\n", what, ms.size(), at(0.50),
              at(0.95), at(0.99), ms.back());
}

}  // namespace pivrel::bench
