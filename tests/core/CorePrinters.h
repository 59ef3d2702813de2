// How GoogleTest prints the core's small value types in failure messages.
// Found by argument-dependent lookup; include before comparing them.
#pragma once

#include <ostream>

#include "core/KeyTable.h"
#include "core/ports/InputDevices.h"

namespace pivrel::core {

inline void PrintTo(const KeyboardKey& key, std::ostream* out) {
  *out << "key 0x" << std::hex << int{key.code} << " (virtual key 0x" << int{key.virtual_key} << ")" << std::dec;
}

inline void PrintTo(MouseButton button, std::ostream* out) { *out << "mouse button " << static_cast<int>(button); }

inline void PrintTo(const ControllerIdentity& id, std::ostream* out) {
  *out << std::hex << "{bus " << id.bus << ", " << id.vendor << ":" << id.product << " v" << id.version << std::dec
       << ", \"" << id.name << "\", id \"" << id.unique_id << "\"}";
}

}  // namespace pivrel::core
