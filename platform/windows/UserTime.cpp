#include "platform/windows/UserTime.h"

#include <windows.h>

#include "platform/windows/WideText.h"

namespace pivrel::platform::windows {

std::string UserLongTimeText() {
  // No format and no time: the current local time in the user's long format.
  const int length = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  const int written = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, nullptr, nullptr, text.data(), length);
  if (written <= 0) return {};
  text.resize(static_cast<std::size_t>(written - 1));  // without the terminating zero
  return Narrow(text);
}

}  // namespace pivrel::platform::windows
