// The input device layer: a root that finds game controllers and creates
// devices, and devices that are polled, acquired and read for their state.
// Its shape follows the classic PC game-input API so that the relay code
// reads like the operations it performs; results are 32-bit codes tested by
// sign. The real implementation reads Linux event nodes; tests use the
// scripted fake in platform/fake.
//
// Everything here runs on the user-interface thread. Nothing is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pivrel::platform {

// ---- Result codes -------------------------------------------------------

using HResult = std::int32_t;

constexpr HResult ToHResult(std::uint32_t bits) { return static_cast<HResult>(bits); }

constexpr HResult DI_OK = 0;
constexpr HResult DI_NOEFFECT = 1;  // success, nothing changed (already acquired...)
// The device lost its acquisition; the caller may try to acquire again.
constexpr HResult DIERR_INPUTLOST = ToHResult(0x8007001Eu);
// The operation needs an acquired device.
constexpr HResult DIERR_NOTACQUIRED = ToHResult(0x8007000Cu);
// The device is gone for good (node removed). Never becomes usable again.
constexpr HResult DIERR_UNPLUGGED = ToHResult(0x80040209u);
// No such device (unknown instance id, not a controller).
constexpr HResult DIERR_DEVICENOTREG = ToHResult(0x80040154u);
// The operating system refused access (permissions).
constexpr HResult DIERR_ACCESSDENIED = ToHResult(0x80070005u);
// Call made before a data format was set.
constexpr HResult DIERR_NOTINITIALIZED = ToHResult(0x80070015u);
// Bad argument: wrong state size, null buffer, unknown format.
constexpr HResult DIERR_INVALIDPARAM = ToHResult(0x80070057u);
constexpr HResult DIERR_OUTOFMEMORY = ToHResult(0x8007000Eu);
// Any other failure of the operating system layer.
constexpr HResult DIERR_GENERIC = ToHResult(0x80004005u);

// The result of one device-layer operation. `code` is tested by sign; a
// failure from the operating system also says which call failed and its
// errno, so that the node (see InputDevice::Name) and the cause can be shown.
// Holds no heap memory: `call` points to a string literal.
struct DiResult {
  HResult code = DI_OK;
  const char* call = nullptr;  // the system call or library function that failed
  int error_number = 0;        // errno of that call, 0 when not from the OS

  constexpr DiResult() = default;
  constexpr DiResult(HResult c) : code(c) {}  // NOLINT: results read as codes
  constexpr DiResult(HResult c, const char* failed_call, int errnum)
      : code(c), call(failed_call), error_number(errnum) {}

  constexpr bool Failed() const { return code < 0; }
  constexpr bool Succeeded() const { return code >= 0; }
};

// Human-readable form for diagnostics: "DIERR_UNPLUGGED (read: No such device)".
std::string DescribeResult(const DiResult& result);

// ---- Parameters ---------------------------------------------------------

constexpr std::uint32_t DI8DEVCLASS_GAMECTRL = 4;
constexpr std::uint32_t DIEDFL_ATTACHEDONLY = 1;
constexpr std::uint32_t DISCL_EXCLUSIVE = 0x01;
constexpr std::uint32_t DISCL_NONEXCLUSIVE = 0x02;
constexpr std::uint32_t DISCL_FOREGROUND = 0x04;
constexpr std::uint32_t DISCL_BACKGROUND = 0x08;

enum class EnumAction : int { Stop = 0, Continue = 1 };  // DIENUM_STOP, DIENUM_CONTINUE

// Names a device to create. Controllers are named by the instance id their
// enumeration reported (on Linux: the event node's path); the system keyboard
// and mouse have fixed ids.
struct DeviceGuid {
  std::string value;
  friend bool operator==(const DeviceGuid&, const DeviceGuid&) = default;
};
inline const DeviceGuid GUID_SysKeyboard{"GUID_SysKeyboard"};
inline const DeviceGuid GUID_SysMouse{"GUID_SysMouse"};

// What an enumeration reports of one attached controller.
struct DeviceInstance {
  DeviceGuid guidInstance;
  std::string productName;
};

enum class DataFormat { Joystick2, Keyboard, Mouse2 };  // c_dfDIJoystick2, c_dfDIKeyboard, c_dfDIMouse2

// An opaque window identity for the cooperative level; the layer only keeps it.
using WindowHandle = std::uintptr_t;

// ---- State layouts ------------------------------------------------------

// Device capabilities; dwSize must be 44.
struct DIDEVCAPS {
  std::uint32_t dwSize = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwDevType = 0;
  std::uint32_t dwAxes = 0;
  std::uint32_t dwButtons = 0;
  std::uint32_t dwPOVs = 0;
  std::uint32_t dwFFSamplePeriod = 0;
  std::uint32_t dwFFMinTimeResolution = 0;
  std::uint32_t dwFirmwareRevision = 0;
  std::uint32_t dwHardwareRevision = 0;
  std::uint32_t dwFFDriverVersion = 0;
};
static_assert(sizeof(DIDEVCAPS) == 44);

