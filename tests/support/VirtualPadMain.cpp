// A virtual gamepad for tests that run another program against the kernel
// (the Windows program under Wine, in the test VM): "Pivrel test pad" with
// the south, east, west and north buttons, start and select, and two sticks.
// Prints its node, then follows commands on standard input, one a line:
//   press CODE | release CODE   a button by its Linux code (304 is BTN_SOUTH)
// The pad goes away at the end of the input.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "support/VirtualDevice.h"

int main() {
  using pivrel::testing::VirtualDevice;
  try {
    VirtualDevice pad({.name = "Pivrel test pad",
                       .keys = {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_SELECT, BTN_START},
                       .abs_axes = {ABS_X, ABS_Y, ABS_RX, ABS_RY},
                       .rel_axes = {},
                       .properties = {}});
    std::printf("%s\n", pad.Node().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string command;
      int code = 0;
      if (!(words >> command >> code)) continue;
      if (command == "press") pad.Press(code);
      if (command == "release") pad.Release(code);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "virtual pad: %s\n", error.what());
    return 1;
  }
  return 0;
}
