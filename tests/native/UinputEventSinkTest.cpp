// The uinput sink against a real kernel: the virtual device it creates is
// read back through its event node, report by report, sync reports included.
#include "platform/native/UinputEventSink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/VirtualDevice.h"
#include "platform/fake/RecordingOutput.h"
#include "platform/fake/ScriptedInput.h"
#include "platform/native/KeyCodeMap.h"
#include "platform/native/OutputChoice.h"
#include "platform/native/UinputReports.h"
#include "platform/native/UniqueFd.h"
#include "relay/AppState.h"
#include "relay/BindingTables.h"
#include "relay/RelayEngine.h"
#include "support/RecordingNotices.h"

namespace pivrel::platform::native {
namespace {

using namespace std::chrono_literals;

// Every event of a node, sync reports included (EventReader skips them).
class RawEventReader {
 public:
  explicit RawEventReader(const std::string& node)
      : fd_(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  bool Open() const { return static_cast<bool>(fd_); }
  int Fd() const { return fd_.get(); }

  std::optional<input_event> Next(std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      input_event event{};
      if (::read(fd_.get(), &event, sizeof event) == static_cast<ssize_t>(sizeof event)) return event;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd p{fd_.get(), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    }
  }

 private:
  UniqueFd fd_;
};

struct Report {
  int type, code, value;
  friend bool operator==(const Report&, const Report&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << "{" << r.type << ", " << r.code << ", " << r.value << "}";
  }
};

// The next `count` events, or fewer when they stop coming.
std::vector<Report> ReadReports(RawEventReader& reader, std::size_t count) {
  std::vector<Report> reports;
  while (reports.size() < count) {
    const auto event = reader.Next();
    if (!event) break;
    reports.push_back({event->type, event->code, event->value});
  }
  return reports;
}

std::vector<Report> PressAndRelease(int code) {
  return {{EV_KEY, code, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, code, 0}, {EV_SYN, SYN_REPORT, 0}};
}

// A sink and a reader of its node, opened before anything is emitted (the
// kernel queues events only for open readers).
class UinputSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PIVREL_REQUIRE_KERNEL();
    OutputFailure failure;
    sink_ = UinputEventSink::Create("/dev/uinput", failure);
    ASSERT_NE(sink_, nullptr) << failure.Describe();
    node_ = testing::FindEventNodeByName(std::string(UinputEventSink::kDeviceName));
    ASSERT_FALSE(node_.empty()) << "no event node named " << UinputEventSink::kDeviceName;
    // Another device of that name (a running Pivrel) would mislead the test.
    ASSERT_EQ(node_, sink_->DeviceNode());
    reader_ = std::make_unique<RawEventReader>(node_);
    ASSERT_TRUE(reader_->Open()) << node_ << ": " << std::strerror(errno);
  }

  std::unique_ptr<UinputEventSink> sink_;
  std::string node_;
  std::unique_ptr<RawEventReader> reader_;
};

TEST_F(UinputSinkTest, DeclaresEveryKeyTheFiveButtonsAndPointerAxes) {
  libevdev* raw = nullptr;
  ASSERT_EQ(libevdev_new_from_fd(reader_->Fd(), &raw), 0);
  std::unique_ptr<libevdev, decltype(&libevdev_free)> dev(raw, &libevdev_free);

  EXPECT_STREQ(libevdev_get_name(dev.get()), "Pivrel virtual input");
  for (const KeyCodePair& pair : KeyCodePairs()) {
    EXPECT_TRUE(libevdev_has_event_code(dev.get(), EV_KEY, pair.linux_key)) << "key " << pair.linux_key;
  }
  for (const int button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}) {
    EXPECT_TRUE(libevdev_has_event_code(dev.get(), EV_KEY, static_cast<unsigned>(button))) << button;
  }
  for (const int axis : {REL_X, REL_Y, REL_WHEEL}) {
    EXPECT_TRUE(libevdev_has_event_code(dev.get(), EV_REL, static_cast<unsigned>(axis))) << axis;
  }
  // No kernel auto-repeat: a held push-to-talk key stays one press.
  EXPECT_FALSE(libevdev_has_event_type(dev.get(), EV_REP));
  EXPECT_EQ(sink_->Method(), OutputMethod::VirtualDevice);
}

