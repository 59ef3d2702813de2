// The core speaks UTF-8; Windows' wide-character calls speak UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace pivrel::platform::windows {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace pivrel::platform::windows
