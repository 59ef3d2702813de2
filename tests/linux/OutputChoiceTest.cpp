// The start-up choice of the output method where neither uinput nor an X
// display can be used: events are dropped, and the report says why each
// method failed.
#include "platform/linux/OutputChoice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "linux/PrintFailure.h"

namespace pivrel::platform::gnu_linux {
namespace {

TEST(OutputChoice, WithoutUinputOrDisplayDropsEventsAndReportsBothFailures) {
  struct Case {
    const char* name;
    OutputEnvironment environment;
    SystemFailure uinput_failure;  // error_number -1: any nonzero errno
    SystemFailure x_failure;
  };
  const std::string missing = "/nonexistent/pivrel/uinput";
  const Case cases[] = {
      {"nothing there", {missing, "", false}, {missing, "open", ENOENT, ""},
       {"X11", "", 0, "no display ($DISPLAY is not set)"}},
      // A writable node that is not uinput: the device cannot be created.
      {"not a uinput node", {"/dev/null", "", true}, {"/dev/null", "libevdev_uinput_create_from_device", -1, ""},
       {"X11", "", 0, "no display ($DISPLAY is not set)"}},
      // No server listens on this display.
      {"unreachable display", {missing, ":4093", false}, {missing, "open", ENOENT, ""},
       {"X display :4093", "XOpenDisplay", 0, "cannot connect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlatformProblem> told;
    OutputChoice choice = ChooseOutput(c.environment, [&](const PlatformProblem& p) { told.push_back(p); });
    ASSERT_NE(choice.output, nullptr);
    EXPECT_EQ(choice.report.method, OutputMethod::None);
    EXPECT_EQ(choice.report.wayland_session, c.environment.wayland_session);
    ASSERT_TRUE(choice.report.virtual_device_failure.has_value());
    ASSERT_TRUE(choice.report.xtest_failure.has_value());
    SystemFailure uinput = *choice.report.virtual_device_failure;
    if (c.uinput_failure.error_number == -1) {
      EXPECT_NE(uinput.error_number, 0);
      uinput.error_number = -1;
    }
    EXPECT_EQ(uinput, c.uinput_failure);
    EXPECT_EQ(*choice.report.xtest_failure, c.x_failure);

    // The dropping output takes everything and never reports a failure.
    choice.output->Press(core::KeyboardKey{0x1D, 0x11});
    choice.output->Release(core::KeyboardKey{0x1D, 0x11});
    choice.output->Press(core::MouseButton::Left);
    EXPECT_TRUE(told.empty());
  }
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
