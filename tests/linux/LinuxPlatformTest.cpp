// The platform put together: every port is there, output falls back to
// dropping where nothing can send keys, and the windows' feed reaches the
// system keyboard and mouse.
#include "platform/linux/LinuxPlatform.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <stdlib.h>

#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/OutputChoice.h"

namespace pivrel::platform::gnu_linux {
namespace {

// Unsets an environment variable for the life of the object.
class ScopedUnset {
 public:
  explicit ScopedUnset(const char* name) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    unsetenv(name);
  }
  ~ScopedUnset() {
    if (old_) setenv(name_, old_->c_str(), 1);
  }
  ScopedUnset(const ScopedUnset&) = delete;
  ScopedUnset& operator=(const ScopedUnset&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LinuxPlatform, ComesWholeWhereNothingCanBeUsed) {
  QTemporaryDir input_dir;
  ASSERT_TRUE(input_dir.isValid());
  const ScopedUnset no_display("DISPLAY");
  const ScopedUnset no_wayland("WAYLAND_DISPLAY");
  std::vector<PlatformProblem> told;
  LinuxPlatform platform = CreateLinuxPlatform({.input_dir = input_dir.path().toStdString(),
                                                .uinput_path = "/nonexistent/pivrel/uinput",
                                                .on_problem = [&](const PlatformProblem& p) { told.push_back(p); }});
  ASSERT_NE(platform.input, nullptr);
  ASSERT_NE(platform.window_feed, nullptr);
  ASSERT_NE(platform.output, nullptr);
  ASSERT_NE(platform.sound, nullptr);
  ASSERT_NE(platform.settings, nullptr);

  const OutputReport& report = platform.output_report;
  EXPECT_EQ(report.method, OutputMethod::None);
  EXPECT_FALSE(report.wayland_session);
  ASSERT_TRUE(report.virtual_device_failure.has_value());
  EXPECT_EQ(report.virtual_device_failure->subject, "/nonexistent/pivrel/uinput");
  ASSERT_TRUE(report.xtest_failure.has_value());
  EXPECT_EQ(report.xtest_failure->detail, "no display ($DISPLAY is not set)");
  platform.output->Press(core::MouseButton::Left);
  platform.output->Release(core::MouseButton::Left);

  core::StartedDevices started = platform.input->Start();
  EXPECT_TRUE(started.setup.input_system_ready);
  EXPECT_TRUE(started.controllers.empty());
  ASSERT_NE(started.keyboard_and_mouse, nullptr);
  platform.window_feed->KeyFromWindow(KEY_SPACE + 8, true);
  platform.window_feed->MouseButtonFromWindow(2, true);
  const core::HeldInput held = started.keyboard_and_mouse->Read();
  EXPECT_TRUE(held.keys.test(0x39));
  EXPECT_EQ(held.keys.count(), 1u);
  EXPECT_EQ(held.mouse_buttons.to_ulong(), 0b100u);

  EXPECT_TRUE(platform.settings->Location().ends_with("/Zeq Software/Pivrel.conf"));
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
