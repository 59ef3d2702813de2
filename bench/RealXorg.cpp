#include "RealXorg.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace pivrel::bench {

namespace {

using namespace std::chrono_literals;

// The first display number with neither a socket nor a lock file.
int FreeDisplayNumber() {
  for (int n = 57;; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (::access(socket.c_str(), F_OK) != 0 && ::access(lock.c_str(), F_OK) != 0) return n;
  }
}

}  // namespace

testing::Launched<RealXorg> RealXorg::Start(const RealXorgOptions& options) {
  using testing::LaunchFailure;
  std::filesystem::create_directories(options.dir);
  std::filesystem::create_directories("/tmp/.X11-unix");
  const std::filesystem::path config = options.dir / "xorg.conf";
  {
    std::ofstream out(config);
    // No udev in the VM and no devices but the one named: every input comes
    // through it or through XTest.
    out << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
           "  Option \"AutoEnableDevices\" \"false\"\n  Option \"DontVTSwitch\" \"true\"\nEndSection\n"
           "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 16384\nEndSection\n"
           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  DefaultDepth 24\n"
           "  SubSection \"Display\"\n    Depth 24\n    Virtual 800 600\n  EndSubSection\nEndSection\n";
    if (!options.evdev_node.empty()) {
      out << "Section \"InputDevice\"\n  Identifier \"relay-output\"\n  Driver \"evdev\"\n  Option \"Device\" \""
          << options.evdev_node << "\"\nEndSection\n";
    }
    out << "Section \"ServerLayout\"\n  Identifier \"layout\"\n  Screen \"screen\"\n";
    if (!options.evdev_node.empty()) out << "  InputDevice \"relay-output\" \"SendCoreEvents\"\n";
    out << "EndSection\n";
  }
  const int number = FreeDisplayNumber();
  const std::string display = ":" + std::to_string(number);
  testing::ChildLaunch launch;
  launch.argv = {"/usr/lib/xorg/Xorg", display, "-config", config.string(), "-noreset", "-nolisten", "tcp",
                 "-logfile", (options.dir / "Xorg.log").string(), "-sharevts", "-novtswitch"};
  launch.stdout_to = testing::ChildLaunch::Stdout::File;
  launch.stderr_to = testing::ChildLaunch::Stderr::AsStdout;
  launch.log = options.dir / "Xorg.out";
  auto started = testing::ChildProcess::Start(std::move(launch));
  if (!started) return started.Failure();
  testing::ChildProcess server = std::move(started).Take();
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!server.Running()) {
      return LaunchFailure{LaunchFailure::Kind::Ended, "Xorg ended: " + server.LogTail()};
    }
    xcb_connection_t* probe = xcb_connect(display.c_str(), nullptr);
    const bool up = xcb_connection_has_error(probe) == 0;
    xcb_disconnect(probe);
    if (up) return RealXorg(std::move(server), display);
    std::this_thread::sleep_for(200ms);
  }
  return LaunchFailure{LaunchFailure::Kind::TimedOut, "Xorg did not accept clients: " + server.LogTail()};
}

std::unique_ptr<KeyStamper> KeyStamper::Open(const std::string& display, std::string& why) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    why = "cannot connect to " + display;
    return nullptr;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t events =
      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  xcb_map_window(connection, window);
  xcb_flush(connection);
  // Focus can go only to a viewable window.
  for (;;) {
    xcb_generic_event_t* event = xcb_wait_for_event(connection);
    if (event == nullptr) {
      xcb_disconnect(connection);
      why = "the X connection broke";
      return nullptr;
    }
    const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
    std::free(event);
    if (mapped) break;
  }
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window,
                                                                XCB_CURRENT_TIME));
  if (error != nullptr) {
    std::free(error);
    xcb_disconnect(connection);
    why = "cannot take the input focus";
    return nullptr;
  }
  return std::unique_ptr<KeyStamper>(new KeyStamper(connection, window));
}

KeyStamper::~KeyStamper() { xcb_disconnect(connection_); }

void KeyStamper::Collect(std::vector<Stamp>& stamps) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    const int type = event->response_type & ~0x80;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (key->event == window_) stamps.push_back({type == XCB_KEY_PRESS, key->detail, key->time});
    }
    std::free(event);
  }
}

}  // namespace pivrel::bench
