// Output through the X server's XTEST extension, for X11 sessions where
// /dev/uinput is not writable. Under Wayland it reaches X11 applications only.
//
// Keys are positional: the key sent is the X key code of the physical key,
// never a key symbol, so the bound key is the same whatever the layout.
// X key codes are not the same on every server, so they are looked up by
// the server's XKB key names (<LCTL>, <AE01>...) at construction. Servers
// with the evdev key code set (Xorg with evdev or libinput, Xwayland, and
// Xvfb as Debian builds it) give the Linux key code plus 8; a server with
// another set still gets the right key wherever it names it, and a key it
// does not name is not sent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/Output.h"
#include "platform/linux/Problems.h"

struct _XDisplay;

namespace pivrel::platform::gnu_linux {

// The name the evdev key code set gives the key at `linux_key` + 8: its
// traditional name ("LCTL", "AE01", "KPEN") or, for keys without one,
// "I" and the key code ("I148" for KEY_CALC). Empty beyond key code 255.
std::string XkbKeyNameForLinuxKey(std::uint16_t linux_key);

// X pointer button of a Linux mouse button: BTN_LEFT 1, BTN_MIDDLE 2,
// BTN_RIGHT 3, BTN_SIDE 8, BTN_EXTRA 9 (4 to 7 are the wheel's).
std::optional<unsigned> XButtonForLinuxButton(std::uint16_t code);

class XTestOutput final : public core::Output {
 public:
  enum class KeycodeSource {
    KeyNames,   // looked up by the server's XKB key names
    EvdevRule,  // the server has no XKB: Linux key code + 8
  };

  // Opens `display_name` (e.g. ":0") and checks for XTEST. Returns null on
  // failure, with `failure` saying what was missing. Takes a few round
  // trips to the server: call it at start-up only. The first failure while
  // sending goes to `on_problem` as OutputFailed, once.
  //
  // Xlib ends the program when a connection is lost unless the process-wide
  // I/O error handler returns; the first output installs one that keeps its
  // own displays' loss to a failure and passes every other display to the
  // handler installed before it. Create outputs after the toolkit has
  // installed its own handler (after the Qt application), or the toolkit's
  // would replace this one.
  static std::unique_ptr<XTestOutput> Create(const std::string& display_name, ProblemSink on_problem,
                                             SystemFailure& failure);

  ~XTestOutput() override;
  XTestOutput(const XTestOutput&) = delete;
  XTestOutput& operator=(const XTestOutput&) = delete;

  // Fake the press or release, then flush, so the server sees it at once.
  // A keyboard code without a Linux key sends nothing. A key or button the
  // server does not have sends nothing and is a failure. Never waits for a
  // reply; errors the server sends back are failures too, and never end the
  // program. A failure met during the call is told before it returns.
  void Press(const core::OutputTarget& target) override;
  void Release(const core::OutputTarget& target) override;

  // The X key code that `linux_key` is sent as; nothing when the server has
  // no such key.
  std::optional<std::uint8_t> KeycodeForLinuxKey(std::uint16_t linux_key) const;
  KeycodeSource Source() const { return source_; }

 private:
  struct DisplayClose {
    void operator()(_XDisplay* display) const;
  };

  XTestOutput(std::string display_name, ProblemSink on_problem, std::unique_ptr<_XDisplay, DisplayClose> display);

  std::string Subject() const;  // "X display :0", for failures
  void ResolveKeycodes();
  void Send(const core::OutputTarget& target, bool down);
  void Flush();
  // Kept, not told: the error hooks run inside Xlib, where no one else's
  // code should run. Told by ReportFailure once the call is over.
  void RecordFailure(SystemFailure failure);
  void ReportFailure();

  std::string display_name_;
  std::unique_ptr<_XDisplay, DisplayClose> display_;
  // X key code per Linux key; 0 where the server has none.
  std::array<std::uint8_t, 256> keycodes_{};
  KeycodeSource source_ = KeycodeSource::KeyNames;
  unsigned button_count_ = 0;
  bool connection_lost_ = false;

  ProblemSink on_problem_;
  std::optional<SystemFailure> first_failure_;
  bool failure_reported_ = false;

  friend struct XTestErrorHooks;
};

}  // namespace pivrel::platform::gnu_linux