// Controller state, 272 bytes. Only rgbButtons is used by the program; a byte
// with the high bit (0x80) set means the button is down.
struct DIJOYSTATE2 {
  std::int32_t lX, lY, lZ, lRx, lRy, lRz;
  std::int32_t rglSlider[2];
  std::uint32_t rgdwPOV[4];
  std::uint8_t rgbButtons[128];
  std::int32_t lVX, lVY, lVZ, lVRx, lVRy, lVRz;
  std::int32_t rglVSlider[2];
  std::int32_t lAX, lAY, lAZ, lARx, lARy, lARz;
  std::int32_t rglASlider[2];
  std::int32_t lFX, lFY, lFZ, lFRx, lFRy, lFRz;
  std::int32_t rglFSlider[2];
};
static_assert(sizeof(DIJOYSTATE2) == 272);
static_assert(offsetof(DIJOYSTATE2, rgbButtons) == 48);

// Keyboard state: one byte per keyboard code (0x00..0xFF).
constexpr std::size_t kKeyboardStateSize = 256;

// Mouse state, 20 bytes: three axes, then eight button bytes of which 0..4
// are left, right, middle, first extra, second extra.
struct DIMOUSESTATE2 {
  std::int32_t lX, lY, lZ;
  std::uint8_t rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20);
static_assert(offsetof(DIMOUSESTATE2, rgbButtons) == 12);

constexpr std::uint8_t kPressedBit = 0x80;

// ---- Interfaces ---------------------------------------------------------

// One input device: a controller, the system keyboard or the system mouse.
// Owned by whoever created it through InputRoot::CreateDevice; destroying it
// is the release (it closes everything the device holds). It holds no
// reference to its root, so it may outlive it.
class InputDevice {
 public:
  virtual ~InputDevice() = default;

  // The device's node or name, for messages ("/dev/input/event5").
  virtual std::string_view Name() const = 0;

  // Chooses the state layout GetDeviceState fills; must match the device kind.
  virtual DiResult SetDataFormat(DataFormat format) = 0;
  // Shared/exclusive, foreground/background. The layer only ever shares.
  virtual DiResult SetCooperativeLevel(WindowHandle window, std::uint32_t flags) = 0;
  // Fills caps (dwSize must be 44); dwButtons is the number of buttons.
  virtual DiResult GetCapabilities(DIDEVCAPS& caps) = 0;

  // Brings the state up to date. Fails (DIERR_NOTACQUIRED or DIERR_INPUTLOST)
  // while the device is not acquired; DIERR_UNPLUGGED once it is gone.
  virtual DiResult Poll() = 0;
  // Starts reading. Answers DIERR_INPUTLOST only a finite number of times in
  // a row, so a caller may repeat it while it says so.
  virtual DiResult Acquire() = 0;
  // Copies the current state into `buffer`, whose size must be that of the
  // data format set (272, 256 or 20 bytes). Fails while not acquired. On
  // failure the buffer is left as it was.
  virtual DiResult GetDeviceState(std::span<std::byte> buffer) = 0;
  // Stops reading; the device can be acquired again.
  virtual DiResult Unacquire() = 0;
};

// Typed helpers over GetDeviceState.
inline DiResult GetJoystickState(InputDevice& d, DIJOYSTATE2& s) {
  return d.GetDeviceState(std::as_writable_bytes(std::span{&s, 1}));
}
inline DiResult GetMouseState(InputDevice& d, DIMOUSESTATE2& s) {
  return d.GetDeviceState(std::as_writable_bytes(std::span{&s, 1}));
}
inline DiResult GetKeyboardState(InputDevice& d, std::span<std::uint8_t, kKeyboardStateSize> keys) {
  return d.GetDeviceState(std::as_writable_bytes(keys));
}

// Acquires `device`, again as long as it answers DIERR_INPUTLOST. The layer
// promises not to say so without end; the bound only keeps a broken device
// from freezing the user interface.
constexpr int kMaxAcquireAttempts = 64;
DiResult AcquireWhileInputLost(InputDevice& device);

using EnumCallback = std::function<EnumAction(const DeviceInstance&)>;

// The root: finds controllers and creates devices. Created by an
// InputRootFactory; owned by the program for the whole run.
class InputRoot {
 public:
  virtual ~InputRoot() = default;

  // Calls `callback` for each attached device of `device_class`, in a stable
  // order, until it returns EnumAction::Stop. Fails only when the devices
  // cannot be listed at all.
  virtual DiResult EnumDevices(std::uint32_t device_class, const EnumCallback& callback,
                               std::uint32_t flags) = 0;
  // Creates the device named by `guid`. On failure `device` stays empty.
  virtual DiResult CreateDevice(const DeviceGuid& guid, std::unique_ptr<InputDevice>& device) = 0;
};

// Creates the root ("DirectInput8Create"). On failure `root` stays empty.
using InputRootFactory = std::function<DiResult(std::unique_ptr<InputRoot>& root)>;

}  // namespace pivrel::platform
