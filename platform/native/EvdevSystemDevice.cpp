#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/native/EvdevClassify.h"
#include "platform/native/EvdevDevices.h"
#include "platform/native/KeyCodeMap.h"

namespace pivrel::platform::native {

namespace {

// The kernel's key bitmap: an array of longs, bit n of the whole is key n.
constexpr std::size_t kBitsPerLong = sizeof(unsigned long) * CHAR_BIT;
using KeyBits = std::array<unsigned long, (KEY_CNT + kBitsPerLong - 1) / kBitsPerLong>;

bool TestKey(const KeyBits& bits, unsigned code) {
  return code < KEY_CNT && ((bits[code / kBitsPerLong] >> (code % kBitsPerLong)) & 1UL) != 0;
}

// Asks the kernel to queue no event at all for this reader: the device only
// ever asks which keys are down, so no keystroke passes through the process.
// Best effort: kernels before 4.4 lack the mask; their queue is simply
// never read and is discarded at close.
void MaskAllEvents(int fd) {
  std::array<std::uint8_t, (EV_CNT + 7) / 8> no_types{};
  input_mask mask{};
  mask.type = EV_SYN;  // the mask of event types
  mask.codes_size = static_cast<__u32>(no_types.size());
  mask.codes_ptr = static_cast<__u64>(reinterpret_cast<std::uintptr_t>(no_types.data()));
  (void)::ioctl(fd, EVIOCSMASK, &mask);
}

constexpr std::array<unsigned, kWindowMouseButtons> kMouseButtonCodes = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE,
                                                                          BTN_EXTRA};

}  // namespace

EvdevSystemDevice::EvdevSystemDevice(SystemDeviceKind kind, std::string input_dir,
                                     std::shared_ptr<WindowInputState> window_input,
                                     std::vector<std::string> own_device_names)
    : kind_(kind),
      input_dir_(std::move(input_dir)),
      window_input_(std::move(window_input)),
      own_device_names_(std::move(own_device_names)) {}

std::string_view EvdevSystemDevice::Name() const {
  return kind_ == SystemDeviceKind::Keyboard ? "system keyboard" : "system mouse";
}

DiResult EvdevSystemDevice::SetDataFormat(DataFormat format) {
  const DataFormat mine = kind_ == SystemDeviceKind::Keyboard ? DataFormat::Keyboard : DataFormat::Mouse2;
  if (format != mine) return DIERR_INVALIDPARAM;
  format_set_ = true;
  return DI_OK;
}

DiResult EvdevSystemDevice::SetCooperativeLevel(WindowHandle, std::uint32_t flags) {
  return CheckCooperativeLevel(flags);
}

DiResult EvdevSystemDevice::GetCapabilities(DIDEVCAPS& caps) {
  if (caps.dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
  DIDEVCAPS filled{};
  filled.dwSize = sizeof(DIDEVCAPS);
  filled.dwFlags = kCapsAttached;
  if (kind_ == SystemDeviceKind::Keyboard) {
    filled.dwDevType = kDevTypeKeyboard;
    filled.dwButtons = static_cast<std::uint32_t>(KeyCodePairs().size());
  } else {
    filled.dwDevType = kDevTypeMouse;
    filled.dwAxes = 3;
    filled.dwButtons = static_cast<std::uint32_t>(kMouseButtonCodes.size());
  }
  caps = filled;
  return DI_OK;
}

void EvdevSystemDevice::OpenNodes() {
  std::vector<std::string> paths;
  // Without a listing only the windows' input is left; that is no failure.
  if (ListEventNodes(input_dir_, paths).Failed()) return;
  for (const std::string& path : paths) {
    EvdevNode node;
    if (EvdevNode::Open(path, node).Failed()) continue;  // not readable: the usual case
    const EvdevCapabilities caps = node.Capabilities();
    const bool right_kind = kind_ == SystemDeviceKind::Keyboard ? HasKeyboardKeys(caps) : HasMouseButtons(caps);
    if (!right_kind || IsGameController(caps)) continue;
    if (std::find(own_device_names_.begin(), own_device_names_.end(), node.DeviceName()) != own_device_names_.end()) {
      continue;
    }
    UniqueFd fd = node.TakeFd();
    MaskAllEvents(fd.get());
    nodes_.push_back(std::move(fd));
  }
}

DiResult EvdevSystemDevice::Acquire() {
  if (!format_set_) return DIERR_NOTINITIALIZED;
  if (acquired_) return DI_NOEFFECT;
  OpenNodes();
  acquired_ = true;
  return DI_OK;
}

DiResult EvdevSystemDevice::Poll() { return acquired_ ? DI_OK : DIERR_NOTACQUIRED; }

DiResult EvdevSystemDevice::GetDeviceState(std::span<std::byte> buffer) {
  if (!acquired_) return DIERR_NOTACQUIRED;
  const std::size_t size = kind_ == SystemDeviceKind::Keyboard ? kKeyboardStateSize : sizeof(DIMOUSESTATE2);
  if (buffer.data() == nullptr || buffer.size() != size) return DIERR_INVALIDPARAM;

  KeyBits held{};
  // A node that cannot answer (unplugged) simply stops contributing.
  std::erase_if(nodes_, [&held](const UniqueFd& fd) {
    KeyBits bits{};
    if (::ioctl(fd.get(), EVIOCGKEY(sizeof bits), bits.data()) < 0) return true;
    for (std::size_t i = 0; i < held.size(); ++i) held[i] |= bits[i];
    return false;
  });

  if (kind_ == SystemDeviceKind::Keyboard) {
    std::array<std::uint8_t, kKeyboardStateSize> keys{};
    for (const KeyCodePair& pair : KeyCodePairs()) {
      if (TestKey(held, pair.linux_key)) keys[pair.keyboard_code] = kPressedBit;
    }
    if (window_input_) {
      for (std::size_t i = 0; i < keys.size(); ++i) keys[i] |= window_input_->Keys()[i];
    }
    std::memcpy(buffer.data(), keys.data(), keys.size());
  } else {
    DIMOUSESTATE2 mouse{};
    for (std::size_t i = 0; i < kMouseButtonCodes.size(); ++i) {
      if (TestKey(held, kMouseButtonCodes[i])) mouse.rgbButtons[i] = kPressedBit;
      if (window_input_) mouse.rgbButtons[i] |= window_input_->MouseButtons()[i];
    }
    std::memcpy(buffer.data(), &mouse, sizeof mouse);
  }
  return DI_OK;
}

DiResult EvdevSystemDevice::Unacquire() {
  nodes_.clear();
  if (!acquired_) return DI_NOEFFECT;
  acquired_ = false;
  return DI_OK;
}

}  // namespace pivrel::platform::native