// Every binding the user can make, driven through the relay engine as a
// controller button goes down and up.
TEST_F(UinputSinkTest, RelaysEveryBindableKeyAndButtonAsPressSyncReleaseSync) {
  struct Case {
    const char* target;
    std::string code_text;
    int expected_code;
  };
  std::vector<Case> cases;
  for (int code = 0; code < 256; ++code) {
    if (!relay::ScanCodeTable(static_cast<std::uint32_t>(code))) continue;
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", code);
    cases.push_back({"Keyboard", text, *LinuxKeyForKeyboardCode(static_cast<std::uint8_t>(code))});
  }
  const int buttons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
  for (int index = 0; index < 5; ++index) cases.push_back({"Mouse", std::to_string(index), buttons[index]});
  ASSERT_EQ(cases.size(), relay::kScanCodeTableSize + 5);

  auto pad = std::make_shared<fake::DeviceScript>(fake::DeviceKind::Joystick, "pad");
  relay::AppState state;
  state.JoystickDevice = std::make_unique<fake::ScriptedDevice>(pad, nullptr);
  state.BoundJoyButton = "03";
  state.EngineOn = 1;
  fake::RecordingSoundPlayer sound(std::make_shared<fake::OutputLog>());
  testing::RecordingTaskMonitor log;
  testing::RecordingErrorBox errors;
  relay::RelayEngine engine(state, *sink_, sound, log);
  engine.PollBoundButton();  // acquires the controller

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.code_text);
    state.TargetDevice = c.target;
    relay::ApplyBinding(c.target, c.code_text, state.Output, errors);
    pad->Hold({3});
    engine.PollBoundButton();
    ASSERT_TRUE(engine.BoundHeld());
    pad->ReleaseAll();
    engine.PollBoundButton();
    ASSERT_FALSE(engine.BoundHeld());
    // Stops at the first broken binding: later ones would each wait out the timeout.
    ASSERT_EQ(ReadReports(*reader_, 4), PressAndRelease(c.expected_code));
  }
  EXPECT_TRUE(errors.shown.empty());
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(sink_->TakeFailureLine().has_value());
}

TEST_F(UinputSinkTest, EventsWithoutAKeyOrButtonSendNothing) {
  sink_->KeyEvent(0, 0x54, 0);                      // no Linux key
  sink_->KeyEvent(0x11, 0x1D, 0x0001);              // not a press or release
  sink_->MouseEvent(0, 0);                          // no button flag
  sink_->MouseEvent(MOUSEEVENTF_XDOWN, 0);          // no extra button named
  // The first thing to arrive is the marker key sent after them.
  sink_->KeyEvent(0x10, 0x10, 0);
  sink_->KeyEvent(0x10, 0x10, KEYEVENTF_KEYUP);
  EXPECT_EQ(ReadReports(*reader_, 4), PressAndRelease(KEY_Q));
}

TEST(UinputSinkLifetime, TheDeviceGoesAwayWithTheSink) {
  PIVREL_REQUIRE_KERNEL();
  const std::string name(UinputEventSink::kDeviceName);
  OutputFailure failure;
  auto sink = UinputEventSink::Create("/dev/uinput", failure);
  ASSERT_NE(sink, nullptr) << failure.Describe();
  ASSERT_FALSE(testing::FindEventNodeByName(name).empty());
  sink.reset();
  EXPECT_TRUE(testing::FindEventNodeByName(name, 200ms).empty());
}

TEST(UinputOutputChoice, PicksTheVirtualDeviceWhereUinputWorks) {
  PIVREL_REQUIRE_KERNEL();
  const OutputChoice choice = ChooseOutput({"/dev/uinput", "", false});
  ASSERT_NE(choice.sink, nullptr);
  EXPECT_EQ(choice.sink->Method(), OutputMethod::VirtualDevice);
  EXPECT_EQ(choice.method_line, "- Output: virtual input device");
  EXPECT_TRUE(choice.problem_line.empty()) << choice.problem_line;
}

}  // namespace
}  // namespace pivrel::platform::native
