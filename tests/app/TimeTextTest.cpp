#include "app/TimeText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <regex>
#include <string>

namespace pivrel::app {
namespace {

std::tm At(int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = 2024 - 1900;
  time.tm_mon = 4;
  time.tm_mday = 17;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(TimeText, FormatsTheTimeOfDayInTheGivenFormat) {
  // The C locale's designators; a user's locale brings its own.
  struct Case {
    std::tm time;
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {At(14, 5, 9), "%H:%M:%S", "14:05:09"},       // 24-hour with leading zeros
      {At(14, 5, 9), "%I:%M:%S %p", "02:05:09 PM"},  // 12-hour, designator after
      {At(0, 0, 0), "%I:%M:%S %p", "12:00:00 AM"},   // midnight on a 12-hour clock
      {At(9, 30, 0), "%p %I.%M.%S", "AM 09.30.00"},  // designator before, other separator
      {At(9, 3, 7), "%k:%M:%S", " 9:03:07"},         // hour without leading zero
      {At(23, 59, 59), "%T", "23:59:59"},
      {At(14, 5, 9), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatTimeText(c.time, c.format), c.expected);
  }
}

TEST(TimeText, ALongFormatIsNotCut) {
  const std::string format(300, 'x');
  EXPECT_EQ(FormatTimeText(At(1, 2, 3), (format + "%H").c_str()), format + "01");
}

TEST(TimeText, CurrentTimeUsesTheLocaleTimeFormat) {
  // The tests run with LC_TIME "C", whose time format is %H:%M:%S.
  ASSERT_STREQ(UserTimeFormat(), "%H:%M:%S");
  EXPECT_TRUE(std::regex_match(CurrentTimeText(), std::regex(R"(\d\d:\d\d:\d\d)"))) << CurrentTimeText();
}

}  // namespace
}  // namespace pivrel::app
