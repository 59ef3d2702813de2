#pragma once

#include <cstdint>

namespace pivrel::relay {

// Parameters of the synthetic events, zero at start. Only ApplyBinding
// writes them, replacing either the keyboard pair or the mouse triple; the
// relay engine reads them when it emits a press.
struct OutputParameters {
  std::uint8_t OutScanCode = 0;
  std::uint8_t OutVirtualKey = 0;
  std::uint32_t MouseDownFlags = 0;
  std::uint32_t MouseUpFlags = 0;
  std::uint32_t MouseExtraData = 0;

  friend bool operator==(const OutputParameters&, const OutputParameters&) = default;
};

}  // namespace pivrel::relay
