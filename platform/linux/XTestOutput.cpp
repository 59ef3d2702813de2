#include "platform/linux/XTestOutput.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/KeyCodes.h"

// Last: Xlibint.h (for the per-display error hook) defines min and max as
// macros, which would break the standard headers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
// clang-format on
#undef min
#undef max

namespace pivrel::platform::gnu_linux {

namespace {

struct NamedKey {
  std::uint16_t linux_key;
  const char* name;
};

// Traditional XKB names of the map's keys, as the evdev key code set gives
// them. Every other key of that set is named "I" + its key code.
constexpr NamedKey kNamedKeys[] = {
    {KEY_ESC, "ESC"}, {KEY_1, "AE01"}, {KEY_2, "AE02"}, {KEY_3, "AE03"}, {KEY_4, "AE04"}, {KEY_5, "AE05"},
    {KEY_6, "AE06"}, {KEY_7, "AE07"}, {KEY_8, "AE08"}, {KEY_9, "AE09"}, {KEY_0, "AE10"}, {KEY_MINUS, "AE11"},
    {KEY_EQUAL, "AE12"}, {KEY_BACKSPACE, "BKSP"}, {KEY_TAB, "TAB"}, {KEY_Q, "AD01"}, {KEY_W, "AD02"},
    {KEY_E, "AD03"}, {KEY_R, "AD04"}, {KEY_T, "AD05"}, {KEY_Y, "AD06"}, {KEY_U, "AD07"}, {KEY_I, "AD08"},
    {KEY_O, "AD09"}, {KEY_P, "AD10"}, {KEY_LEFTBRACE, "AD11"}, {KEY_RIGHTBRACE, "AD12"}, {KEY_ENTER, "RTRN"},
    {KEY_LEFTCTRL, "LCTL"}, {KEY_A, "AC01"}, {KEY_S, "AC02"}, {KEY_D, "AC03"}, {KEY_F, "AC04"},
    {KEY_G, "AC05"}, {KEY_H, "AC06"}, {KEY_J, "AC07"}, {KEY_K, "AC08"}, {KEY_L, "AC09"},
    {KEY_SEMICOLON, "AC10"}, {KEY_APOSTROPHE, "AC11"}, {KEY_GRAVE, "TLDE"}, {KEY_LEFTSHIFT, "LFSH"},
    {KEY_BACKSLASH, "BKSL"}, {KEY_Z, "AB01"}, {KEY_X, "AB02"}, {KEY_C, "AB03"}, {KEY_V, "AB04"},
    {KEY_B, "AB05"}, {KEY_N, "AB06"}, {KEY_M, "AB07"}, {KEY_COMMA, "AB08"}, {KEY_DOT, "AB09"},
    {KEY_SLASH, "AB10"}, {KEY_RIGHTSHIFT, "RTSH"}, {KEY_KPASTERISK, "KPMU"}, {KEY_LEFTALT, "LALT"},
    {KEY_SPACE, "SPCE"}, {KEY_CAPSLOCK, "CAPS"}, {KEY_F1, "FK01"}, {KEY_F2, "FK02"}, {KEY_F3, "FK03"},
    {KEY_F4, "FK04"}, {KEY_F5, "FK05"}, {KEY_F6, "FK06"}, {KEY_F7, "FK07"}, {KEY_F8, "FK08"},
    {KEY_F9, "FK09"}, {KEY_F10, "FK10"}, {KEY_NUMLOCK, "NMLK"}, {KEY_SCROLLLOCK, "SCLK"}, {KEY_KP7, "KP7"},
    {KEY_KP8, "KP8"}, {KEY_KP9, "KP9"}, {KEY_KPMINUS, "KPSU"}, {KEY_KP4, "KP4"}, {KEY_KP5, "KP5"},
    {KEY_KP6, "KP6"}, {KEY_KPPLUS, "KPAD"}, {KEY_KP1, "KP1"}, {KEY_KP2, "KP2"}, {KEY_KP3, "KP3"},
    {KEY_KP0, "KP0"}, {KEY_KPDOT, "KPDL"}, {KEY_102ND, "LSGT"}, {KEY_F11, "FK11"}, {KEY_F12, "FK12"},
    {KEY_RO, "AB11"}, {KEY_HENKAN, "HENK"}, {KEY_KATAKANAHIRAGANA, "HKTG"}, {KEY_MUHENKAN, "MUHE"},
    {KEY_KPJPCOMMA, "JPCM"}, {KEY_KPENTER, "KPEN"}, {KEY_RIGHTCTRL, "RCTL"}, {KEY_KPSLASH, "KPDV"},
    {KEY_SYSRQ, "PRSC"}, {KEY_RIGHTALT, "RALT"}, {KEY_HOME, "HOME"}, {KEY_UP, "UP"}, {KEY_PAGEUP, "PGUP"},
    {KEY_LEFT, "LEFT"}, {KEY_RIGHT, "RGHT"}, {KEY_END, "END"}, {KEY_DOWN, "DOWN"}, {KEY_PAGEDOWN, "PGDN"},
    {KEY_INSERT, "INS"}, {KEY_DELETE, "DELE"}, {KEY_MUTE, "MUTE"}, {KEY_VOLUMEDOWN, "VOL-"},
    {KEY_VOLUMEUP, "VOL+"}, {KEY_POWER, "POWR"}, {KEY_KPEQUAL, "KPEQ"}, {KEY_PAUSE, "PAUS"},
    {KEY_YEN, "AE13"}, {KEY_LEFTMETA, "LWIN"}, {KEY_RIGHTMETA, "RWIN"}, {KEY_COMPOSE, "COMP"},
    {KEY_STOP, "STOP"}, {KEY_F13, "FK13"}, {KEY_F14, "FK14"}, {KEY_F15, "FK15"}, {KEY_F16, "FK16"},
    {KEY_F17, "FK17"}, {KEY_F18, "FK18"}, {KEY_F19, "FK19"}, {KEY_F20, "FK20"}, {KEY_F21, "FK21"},
    {KEY_F22, "FK22"}, {KEY_F23, "FK23"}, {KEY_F24, "FK24"},
};

// X key codes run from 8 to 255.
constexpr unsigned kMinXKeycode = 8;
constexpr unsigned kMaxXKeycode = 255;

// An XKB key name is four characters, NUL-padded, not NUL-terminated.
std::string KeyName(const char (&raw)[XkbKeyNameLength]) {
  return std::string(raw, strnlen(raw, XkbKeyNameLength));
}

struct KeyboardFree {
  void operator()(XkbDescPtr desc) const { XkbFreeKeyboard(desc, 0, True); }
};

// Which output owns which display, for the error hook, which gets only the
// display. Everything runs on the one UI thread.
std::vector<std::pair<Display*, XTestOutput*>>& Owners() {
  static std::vector<std::pair<Display*, XTestOutput*>> owners;
  return owners;
}

}  // namespace

// Xlib's defaults end the program on a protocol error or a lost connection.
// These hooks keep both to a recorded failure for the outputs' own displays:
// protocol errors through the per-display error converters (which can
// swallow an error), a lost connection through the process-wide handler,
// which hands every other display on to the handler that was there before.
struct XTestErrorHooks {
  static XTestOutput* OwnerOf(Display* display) {
    for (auto& [owner_display, output] : Owners()) {
      if (owner_display == display) return output;
    }
    return nullptr;
  }

