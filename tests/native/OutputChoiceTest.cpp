// The start-up choice of the output method where neither uinput nor an X
// display can be used: events are dropped and the user is told what to do.
#include "platform/native/OutputChoice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pivrel::platform::native {
namespace {

TEST(OutputChoice, WithoutUinputOrDisplayDropsEventsAndSaysWhatToDo) {
  struct Case {
    const char* name;
    OutputEnvironment environment;
    std::string uinput_reason;  // what the line says about /dev/uinput
    std::string x_reason;       // and about X11
  };
  const std::string missing = "/nonexistent/pivrel/uinput";
  const Case cases[] = {
      {"nothing there", {missing, "", false},
       missing + ": open: " + std::strerror(ENOENT), "X11: no display ($DISPLAY is not set)"},
      // A writable node that is not uinput: the device cannot be created.
      {"not a uinput node", {"/dev/null", "", true},
       "/dev/null: libevdev_uinput_create_from_device: ", "X11: no display"},
      // No server listens on this display.
      {"unreachable display", {missing, ":4093", false},
       missing + ": open: ", "X display :4093: XOpenDisplay: cannot connect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputChoice choice = ChooseOutput(c.environment);
    ASSERT_NE(choice.sink, nullptr);
    EXPECT_EQ(choice.sink->Method(), OutputMethod::None);
    EXPECT_EQ(choice.method_line, "- Output: none");
    const std::string& line = choice.problem_line;
    EXPECT_EQ(line.rfind("Error: keys cannot be sent (", 0), 0u) << line;
    EXPECT_NE(line.find(c.uinput_reason), std::string::npos) << line;
    EXPECT_NE(line.find(c.x_reason), std::string::npos) << line;
    EXPECT_NE(line.find("udev rule"), std::string::npos) << line;
    EXPECT_NE(line.find("X11 session"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one task-monitor line";

    // The dropping sink takes everything and never reports a failure.
    choice.sink->KeyEvent(0x11, 0x1D, 0);
    choice.sink->MouseEvent(MOUSEEVENTF_LEFTDOWN, 0);
    EXPECT_FALSE(choice.sink->TakeFailureLine().has_value());
  }
}

TEST(OutputChoice, FailureDescriptionsNameSubjectCallAndCause) {
  struct Case {
    OutputFailure failure;
    const char* expected;
  };
  const Case cases[] = {
      {{"/dev/uinput", "open", EACCES, ""}, "/dev/uinput: open: Permission denied"},
      {{"/dev/uinput", "write", ENODEV, "device gone"}, "/dev/uinput: write: No such device, device gone"},
      {{"X display :0", "XOpenDisplay", 0, "cannot connect"}, "X display :0: XOpenDisplay: cannot connect"},
      {{"X11", "", 0, ""}, "X11: failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure.Describe(), c.expected);
}

}  // namespace
}  // namespace pivrel::platform::native
