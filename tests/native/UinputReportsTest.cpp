// The events of the sink interface as Linux input reports: which key or
// button code, pressed (1) or released (0).
#include "platform/native/UinputReports.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

#include "platform/EventSink.h"
#include "platform/native/KeyCodeMap.h"
#include "relay/BindingTables.h"

namespace pivrel::platform::native {
namespace {

std::vector<KeyReport> AsVector(const MouseReports& reports) { return {reports.begin(), reports.end()}; }

TEST(UinputReports, MouseFlagsBecomeButtonReports) {
  // Not exported by the sink interface: flags the relay never sends.
  constexpr std::uint32_t kMove = 0x0001, kWheel = 0x0800;
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint32_t data;
    std::vector<KeyReport> expected;
  };
  const Case cases[] = {
      {"left down", MOUSEEVENTF_LEFTDOWN, 0, {{BTN_LEFT, 1}}},
      {"left up", MOUSEEVENTF_LEFTUP, 0, {{BTN_LEFT, 0}}},
      {"right down", MOUSEEVENTF_RIGHTDOWN, 0, {{BTN_RIGHT, 1}}},
      {"right up", MOUSEEVENTF_RIGHTUP, 0, {{BTN_RIGHT, 0}}},
      {"middle down", MOUSEEVENTF_MIDDLEDOWN, 0, {{BTN_MIDDLE, 1}}},
      {"middle up", MOUSEEVENTF_MIDDLEUP, 0, {{BTN_MIDDLE, 0}}},
      {"first extra down", MOUSEEVENTF_XDOWN, XBUTTON1, {{BTN_SIDE, 1}}},
      {"first extra up", MOUSEEVENTF_XUP, XBUTTON1, {{BTN_SIDE, 0}}},
      {"second extra down", MOUSEEVENTF_XDOWN, XBUTTON2, {{BTN_EXTRA, 1}}},
      {"second extra up", MOUSEEVENTF_XUP, XBUTTON2, {{BTN_EXTRA, 0}}},
      // The data word only counts for the extra buttons.
      {"left down with data", MOUSEEVENTF_LEFTDOWN, XBUTTON2, {{BTN_LEFT, 1}}},
      {"extra down, no button named", MOUSEEVENTF_XDOWN, 0, {}},
      {"extra down, unknown bits", MOUSEEVENTF_XDOWN, 0x4, {}},
      {"both extras down", MOUSEEVENTF_XDOWN, XBUTTON1 | XBUTTON2, {{BTN_SIDE, 1}, {BTN_EXTRA, 1}}},
      {"nothing", 0, 0, {}},
      {"move and wheel only", kMove | kWheel, 120, {}},
      {"several, in flag order", MOUSEEVENTF_RIGHTUP | MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_XUP, XBUTTON2,
       {{BTN_LEFT, 1}, {BTN_RIGHT, 0}, {BTN_EXTRA, 0}}},
      {"every flag", 0x1FF, XBUTTON1 | XBUTTON2,
       {{BTN_LEFT, 1}, {BTN_LEFT, 0}, {BTN_RIGHT, 1}, {BTN_RIGHT, 0}, {BTN_MIDDLE, 1}, {BTN_MIDDLE, 0},
        {BTN_SIDE, 1}, {BTN_EXTRA, 1}, {BTN_SIDE, 0}, {BTN_EXTRA, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AsVector(MouseReportsFor(c.flags, c.data)), c.expected);
  }
}

TEST(UinputReports, MouseTableRowsPressAndReleaseTheSameButton) {
  for (std::uint32_t index = 0; index < kMouseButtonCodes.size(); ++index) {
    SCOPED_TRACE(index);
    const auto row = relay::MouseButtonTable(index);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(AsVector(MouseReportsFor(row->down_flags, row->extra_data)),
              (std::vector<KeyReport>{{kMouseButtonCodes[index], 1}}));
    EXPECT_EQ(AsVector(MouseReportsFor(row->up_flags, row->extra_data)),
              (std::vector<KeyReport>{{kMouseButtonCodes[index], 0}}));
  }
}

TEST(UinputReports, EveryBindingTableKeyPressesAndReleasesItsLinuxKey) {
  std::size_t keys = 0;
  for (int code = 0; code < 256; ++code) {
    if (!relay::ScanCodeTable(static_cast<std::uint32_t>(code))) continue;
    SCOPED_TRACE(code);
    ++keys;
    const auto scan = static_cast<std::uint8_t>(code);
    const auto press = KeyReportFor(scan, 0);
    const auto release = KeyReportFor(scan, KEYEVENTF_KEYUP);
    ASSERT_TRUE(press.has_value());
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(press->code, LinuxKeyForKeyboardCode(scan));
    EXPECT_GT(press->code, KEY_RESERVED);
    EXPECT_LT(press->code, BTN_MISC);  // a key, never a button
    EXPECT_EQ(press->value, 1);
    EXPECT_EQ(release->code, press->code);
    EXPECT_EQ(release->value, 0);
  }
  EXPECT_EQ(keys, relay::kScanCodeTableSize);
}

TEST(UinputReports, KeysWithoutALinuxKeyOrWithOtherFlagsSendNothing) {
  struct Case {
    std::uint8_t scan_code;
    std::uint32_t flags;
  };
  // 0x54 and 0xFF have no key; 0x0001 (extended key) and 0x0004 (unicode)
  // alone or with the release flag are not events the sinks understand.
  const Case cases[] = {{0x00, 0}, {0x54, 0}, {0xFF, KEYEVENTF_KEYUP}, {0x1D, 0x0001}, {0x1D, 0x0004},
                        {0x1D, KEYEVENTF_KEYUP | 0x0001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.scan_code} << " flags " << c.flags);
    EXPECT_FALSE(KeyReportFor(c.scan_code, c.flags).has_value());
  }
}

}  // namespace
}  // namespace pivrel::platform::native
