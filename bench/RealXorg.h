// A real Xorg for the latency benchmarks: dummy video, and optionally one
// evdev input device read by Xorg's own evdev driver, as a desktop reads a
// keyboard; plus a focused window that stamps each key event it gets with
// the server's time. Needs root (Xorg opens the input node itself), so it
// runs in the test VM.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace pivrel::bench {

struct RealXorgOptions {
  std::filesystem::path dir;  // its configuration and log go here
  std::string evdev_node;     // empty: no input device of its own
};

class RealXorg {
 public:
  // Returns once the server accepts clients.
  static testing::Launched<RealXorg> Start(const RealXorgOptions& options);
  const std::string& Display() const { return display_; }
  void Stop() { server_.Stop(); }

 private:
  RealXorg(testing::ChildProcess server, std::string display)
      : server_(std::move(server)), display_(std::move(display)) {}
  testing::ChildProcess server_;
  std::string display_;
};

// A mapped window holding the input focus. The server's time of an X event
// is its GetTimeInMillis(): CLOCK_MONOTONIC in milliseconds (truncated to
// 32 bits), set when the server makes the event; reading it later changes
// nothing.
class KeyStamper {
 public:
  struct Stamp {
    bool press;
    int keycode;
    std::uint32_t server_ms;
  };
  // Nothing (and `why` says) when the display cannot be used.
  static std::unique_ptr<KeyStamper> Open(const std::string& display, std::string& why);
  ~KeyStamper();
  KeyStamper(const KeyStamper&) = delete;
  KeyStamper& operator=(const KeyStamper&) = delete;

  // Moves the key events that arrived into `stamps`; never blocks.
  void Collect(std::vector<Stamp>& stamps);

 private:
  KeyStamper(xcb_connection_t* connection, xcb_window_t window) : connection_(connection), window_(window) {}
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

}  // namespace pivrel::bench
