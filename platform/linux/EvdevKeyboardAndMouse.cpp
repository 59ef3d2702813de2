#include "platform/linux/EvdevKeyboardAndMouse.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "platform/linux/EvdevClassify.h"
#include "platform/linux/EvdevNode.h"
#include "platform/linux/KeyCodes.h"

namespace pivrel::platform::gnu_linux {

namespace {

// The kernel's key bitmap: an array of longs, bit n of the whole is key n.
constexpr std::size_t kBitsPerLong = sizeof(unsigned long) * CHAR_BIT;
using KeyBits = std::array<unsigned long, (KEY_CNT + kBitsPerLong - 1) / kBitsPerLong>;

bool TestKey(const KeyBits& bits, unsigned code) {
  return code < KEY_CNT && ((bits[code / kBitsPerLong] >> (code % kBitsPerLong)) & 1UL) != 0;
}

// Asks the kernel to queue no event at all for this reader: only the keys
// down now are asked for, so no keystroke passes through the process.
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

}  // namespace

EvdevKeyboardAndMouse::EvdevKeyboardAndMouse(std::string input_dir,
                                             std::shared_ptr<const WindowInputState> window_input,
                                             std::vector<std::string> own_device_names)
    : input_dir_(std::move(input_dir)),
      window_input_(std::move(window_input)),
      own_device_names_(std::move(own_device_names)) {}

void EvdevKeyboardAndMouse::OpenNodes() {
  const EventNodeListing listing = ListEventNodes(input_dir_);
  // Without a listing only the windows' input is left; the next read tries again.
  if (listing.failure) return;
  nodes_opened_ = true;
  for (const std::string& path : listing.paths) {
    EvdevNode node;
    if (EvdevNode::Open(path, node)) continue;  // not readable: the usual case
    const EvdevCapabilities caps = node.Capabilities();
    if (IsGameController(caps)) continue;
    const bool keyboard = HasKeyboardKeys(caps);
    const bool mouse = HasMouseButtons(caps);
    if (!keyboard && !mouse) continue;
    if (std::find(own_device_names_.begin(), own_device_names_.end(), node.DeviceName()) != own_device_names_.end()) {
      continue;
    }
    UniqueFd fd = node.TakeFd();
    MaskAllEvents(fd.get());
    nodes_.push_back({std::move(fd), keyboard, mouse});
  }
}

core::HeldInput EvdevKeyboardAndMouse::Read() {
  if (!nodes_opened_) OpenNodes();
  KeyBits keys_held{};
  KeyBits buttons_held{};
  std::erase_if(nodes_, [&](const Node& node) {
    KeyBits bits{};
    if (::ioctl(node.fd.get(), EVIOCGKEY(sizeof bits), bits.data()) < 0) return true;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      if (node.keyboard) keys_held[i] |= bits[i];
      if (node.mouse) buttons_held[i] |= bits[i];
    }
    return false;
  });

  core::HeldInput held;
  for (const KeyCodePair& pair : KeyCodePairs()) {
    if (TestKey(keys_held, pair.linux_key)) held.keys.set(pair.keyboard_code);
  }
  for (std::size_t i = 0; i < kMouseButtonCodes.size(); ++i) {
    if (TestKey(buttons_held, kMouseButtonCodes[i])) held.mouse_buttons.set(i);
  }
  if (window_input_) {
    held.keys |= window_input_->Held().keys;
    held.mouse_buttons |= window_input_->Held().mouse_buttons;
  }
  return held;
}

}  // namespace pivrel::platform::gnu_linux
