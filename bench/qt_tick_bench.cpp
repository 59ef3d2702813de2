// How punctual a 33 ms precise Qt timer, like the relay's Timer1, is on this
// machine, and the wait from a press at a random moment to the next tick
// that this implies. The relay emits within a tick (well under a
// millisecond), so this wait is most of the button-to-key latency; it lets
// the figure measured in the emulated VM be compared with a machine that is
// not emulated, where no uinput device can be made.
//
//   pivrel_qt_tick_bench [TICKS]   (default 1000, 33 s)
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Percentiles.h"

namespace {

using pivrel::bench::PrintPercentiles;
using Clock = std::chrono::steady_clock;
constexpr double kIntervalMs = 33.0;


}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;

  std::vector<Clock::time_point> at;
  at.reserve(static_cast<std::size_t>(ticks) + 1);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(static_cast<int>(kIntervalMs));
  QObject::connect(&timer, &QTimer::timeout, [&] {
    at.push_back(Clock::now());
    if (at.size() > static_cast<std::size_t>(ticks)) QCoreApplication::quit();
  });
  timer.start();
  QCoreApplication::exec();

  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::vector<double> late;
  for (std::size_t i = 1; i < at.size(); ++i) late.push_back(std::max(0.0, ms(at[i] - at[i - 1]) - kIntervalMs));

  // Presses spread evenly at random over the run; each waits for the first
  // tick after it.
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> when(0.0, ms(at.back() - at.front()));
  std::vector<double> wait;
  for (int i = 0; i < 100000; ++i) {
    const auto press = at.front() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(when(rng)));
    const auto next = std::upper_bound(at.begin(), at.end(), press);
    wait.push_back(ms(*next - press));
  }
  std::printf("33 ms precise Qt timer, %d ticks:\n", ticks);
  PrintPercentiles("  gap beyond 33 ms", late);
  PrintPercentiles("  press -> next tick", wait);
  std::printf("  with punctual ticks: p50 16.5, p95 31.4, p99 32.7, max 33\n");
  return 0;
}
