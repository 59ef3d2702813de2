#include <libevdev/libevdev.h>

#include <cerrno>
#include <cstring>

#include "platform/native/EvdevClassify.h"
#include "platform/native/EvdevDevices.h"

namespace pivrel::platform::native {

namespace {

// A bound on the events one call reads, so that a device flooding events can
// never hold up the user-interface thread; the rest waits for the next call.
constexpr int kMaxEventsPerDrain = 4096;

EvdevController::Identity IdentityOf(const EvdevNode& node) {
  const libevdev* dev = node.Handle();
  const auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  EvdevController::Identity id;
  id.name = text(libevdev_get_name(dev));
  id.phys = text(libevdev_get_phys(dev));
  id.uniq = text(libevdev_get_uniq(dev));
  id.bustype = libevdev_get_id_bustype(dev);
  id.vendor = libevdev_get_id_vendor(dev);
  id.product = libevdev_get_id_product(dev);
  id.version = libevdev_get_id_version(dev);
  id.buttons = JoystickButtonOrder(node.Capabilities().keys);
  return id;
}

bool IsHat(unsigned axis) { return axis >= ABS_HAT0X && axis <= ABS_HAT3Y; }

}  // namespace

DiResult EvdevController::Create(const std::string& path, std::unique_ptr<InputDevice>& device) {
  EvdevNode node;
  if (const DiResult opened = EvdevNode::Open(path, node); opened.Failed()) return opened;
  if (!IsGameController(node.Capabilities())) return DIERR_DEVICENOTREG;
  device.reset(new EvdevController(path, std::move(node)));
  return DI_OK;
}

EvdevController::EvdevController(std::string path, EvdevNode node) : path_(std::move(path)), node_(std::move(node)) {
  identity_ = IdentityOf(node_);
  const EvdevCapabilities caps = node_.Capabilities();
  for (unsigned axis = 0; axis < ABS_MISC; ++axis) {
    if (caps.abs.test(axis) && !IsHat(axis)) ++axes_;
  }
  for (unsigned hat = 0; hat < 4; ++hat) {
    if (caps.abs.test(ABS_HAT0X + 2 * hat) || caps.abs.test(ABS_HAT0Y + 2 * hat)) ++povs_;
  }
  gamepad_ = caps.keys.test(BTN_GAMEPAD);
}

DiResult EvdevController::SetDataFormat(DataFormat format) {
  if (unplugged_) return DIERR_UNPLUGGED;
  if (format != DataFormat::Joystick2) return DIERR_INVALIDPARAM;
  format_set_ = true;
  return DI_OK;
}

DiResult EvdevController::SetCooperativeLevel(WindowHandle, std::uint32_t flags) {
  if (unplugged_) return DIERR_UNPLUGGED;
  return CheckCooperativeLevel(flags);
}

DiResult EvdevController::GetCapabilities(DIDEVCAPS& caps) {
  if (caps.dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  DIDEVCAPS filled{};
  filled.dwSize = sizeof(DIDEVCAPS);
  filled.dwFlags = unplugged_ ? 0 : kCapsAttached;
  filled.dwDevType = gamepad_ ? kDevTypeGamepad : kDevTypeJoystick;
  filled.dwAxes = axes_;
  filled.dwButtons = static_cast<std::uint32_t>(identity_.buttons.size());
  filled.dwPOVs = povs_;
  caps = filled;
  return DI_OK;
}

DiResult EvdevController::Lose(const char* call, int errnum) {
  node_.Reset();
  acquired_ = false;
  if (errnum == ENODEV) {
    unplugged_ = true;
    return {DIERR_UNPLUGGED, call, errnum};
  }
  return {DIERR_INPUTLOST, call, errnum};
}

DiResult EvdevController::Drain() {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  input_event ev{};
  for (int i = 0; i < kMaxEventsPerDrain; ++i) {
    const int rc = libevdev_next_event(node_.Handle(), flags, &ev);
    if (rc == LIBEVDEV_READ_STATUS_SUCCESS) continue;
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
      // Events were dropped (SYN_DROPPED): libevdev has asked the kernel for
      // the current state; reading its sync events applies it.
      flags = LIBEVDEV_READ_FLAG_SYNC;
      continue;
    }
    if (rc == -EAGAIN) {
      if (flags == LIBEVDEV_READ_FLAG_SYNC) {
        flags = LIBEVDEV_READ_FLAG_NORMAL;  // resynced; events after it follow
        continue;
      }
      return DI_OK;
    }
    return Lose("libevdev_next_event", -rc);
  }
  return DI_OK;
}

DiResult EvdevController::Reopen() {
  EvdevNode fresh;
  if (const DiResult opened = EvdevNode::Open(path_, fresh); opened.Failed()) {
    if (IsGoneErrno(opened.error_number)) {
      unplugged_ = true;
      return {DIERR_UNPLUGGED, opened.call, opened.error_number};
    }
    return opened;
  }
  // Another device may have been given the node number since.
  if (IdentityOf(fresh) != identity_) {
    unplugged_ = true;
    return DIERR_UNPLUGGED;
  }
  node_ = std::move(fresh);
  return DI_OK;
}

DiResult EvdevController::Acquire() {
  if (unplugged_) return DIERR_UNPLUGGED;
  if (!format_set_) return DIERR_NOTINITIALIZED;
  if (acquired_) return DI_NOEFFECT;
  if (!node_) {
    if (const DiResult reopened = Reopen(); reopened.Failed()) return reopened;
  }
  acquired_ = true;
  if (const DiResult drained = Drain(); drained.Failed()) {
    // Not "input lost": a caller repeating Acquire while it says so would
    // only reopen the node again. The next Acquire does that anyway.
    return drained.code == DIERR_INPUTLOST ? DiResult(DIERR_GENERIC, drained.call, drained.error_number) : drained;
  }
  return DI_OK;
}

DiResult EvdevController::Poll() {
  if (unplugged_) return DIERR_UNPLUGGED;
  if (!acquired_) return DIERR_NOTACQUIRED;
  return Drain();
}

DiResult EvdevController::GetDeviceState(std::span<std::byte> buffer) {
  if (unplugged_) return DIERR_UNPLUGGED;
  if (!acquired_) return DIERR_NOTACQUIRED;
  if (buffer.data() == nullptr || buffer.size() != sizeof(DIJOYSTATE2)) return DIERR_INVALIDPARAM;
  if (const DiResult drained = Drain(); drained.Failed()) return drained;

  DIJOYSTATE2 state{};
  for (auto& pov : state.rgdwPOV) pov = 0xFFFFFFFFu;  // centred / absent
  const libevdev* dev = node_.Handle();
  for (std::size_t i = 0; i < identity_.buttons.size(); ++i) {
    if (libevdev_get_event_value(dev, EV_KEY, identity_.buttons[i]) != 0) state.rgbButtons[i] = kPressedBit;
  }
  std::memcpy(buffer.data(), &state, sizeof state);
  return DI_OK;
}

DiResult EvdevController::Unacquire() {
  // Closed even when never acquired: no node stays open between uses.
  node_.Reset();
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  return DI_OK;
}

}  // namespace pivrel::platform::native
