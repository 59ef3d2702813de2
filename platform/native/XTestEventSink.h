// The event sink over the X server's XTEST extension, for X11 sessions where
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

#include "platform/native/OutputChoice.h"

struct _XDisplay;

namespace pivrel::platform::native {

// The name the evdev key code set gives the key at `linux_key` + 8: its
// traditional name ("LCTL", "AE01", "KPEN") or, for keys without one,
// "I" and the key code ("I148" for KEY_CALC). Empty beyond key code 255.
std::string XkbKeyNameForLinuxKey(std::uint16_t linux_key);

// X pointer button of a Linux mouse button: BTN_LEFT 1, BTN_MIDDLE 2,
// BTN_RIGHT 3, BTN_SIDE 8, BTN_EXTRA 9 (4 to 7 are the wheel's).
std::optional<unsigned> XButtonForLinuxButton(std::uint16_t code);

class XTestEventSink final : public OutputSink {
 public:
  enum class KeycodeSource {
    KeyNames,   // looked up by the server's XKB key names
    EvdevRule,  // the server has no XKB: Linux key code + 8
  };

  // Opens `display_name` (e.g. ":0") and checks for XTEST. Returns null on
  // failure, with `failure` saying what was missing. Takes a few round
  // trips to the server: call it at start-up only.
  //
  // Xlib ends the program when a connection is lost unless the process-wide
  // I/O error handler returns; the first sink installs one that keeps its
  // own displays' loss to a recorded failure and passes every other display
  // to the handler installed before it. Create sinks after the toolkit has
  // installed its own handler (after the Qt application), or the toolkit's
  // would replace this one.
  static std::unique_ptr<XTestEventSink> Create(const std::string& display_name, OutputFailure& failure);

  ~XTestEventSink() override;
  XTestEventSink(const XTestEventSink&) = delete;
  XTestEventSink& operator=(const XTestEventSink&) = delete;

  // Fake the press or release, then flush, so the server sees it at once.
  // A key or button the server does not have sends nothing and is recorded
  // as a failure. Never waits for a reply; errors the server sends back are
  // recorded too, and never end the program.
  void KeyEvent(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) override;
  void MouseEvent(std::uint32_t flags, std::uint32_t data) override;

  OutputMethod Method() const override { return OutputMethod::XTest; }
  std::optional<std::string> TakeFailureLine() override;

  // The X key code that `linux_key` is sent as; nothing when the server has
  // no such key.
  std::optional<std::uint8_t> KeycodeForLinuxKey(std::uint16_t linux_key) const;
  KeycodeSource Source() const { return source_; }

  // The first failure (lost connection, error from the server), if any.
  const std::optional<OutputFailure>& FirstFailure() const { return first_failure_; }

 private:
  struct DisplayClose {
    void operator()(_XDisplay* display) const;
  };

  XTestEventSink(std::string display_name, std::unique_ptr<_XDisplay, DisplayClose> display);

  std::string Subject() const;  // "X display :0", for failures
  void ResolveKeycodes();
  void Flush();
  void RecordFailure(OutputFailure failure);

  std::string display_name_;
  std::unique_ptr<_XDisplay, DisplayClose> display_;
  // X key code per Linux key; 0 where the server has none.
  std::array<std::uint8_t, 256> keycodes_{};
  KeycodeSource source_ = KeycodeSource::KeyNames;
  unsigned button_count_ = 0;
  bool connection_lost_ = false;

  std::optional<OutputFailure> first_failure_;
  bool failure_taken_ = false;

  friend struct XTestErrorHooks;
};

}  // namespace pivrel::platform::native
