// The local time of day in the user's long time format.
#pragma once

#include <string>

namespace pivrel::platform::windows {

std::string UserLongTimeText();

}  // namespace pivrel::platform::windows
