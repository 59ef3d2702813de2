// Cycles of a controller coming and going on a real kernel: a virtual pad
// appears, its bound button is pressed through the relay, and the pad is
// destroyed while the button is held. A session runs on the real evdev input
// and its watch (the output is counted, not sent). Shared by the soak
// benchmark, which prints the figures, and a lean kernel test, which checks
// them. Needs a writable /dev/uinput.
#pragma once

#include <string>
#include <vector>

namespace pivrel::testing {

struct SoakFigures {
  int cycles = 0;        // cycles completed
  std::string failure;   // what went wrong, with the cycle; empty when nothing did
  int presses = 0;       // presses the relay sent
  int releases = 0;      // releases it sent
  bool held_at_end = true;
  // Open descriptors (/proc/self/fd) and resident memory (VmRSS) before the
  // first cycle, after the warm-up cycles and after the last one.
  int fds_before = 0, fds_after_warmup = 0, fds_at_end = 0;
  long rss_kb_before = 0, rss_kb_after_warmup = 0, rss_kb_at_end = 0;
  // From asking for the pad to the session reading it (its node appeared
  // in between), and from destroying it to the release going out.
  std::vector<double> arrival_ms;
  std::vector<double> loss_ms;
};

// Runs `cycles` cycles, the first `warmup` of them before the middle figures.
SoakFigures RunHotplugSoak(int cycles, int warmup);

// Open descriptors of this process and its resident memory in kB.
int OpenDescriptorCount();
long ResidentKilobytes();

}  // namespace pivrel::testing
