// Controllers that come and go on a real kernel: the watch on /dev/input
// (inotify, or udev's monitor where udev runs), the controllers taken after
// start, a gone one hanging up, the identity a controller reports, the
// nodes of a pad that are not its buttons, and a short soak.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "linux/PrintFailure.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/EvdevInputDevices.h"
#include "support/HotplugSoak.h"
#include "support/VirtualDevice.h"

namespace pivrel::platform::gnu_linux {
namespace {

using testing::VirtualDevice;
using testing::VirtualDeviceShape;
using Clock = std::chrono::steady_clock;

VirtualDeviceShape PadShape(std::string name) {
  return {std::move(name), {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START},
          {ABS_X, ABS_Y, ABS_RX, ABS_RY}, {}, {}};
}

// A DualSense's motion sensors: an accelerometer node with six axes and no
// buttons.
VirtualDeviceShape MotionSensorShape(std::string name) {
  return {std::move(name), {}, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {}, {INPUT_PROP_ACCELEROMETER}};
}

// Its touchpad: a clickable multi-touch surface.
VirtualDeviceShape TouchpadShape(std::string name) {
  return {std::move(name),
          {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOUCH},
          {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID},
          {},
          {INPUT_PROP_POINTER, INPUT_PROP_BUTTONPAD}};
}

std::vector<std::string> Names(const std::vector<std::unique_ptr<core::Controller>>& controllers) {
  std::vector<std::string> names;
  for (const auto& controller : controllers) names.push_back(controller->Identity().name);
  return names;
}

// The controllers that arrived by the time the watch has had news that
// brought `name`, waiting up to `timeout`; what else arrived is dropped.
std::unique_ptr<core::Controller> AwaitArrival(EvdevInputDevices& input, const std::string& name,
                                               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    pollfd p{input.Watch()->Fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) != 1 || !input.Watch()->Drain()) continue;
    for (auto& controller : input.TakeArrivedControllers()) {
      if (controller->Identity().name == name) return std::move(controller);
    }
  }
}

TEST(ControllerHotplugKernel, AControllerPluggedInLaterIsAnnouncedAndTakenAgainAfterItWent) {
  PIVREL_REQUIRE_KERNEL();
  EvdevInputDevices input{EvdevInputOptions{}};
  const core::StartedDevices started = input.Start();
  ASSERT_NE(input.Watch(), nullptr) << input.WatchFailure().value_or(SystemFailure{});
  // The test VM runs no udev, unless a test starts it.
  const bool udev_runs = std::filesystem::exists("/run/udev/control");
  EXPECT_EQ(input.Watch()->Via(), udev_runs ? InputNodeWatch::Source::Udev : InputNodeWatch::Source::Inotify);
  std::printf("watching through %s\n", udev_runs ? "udev" : "inotify");
  for (const auto& controller : started.controllers) EXPECT_NE(controller->Identity().name, "pivrel late pad");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "plugged in after start" : "plugged in again");
    const auto asked = Clock::now();
    auto pad = std::make_unique<VirtualDevice>(PadShape("pivrel late pad"));
    std::unique_ptr<core::Controller> controller = AwaitArrival(input, "pivrel late pad");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    ASSERT_NE(controller, nullptr);
    std::printf("round %d: from asking for the pad to its controller opened: %.1f ms\n", round + 1, ms);
    // Through udev the announcement waits for udevd's rules, which run
    // emulated in the test VM as well: more room there.
    EXPECT_LT(ms, udev_runs ? 1000.0 : 500.0);
    EXPECT_EQ(dynamic_cast<const EvdevController&>(*controller).Path(), pad->Node());
    EXPECT_TRUE(controller->Present());
    // An open controller's node is not offered again.
    EXPECT_TRUE(input.TakeArrivedControllers().empty());

    // Unplugged: the watch has news, and the controller hangs up.
    pad.reset();
    pollfd p{input.Watch()->Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_TRUE(input.Watch()->Drain());
    EXPECT_FALSE(controller->Present());
    EXPECT_FALSE(controller->Present());  // for good
    EXPECT_TRUE(controller->Read().gone);
  }
}

