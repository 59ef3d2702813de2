// The uinput output against a real kernel: the virtual device it creates is
// read back through its event node, report by report, sync reports included.
#include "platform/linux/UinputOutput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KeyTable.h"
#include "core/Relay.h"
#include "linux/PrintFailure.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/linux/KeyCodes.h"
#include "platform/linux/OutputChoice.h"
#include "platform/linux/UniqueFd.h"
#include "support/VirtualDevice.h"

namespace pivrel::platform::gnu_linux {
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

// An output and a reader of its node, opened before anything is emitted (the
// kernel queues events only for open readers).
class UinputOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PIVREL_REQUIRE_KERNEL();
    SystemFailure failure;
    output_ = UinputOutput::Create("/dev/uinput", [this](const PlatformProblem&) { ++problems_; }, failure);
    ASSERT_NE(output_, nullptr) << failure;
    node_ = testing::FindEventNodeByName(std::string(kVirtualDeviceName));
    ASSERT_FALSE(node_.empty()) << "no event node named " << kVirtualDeviceName;
    // Another device of that name (a running Pivrel) would mislead the test.
    ASSERT_EQ(node_, output_->DeviceNode());
    reader_ = std::make_unique<RawEventReader>(node_);
    ASSERT_TRUE(reader_->Open()) << node_ << ": " << std::strerror(errno);
  }

  int problems_ = 0;
  std::unique_ptr<UinputOutput> output_;
  std::string node_;
  std::unique_ptr<RawEventReader> reader_;
};

TEST_F(UinputOutputTest, DeclaresEveryKeyTheFiveButtonsAndPointerAxes) {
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
}

// Every binding the user can make, driven through the relay as a controller
// button goes down and up.
TEST_F(UinputOutputTest, RelaysEveryBindableKeyAndButtonAsPressSyncReleaseSync) {
  struct Case {
    core::OutputTarget target;
    int expected_code;
  };
  std::vector<Case> cases;
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (const auto key = core::SupportedKey(code)) cases.push_back({*key, *LinuxKeyForKeyboardCode(key->code)});
  }
  const int buttons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
  for (std::uint32_t index = 0; index < core::kMouseButtonCount; ++index) {
    cases.push_back({*core::MouseButtonAt(index), buttons[index]});
  }
  ASSERT_EQ(cases.size(), core::kSupportedKeyCount + core::kMouseButtonCount);

  fake::RecordingSound sound(nullptr);
  core::Relay relay(*output_, sound);
  constexpr int kBound = 3;
  core::ButtonSnapshot held;
  held.set(kBound);
  for (const Case& c : cases) {
    SCOPED_TRACE(fake::DescribeTarget(c.target));
    relay.Evaluate(held, kBound, c.target, false);
    ASSERT_TRUE(relay.Held());
    relay.Evaluate({}, kBound, c.target, false);
    ASSERT_FALSE(relay.Held());
    // Stops at the first broken binding: later ones would each wait out the timeout.
    ASSERT_EQ(ReadReports(*reader_, 4), PressAndRelease(c.expected_code));
  }
  EXPECT_EQ(problems_, 0);
}

TEST_F(UinputOutputTest, AKeyboardCodeWithoutAKeySendsNothing) {
  output_->Press(core::KeyboardKey{0x54, 0});
  output_->Release(core::KeyboardKey{0x54, 0});
  // The first thing to arrive is the marker key sent after them.
  output_->Press(core::KeyboardKey{0x10, 0x51});
  output_->Release(core::KeyboardKey{0x10, 0x51});
  EXPECT_EQ(ReadReports(*reader_, 4), PressAndRelease(KEY_Q));
  EXPECT_EQ(problems_, 0);
}

TEST(UinputOutputLifetime, TheDeviceGoesAwayWithTheOutput) {
  PIVREL_REQUIRE_KERNEL();
  const std::string name(kVirtualDeviceName);
  SystemFailure failure;
  auto output = UinputOutput::Create("/dev/uinput", {}, failure);
  ASSERT_NE(output, nullptr) << failure;
  ASSERT_FALSE(testing::FindEventNodeByName(name).empty());
  output.reset();
  EXPECT_TRUE(testing::FindEventNodeByName(name, 200ms).empty());
}

TEST(UinputOutputChoice, PicksTheVirtualDeviceWhereUinputWorks) {
  PIVREL_REQUIRE_KERNEL();
  const OutputChoice choice = ChooseOutput({"/dev/uinput", ":4093", true}, {});
  ASSERT_NE(choice.output, nullptr);
  EXPECT_NE(dynamic_cast<UinputOutput*>(choice.output.get()), nullptr);
  EXPECT_EQ(choice.report.method, OutputMethod::VirtualDevice);
  EXPECT_EQ(choice.report.wayland_session, true);
  EXPECT_FALSE(choice.report.virtual_device_failure.has_value());
  EXPECT_FALSE(choice.report.xtest_failure.has_value());  // never tried
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
