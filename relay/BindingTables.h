// The key and mouse-button tables, and ApplyBinding, which turns a bound key
// or mouse button (held as settings text) into the parameters of the
// synthetic events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "relay/Notices.h"
#include "relay/OutputParameters.h"

namespace pivrel::relay {

// A code text that is not an integer. what() is "'<text>' is not a valid
// integer value" with the text unchanged.
class ConvertError : public std::runtime_error {
 public:
  explicit ConvertError(std::string_view text);
};

// Converts a code text to a signed 32-bit integer: leading blanks skipped,
// then a decimal number with optional sign, or a hexadecimal one introduced
// by "$", "x", "X", "0x" or "0X" (no sign; at most eight significant digits,
// taken as a 32-bit pattern). Nothing may follow the last digit. Throws
// ConvertError for anything else, the empty text included.
std::int32_t ConvertCodeText(std::string_view text);

// The virtual key of a keyboard code, or nothing when the code is not one of
// the table's 104. The table is fixed and ignores the keyboard layout.
std::optional<std::uint8_t> ScanCodeTable(std::uint32_t code);
constexpr std::size_t kScanCodeTableSize = 104;

struct MouseButtonRow {
  std::uint32_t down_flags;
  std::uint32_t up_flags;
  std::uint32_t extra_data;
};
// The row of a mouse button index (0..4), or nothing.
std::optional<MouseButtonRow> MouseButtonTable(std::uint32_t index);

inline constexpr std::string_view kKeyNotSupported = "This key isn\u00B4t supported yet !";
inline constexpr std::string_view kMouseKeyNotSupported = "This Key isn\u00B4t supported yet !";

// Applies a binding: `device_text` beginning with "Mouse" chooses the mouse
// table, anything else the keyboard table; `code_text` is converted and
// looked up. On success replaces the keyboard pair or the mouse triple of
// `out`. A value not in the table shows its refusal in `errors` (returning
// when the box is closed) and changes nothing; a text that does not convert
// throws ConvertError before anything is written.
void ApplyBinding(std::string_view device_text, std::string_view code_text, OutputParameters& out,
                  ErrorBox& errors);

}  // namespace pivrel::relay