  static Bool OnProtocolError(Display* display, XErrorEvent* error, xError* /*wire*/) {
    if (XTestOutput* output = OwnerOf(display)) {
      char text[128] = {};
      XGetErrorText(display, error->error_code, text, sizeof text);
      output->RecordFailure(SystemFailure{output->Subject(),
                                          "X request " + std::to_string(error->request_code) + "." +
                                              std::to_string(error->minor_code),
                                          0, text});
    }
    return False;  // handled: not passed on to the process-wide handler
  }

  static int OnConnectionLost(Display* display) {
    if (XTestOutput* output = OwnerOf(display)) {
      // A server that went away shows as end of input, with a stale errno.
      const int error_number = (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : errno;
      output->connection_lost_ = true;
      output->RecordFailure(SystemFailure{output->Subject(), "", error_number, "connection lost"});
      return 0;  // Xlib then calls the display's exit handler, which returns
    }
    if (previous_io_handler != nullptr) return previous_io_handler(display);
    return _XDefaultIOError(display);
  }

  // Replaces Xlib's exit(1) after a lost connection on the outputs' displays.
  static void KeepRunning(Display* /*display*/, void* /*unused*/) {}

  static void Install(Display* display) {
    if (!io_handler_installed) {
      previous_io_handler = XSetIOErrorHandler(&OnConnectionLost);
      io_handler_installed = true;
    }
    XSetIOErrorExitHandler(display, &KeepRunning, nullptr);
    // Core errors are 1..127, extension errors 128..255.
    for (int code = 1; code <= 255; ++code) XESetWireToError(display, code, &OnProtocolError);
  }

  static inline XIOErrorHandler previous_io_handler = nullptr;
  static inline bool io_handler_installed = false;
};

std::string XkbKeyNameForLinuxKey(std::uint16_t linux_key) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.linux_key == linux_key) return key.name;
  }
  if (linux_key + kMinXKeycode > kMaxXKeycode) return {};
  return "I" + std::to_string(linux_key + kMinXKeycode);
}