TEST(ControllerHotplugKernel, NodesOfAPadThatAreNotItsButtonsAreNeverControllers) {
  PIVREL_REQUIRE_KERNEL();
  // Made before the pad, so their nodes come first.
  VirtualDevice sensors(MotionSensorShape("pivrel pad Motion Sensors"));
  VirtualDevice touchpad(TouchpadShape("pivrel pad Touchpad"));
  VirtualDevice pad(PadShape("pivrel pad"));
  EvdevInputDevices input{EvdevInputOptions{}};
  const core::StartedDevices started = input.Start();
  ASSERT_FALSE(started.controllers.empty());
  EXPECT_EQ(Names(started.controllers), std::vector<std::string>{"pivrel pad"});

  // Arriving later, alone, they are not taken either.
  VirtualDevice late_sensors(MotionSensorShape("pivrel late Motion Sensors"));
  VirtualDevice late_touchpad(TouchpadShape("pivrel late Touchpad"));
  EXPECT_EQ(AwaitArrival(input, "pivrel late Motion Sensors", std::chrono::milliseconds(500)), nullptr);
  EXPECT_TRUE(input.TakeArrivedControllers().empty());
}

TEST(ControllerHotplugKernel, AControllerIsKnownByItsIdsAndPhysicalPathNeverItsNode) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice first(PadShape("pivrel twin pad"), "usb-0000:00:14.0-1/input0");
  VirtualDevice second(PadShape("pivrel twin pad"), "usb-0000:00:14.0-2/input0");
  VirtualDevice bare(PadShape("pivrel bare pad"));
  std::vector<core::ControllerIdentity> identities;
  for (const std::string& node : {first.Node(), second.Node(), bare.Node()}) {
    SystemFailure failure;
    auto controller = EvdevController::Open(node, &failure);
    ASSERT_NE(controller, nullptr) << failure;
    identities.push_back(controller->Identity());
  }
  EXPECT_EQ(identities[0],
            (core::ControllerIdentity{BUS_USB, 0x1234, 0x5678, 0, "pivrel twin pad", "usb-0000:00:14.0-1/input0"}));
  EXPECT_EQ(identities[1].unique_id, "usb-0000:00:14.0-2/input0");
  EXPECT_NE(identities[0], identities[1]);
  EXPECT_EQ(identities[2].unique_id, "");  // neither uniq nor phys
}

TEST(ControllerHotplugKernel, UdevsMonitorIsUsedWhereUdevRuns) {
  PIVREL_REQUIRE_KERNEL();
  // Stands for udev's control socket: the monitor is set up without udevd
  // (nothing then announces anything).
  const std::string control = "/tmp/pivrel-udev-control";
  std::ofstream(control).put('\n');
  SystemFailure failure;
  auto watch = InputNodeWatch::Create({"/dev/input", control}, failure);
  std::filesystem::remove(control);
  ASSERT_NE(watch, nullptr) << failure;
  EXPECT_EQ(watch->Via(), InputNodeWatch::Source::Udev);
  EXPECT_FALSE(watch->Drain());
  // The retry still wakes it.
  watch->RetryAfter(std::chrono::milliseconds(10));
  pollfd p{watch->Fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_TRUE(watch->Drain());
}

// The soak's lean check (the benchmark runs the long one and prints).
TEST(ControllerHotplugKernel, PadsComingAndGoingWhileHeldLeaveNoKeyDownAndNoDescriptorOpen) {
  PIVREL_REQUIRE_KERNEL();
  const testing::SoakFigures figures = testing::RunHotplugSoak(25, 5);
  ASSERT_EQ(figures.failure, "");
  EXPECT_EQ(figures.cycles, 25);
  EXPECT_EQ(figures.presses, 25);
  EXPECT_EQ(figures.releases, 25);
  EXPECT_FALSE(figures.held_at_end);
  EXPECT_EQ(figures.fds_at_end, figures.fds_after_warmup);
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
