#include "platform/native/UinputReports.h"

#include "platform/EventSink.h"
#include "platform/native/KeyCodeMap.h"

namespace pivrel::platform::native {

std::optional<KeyReport> KeyReportFor(std::uint8_t scan_code, std::uint32_t flags) {
  if (flags != 0 && flags != KEYEVENTF_KEYUP) return std::nullopt;
  const auto key = LinuxKeyForKeyboardCode(scan_code);
  if (!key) return std::nullopt;
  return KeyReport{*key, flags == 0 ? 1 : 0};
}

MouseReports MouseReportsFor(std::uint32_t flags, std::uint32_t data) {
  struct FlagRow {
    std::uint32_t flag;
    std::uint16_t code;
    std::int32_t value;
  };
  static constexpr FlagRow kPlainButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, BTN_LEFT, 1},     {MOUSEEVENTF_LEFTUP, BTN_LEFT, 0},
      {MOUSEEVENTF_RIGHTDOWN, BTN_RIGHT, 1},   {MOUSEEVENTF_RIGHTUP, BTN_RIGHT, 0},
      {MOUSEEVENTF_MIDDLEDOWN, BTN_MIDDLE, 1}, {MOUSEEVENTF_MIDDLEUP, BTN_MIDDLE, 0},
  };
  MouseReports reports;
  auto add = [&reports](std::uint16_t code, std::int32_t value) {
    reports.items[reports.size++] = KeyReport{code, value};
  };
  for (const FlagRow& row : kPlainButtons) {
    if (flags & row.flag) add(row.code, row.value);
  }
  for (const std::uint32_t x_flag : {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP}) {
    if (!(flags & x_flag)) continue;
    const std::int32_t value = x_flag == MOUSEEVENTF_XDOWN ? 1 : 0;
    if (data & XBUTTON1) add(BTN_SIDE, value);
    if (data & XBUTTON2) add(BTN_EXTRA, value);
  }
  return reports;
}

}  // namespace pivrel::platform::native