std::optional<unsigned> XButtonForLinuxButton(std::uint16_t code) {
  switch (code) {
    case BTN_LEFT: return 1;
    case BTN_MIDDLE: return 2;
    case BTN_RIGHT: return 3;
    case BTN_SIDE: return 8;
    case BTN_EXTRA: return 9;
    default: return std::nullopt;
  }
}

void XTestOutput::DisplayClose::operator()(Display* display) const { XCloseDisplay(display); }

std::unique_ptr<XTestOutput> XTestOutput::Create(const std::string& display_name, ProblemSink on_problem,
                                                 SystemFailure& failure) {
  if (display_name.empty()) {
    failure = SystemFailure{"X11", "", 0, "no display ($DISPLAY is not set)"};
    return nullptr;
  }
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(display_name.c_str()));
  if (!display) {
    failure = SystemFailure{"X display " + display_name, "XOpenDisplay", 0, "cannot connect"};
    return nullptr;
  }
  // From here the error hooks are in place for every round trip below.
  std::unique_ptr<XTestOutput> output(new XTestOutput(display_name, std::move(on_problem), std::move(display)));
  Display* dpy = output->display_.get();
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) {
    failure = output->connection_lost_ ? *output->first_failure_
                                       : SystemFailure{output->Subject(), "XTestQueryExtension", 0,
                                                       "the server has no XTEST extension"};
    return nullptr;
  }
  // The pointer's buttons, the XTEST device's among them: pressing one the
  // server lacks would be a protocol error.
  output->button_count_ = static_cast<unsigned>(XGetPointerMapping(dpy, nullptr, 0));
  output->ResolveKeycodes();
  if (output->connection_lost_) {
    failure = *output->first_failure_;
    return nullptr;
  }
  return output;
}

XTestOutput::XTestOutput(std::string display_name, ProblemSink on_problem,
                         std::unique_ptr<Display, DisplayClose> display)
    : display_name_(std::move(display_name)), display_(std::move(display)), on_problem_(std::move(on_problem)) {
  Owners().emplace_back(display_.get(), this);
  XTestErrorHooks::Install(display_.get());
}

std::string XTestOutput::Subject() const { return "X display " + display_name_; }

XTestOutput::~XTestOutput() {
  // Closed while still registered: closing may find the connection lost,
  // and that must land here too rather than end the program.
  display_.reset();
  auto& owners = Owners();
  owners.erase(std::remove_if(owners.begin(), owners.end(), [this](const auto& o) { return o.second == this; }),
               owners.end());
}

