// Soak of controllers coming and going on a real kernel: CYCLES times a
// virtual pad appears, its bound button is pressed through the relay, and
// the pad is destroyed while the button is held (tests/support/HotplugSoak).
// Prints the open descriptors and resident memory before, after the warm-up
// and at the end, the presses and releases sent, and how long the pad took
// to be read after it was asked for and the release after it was destroyed.
// Exits 1 when a cycle failed, a key stayed down or descriptors grew. Needs a
// writable /dev/uinput (run it through tests/vm/run-in-vm.sh).
#include <cstdio>
#include <cstdlib>

#include "Percentiles.h"
#include "support/HotplugSoak.h"
#include "support/VirtualDevice.h"

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
  const int warmup = argc > 2 ? std::atoi(argv[2]) : 10;
  if (cycles <= warmup || warmup < 1) {
    std::fprintf(stderr, "usage: %s [CYCLES > WARMUP] [WARMUP >= 1]\n", argv[0]);
    return 2;
  }
  if (!pivrel::testing::KernelAvailable()) {
    std::fprintf(stderr, "needs a writable /dev/uinput\n");
    return 2;
  }
  const pivrel::testing::SoakFigures f = pivrel::testing::RunHotplugSoak(cycles, warmup);
  std::printf("cycles: %d of %d (warm-up %d)\n", f.cycles, cycles, warmup);
  std::printf("presses sent: %d, releases sent: %d, held at the end: %s\n", f.presses, f.releases,
              f.held_at_end ? "yes" : "no");
  std::printf("open descriptors: before %d, after warm-up %d, at the end %d (growth after warm-up %+d)\n",
              f.fds_before, f.fds_after_warmup, f.fds_at_end, f.fds_at_end - f.fds_after_warmup);
  std::printf("resident memory: before %ld kB, after warm-up %ld kB, at the end %ld kB (growth after warm-up %+ld kB)\n",
              f.rss_kb_before, f.rss_kb_after_warmup, f.rss_kb_at_end, f.rss_kb_at_end - f.rss_kb_after_warmup);
  pivrel::bench::PrintPercentiles("pad asked for -> read", f.arrival_ms);
  pivrel::bench::PrintPercentiles("pad destroyed -> released", f.loss_ms);
  if (!f.failure.empty()) {
    std::printf("FAILED: %s\n", f.failure.c_str());
    return 1;
  }
  const bool stuck = f.held_at_end || f.presses != f.releases;
  const bool leaked = f.fds_at_end != f.fds_after_warmup;
  if (stuck || leaked) std::printf("FAILED:%s%s\n", stuck ? " a key stayed down" : "", leaked ? " descriptors grew" : "");
  return stuck || leaked ? 1 : 0;
}
