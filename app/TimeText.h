// The time stamp of the engine's task monitor lines: the local time of day in
// the user's time format (LC_TIME's T_FMT), e.g. "14:05:09" or "02:05:09 PM".
#pragma once

#include <ctime>
#include <string>

namespace pivrel::app {

// `time` formatted with the strftime `format` of the current LC_TIME.
std::string FormatTimeText(const std::tm& time, const char* format);

// The user's time format: nl_langinfo(T_FMT) of the current LC_TIME.
const char* UserTimeFormat();

// The current local time of day in the user's time format.
std::string CurrentTimeText();

}  // namespace pivrel::app