void XTestOutput::ResolveKeycodes() {
  Display* dpy = display_.get();
  int min_keycode = 0, max_keycode = 0;
  XDisplayKeycodes(dpy, &min_keycode, &max_keycode);

  int major = XkbMajorVersion, minor = XkbMinorVersion, opcode = 0, event = 0, error = 0;
  std::unique_ptr<XkbDescRec, KeyboardFree> desc;
  if (XkbQueryExtension(dpy, &opcode, &event, &error, &major, &minor)) {
    desc.reset(XkbGetMap(dpy, 0, XkbUseCoreKbd));
    if (desc && XkbGetNames(dpy, XkbKeyNamesMask | XkbKeyAliasesMask, desc.get()) != Success) desc.reset();
  }

  if (!desc || !desc->names || !desc->names->keys) {
    // No key names to go by: Linux X servers number keys the evdev way.
    source_ = KeycodeSource::EvdevRule;
    for (const KeyCodePair& pair : KeyCodePairs()) {
      const unsigned keycode = pair.linux_key + kMinXKeycode;
      if (pair.linux_key < keycodes_.size() && keycode >= static_cast<unsigned>(min_keycode) &&
          keycode <= static_cast<unsigned>(max_keycode)) {
        keycodes_[pair.linux_key] = static_cast<std::uint8_t>(keycode);
      }
    }
    return;
  }

  source_ = KeycodeSource::KeyNames;
  std::map<std::string, unsigned> by_name;
  const XkbNamesPtr names = desc->names;
  for (unsigned keycode = desc->min_key_code; keycode <= desc->max_key_code; ++keycode) {
    const std::string name = KeyName(names->keys[keycode].name);
    if (!name.empty()) by_name.emplace(name, keycode);
  }
  for (int i = 0; names->key_aliases && i < names->num_key_aliases; ++i) {
    const auto real = by_name.find(KeyName(names->key_aliases[i].real));
    if (real != by_name.end()) by_name.emplace(KeyName(names->key_aliases[i].alias), real->second);
  }
  for (const KeyCodePair& pair : KeyCodePairs()) {
    if (pair.linux_key >= keycodes_.size()) continue;
    const auto found = by_name.find(XkbKeyNameForLinuxKey(pair.linux_key));
    if (found != by_name.end()) keycodes_[pair.linux_key] = static_cast<std::uint8_t>(found->second);
  }
}

std::optional<std::uint8_t> XTestOutput::KeycodeForLinuxKey(std::uint16_t linux_key) const {
  if (linux_key >= keycodes_.size() || keycodes_[linux_key] == 0) return std::nullopt;
  return keycodes_[linux_key];
}

void XTestOutput::Press(const core::OutputTarget& target) {
  Send(target, true);
  ReportFailure();
}

void XTestOutput::Release(const core::OutputTarget& target) {
  Send(target, false);
  ReportFailure();
}

void XTestOutput::Send(const core::OutputTarget& target, bool down) {
  if (connection_lost_) return;
  if (const auto* key = std::get_if<core::KeyboardKey>(&target)) {
    const auto linux_key = LinuxKeyForKeyboardCode(key->code);
    if (!linux_key) return;
    const auto keycode = KeycodeForLinuxKey(*linux_key);
    if (!keycode) {
      RecordFailure(SystemFailure{Subject(), "", 0, "the server has no key <" + XkbKeyNameForLinuxKey(*linux_key) + ">"});
      return;
    }
    XTestFakeKeyEvent(display_.get(), *keycode, down ? True : False, CurrentTime);
  } else {
    const auto linux_button = LinuxButtonFor(std::get<core::MouseButton>(target));
    const auto button = linux_button ? XButtonForLinuxButton(*linux_button) : std::nullopt;
    if (!button) return;
    if (*button > button_count_) {
      RecordFailure(SystemFailure{Subject(), "", 0, "the pointer has no button " + std::to_string(*button)});
      return;
    }
    XTestFakeButtonEvent(display_.get(), *button, down ? True : False, CurrentTime);
  }
  Flush();
}

void XTestOutput::Flush() {
  Display* dpy = display_.get();
  XFlush(dpy);
  // Reading what has arrived (without waiting) runs the error hook for any
  // error the server sent, and keeps events the server sends every client
  // (MappingNotify) from piling up, as nothing else reads this connection.
  while (!connection_lost_ && XPending(dpy) > 0) {
    XEvent ignored;
    XNextEvent(dpy, &ignored);
  }
}

void XTestOutput::RecordFailure(SystemFailure failure) {
  if (!first_failure_) first_failure_ = std::move(failure);
}

void XTestOutput::ReportFailure() {
  if (!first_failure_ || failure_reported_) return;
  failure_reported_ = true;
  if (on_problem_) on_problem_(OutputFailed{OutputMethod::XTest, *first_failure_});
}

}  // namespace pivrel::platform::gnu_linux
