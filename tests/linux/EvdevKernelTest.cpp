// The evdev input against a real kernel: virtual controllers, keyboards and
// mice made through uinput, read back through /dev/input.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Relay.h"
#include "linux/PrintFailure.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/linux/EvdevClassify.h"
#include "platform/linux/EvdevController.h"
#include "platform/linux/EvdevInputDevices.h"
#include "platform/linux/EvdevNode.h"
#include "support/VirtualDevice.h"

namespace pivrel::platform::gnu_linux {
namespace {

using testing::VirtualDevice;
using testing::VirtualDeviceShape;
using Status = core::ControllerRead::Status;

std::vector<int> Range(int first, int last_inclusive) {
  std::vector<int> codes;
  for (int c = first; c <= last_inclusive; ++c) codes.push_back(c);
  return codes;
}

VirtualDeviceShape KeyboardShape(std::string name) { return {std::move(name), Range(KEY_ESC, KEY_MICMUTE), {}, {}, {}}; }

VirtualDeviceShape MouseShape(std::string name) {
  return {std::move(name), Range(BTN_LEFT, BTN_TASK), {}, {REL_X, REL_Y, REL_WHEEL}, {}};
}

VirtualDeviceShape GamepadShape(std::string name) {
  return {std::move(name), Range(BTN_SOUTH, BTN_THUMBR), {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y}, {}, {}};
}

unsigned NodeNumber(const std::string& node) {
  return EventNodeNumber(node.substr(node.find_last_of('/') + 1)).value_or(~0u);
}

core::StartedDevices Start(std::shared_ptr<const WindowInputState> window = nullptr) {
  EvdevInputOptions options;
  options.window_input = std::move(window);
  return EvdevInputDevices(std::move(options)).Start();
}

// The node of the first controller a start took; empty when it took none.
std::string ControllerNode(const core::StartedDevices& started) {
  if (started.controllers.empty()) return {};
  const auto* controller = dynamic_cast<const EvdevController*>(started.controllers.front().get());
  return controller != nullptr ? controller->Path() : std::string();
}

std::vector<int> ButtonNumbers(const core::ButtonSnapshot& buttons) {
  std::vector<int> numbers;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons.test(i)) numbers.push_back(static_cast<int>(i));
  }
  return numbers;
}

// The held button numbers of a read that must succeed.
std::vector<int> HeldButtons(core::Controller& pad) {
  const core::ControllerRead read = pad.Read();
  EXPECT_EQ(read.status, Status::Buttons);
  EXPECT_FALSE(read.gone);
  std::vector<int> held;
  for (std::size_t i = 0; i < read.buttons.size(); ++i) {
    if (read.buttons.test(i)) held.push_back(static_cast<int>(i));
  }
  return held;
}

// The first read starts reading; the buttons come with the next one.
std::unique_ptr<EvdevController> OpenAndStartReading(const std::string& node) {
  SystemFailure failure;
  auto pad = EvdevController::Open(node, &failure);
  EXPECT_NE(pad, nullptr) << failure;
  if (!pad) return pad;
  const core::ControllerRead first = pad->Read();
  EXPECT_EQ(first.status, Status::NotReading);
  EXPECT_FALSE(first.gone);
  return pad;
}

TEST(EvdevKernel, StartTakesTheControllerOfEveryShapeAndCountsItsButtons) {
  PIVREL_REQUIRE_KERNEL();
  std::vector<int> many = Range(BTN_JOYSTICK, BTN_DIGI - 1);  // 32
  for (int c : Range(KEY_OK, KEY_OK + 67)) many.push_back(c);
  for (int c : Range(BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40)) many.push_back(c);
  struct Case {
    VirtualDeviceShape shape;
    int buttons;
  };
  const Case cases[] = {
      {{"pivrel joystick", Range(BTN_TRIGGER, BTN_BASE2), {ABS_X, ABS_Y}, {}, {}}, 8},
      {GamepadShape("pivrel gamepad"), 15},  // BTN_SOUTH..BTN_THUMBR
      {{"pivrel buttons only", {BTN_SOUTH, BTN_EAST}, {}, {}, {}}, 2},
      {{"pivrel 140 buttons", many, {ABS_X, ABS_Y}, {}, {}}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    // Made first, so their node numbers are lower than the controller's; and
    // the program's own device, which is never taken even as a controller.
    VirtualDevice keyboard(KeyboardShape("pivrel keyboard with a low node"));
    VirtualDevice mouse(MouseShape("pivrel mouse"));
    VirtualDevice own(GamepadShape(std::string(kVirtualDeviceName)));
    VirtualDevice pad(c.shape);
    ASSERT_LT(NodeNumber(keyboard.Node()), NodeNumber(pad.Node()));
    ASSERT_LT(NodeNumber(own.Node()), NodeNumber(pad.Node()));

    const core::StartedDevices started = Start();
    EXPECT_EQ(ControllerNode(started), pad.Node());
    ASSERT_FALSE(started.controllers.empty());
    EXPECT_EQ(started.controllers.front()->ButtonCount(), c.buttons);
    EXPECT_TRUE(started.setup.input_system_ready);
    EXPECT_TRUE(started.setup.controllers_listed);

    // Nothing else the machine has (a built-in keyboard, a power button, a
    // PC speaker), nor the keyboard and mouse made here, is a controller.
    for (const std::string& node : ListEventNodes("/dev/input").paths) {
      SCOPED_TRACE(node);
      SystemFailure failure;
      const bool controller = EvdevController::Open(node, &failure) != nullptr;
      EXPECT_EQ(controller, node == pad.Node() || node == own.Node()) << failure;
      if (node == keyboard.Node() || node == mouse.Node()) {
        EXPECT_EQ(failure, (SystemFailure{node, "", 0, "not a game controller"}));
      }
    }
  }
}

TEST(EvdevKernel, StartTakesTheLowestNodeNumber) {
  PIVREL_REQUIRE_KERNEL();
  // Enough controllers for two-digit node numbers, which sort wrongly as text.
  std::vector<std::unique_ptr<VirtualDevice>> pads;
  for (int i = 0; i < 11; ++i) {
    pads.push_back(std::make_unique<VirtualDevice>(GamepadShape("pivrel pad " + std::to_string(i))));
  }
  std::vector<unsigned> numbers;
  for (const auto& pad : pads) numbers.push_back(NodeNumber(pad->Node()));
  const auto lowest = std::min_element(numbers.begin(), numbers.end());
  ASSERT_LT(*lowest, 10u);
  ASSERT_GE(*std::max_element(numbers.begin(), numbers.end()), 10u);

  const core::StartedDevices started = Start();
  EXPECT_EQ(ControllerNode(started), pads[static_cast<std::size_t>(lowest - numbers.begin())]->Node());
  // Every one is opened, by ascending node number.
  std::vector<unsigned> opened;
  for (const auto& controller : started.controllers) {
    opened.push_back(NodeNumber(dynamic_cast<const EvdevController&>(*controller).Path()));
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(opened, numbers);
}

TEST(EvdevKernel, AButtonHeldBeforeReadingStartsIsSeenOnTheSecondRead) {
  PIVREL_REQUIRE_KERNEL();
  for (const bool before_open : {true, false}) {
    SCOPED_TRACE(before_open ? "pressed before the node was opened" : "pressed between opening and the first read");
    VirtualDevice pad(GamepadShape("pivrel held pad"));
    if (before_open) pad.Press(BTN_EAST);
    SystemFailure failure;
    auto device = EvdevController::Open(pad.Node(), &failure);
    ASSERT_NE(device, nullptr) << failure;
    if (!before_open) pad.Press(BTN_EAST);

    const core::ControllerRead first = device->Read();
    EXPECT_EQ(first.status, Status::NotReading);
    EXPECT_FALSE(first.gone);
    EXPECT_TRUE(first.buttons.none());
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{1});
    EXPECT_FALSE(device->LastFailure().has_value());
  }
}

TEST(EvdevKernel, ButtonsMapToTheirJoystickNumbers) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad({"pivrel mixed pad", {BTN_0, BTN_SOUTH, BTN_EAST, BTN_TL, BTN_TRIGGER_HAPPY1, BTN_TRIGGER},
                     {ABS_X, ABS_Y}, {}, {}});
  auto device = OpenAndStartReading(pad.Node());
  ASSERT_TRUE(device);
  EXPECT_EQ(device->ButtonCount(), 6);
  struct Case {
    int code;
    int index;
  };
  const Case cases[] = {{BTN_TRIGGER, 0}, {BTN_SOUTH, 1}, {BTN_EAST, 2},
                        {BTN_TL, 3},      {BTN_TRIGGER_HAPPY1, 4}, {BTN_0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    pad.Press(c.code);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{c.index});
    pad.Release(c.code);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{});
  }
}

TEST(EvdevKernel, StateIsRightAfterTheKernelDroppedEvents) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad(GamepadShape("pivrel flooded pad"));
  pad.Press(BTN_NORTH);
  auto device = OpenAndStartReading(pad.Node());
  ASSERT_TRUE(device);
  ASSERT_EQ(HeldButtons(*device), std::vector<int>{3});  // BTN_NORTH

  // These changes are pushed out of the reader's queue by the flood after
  // them; only a resync can know them.
  pad.Press(BTN_WEST);
  pad.Release(BTN_NORTH);
  for (int i = 0; i < 1000; ++i) {
    pad.Emit(EV_ABS, ABS_X, i % 2 == 0 ? 1000 : -1000);
  }
  const core::ControllerRead read = device->Read();
  EXPECT_EQ(ButtonNumbers(read.buttons), std::vector<int>{4});  // BTN_WEST
  // The resync's changes are edges too.
  EXPECT_EQ(ButtonNumbers(read.went_down), std::vector<int>{4});
  EXPECT_EQ(ButtonNumbers(read.went_up), std::vector<int>{3});
}

// A read reports the edges of the events since the read before, so that a
// tap as short as two reports of the device is seen between two reads.
TEST(EvdevKernel, AReadReportsTheEdgesSinceThePreviousRead) {
  PIVREL_REQUIRE_KERNEL();
  struct Case {
    const char* name;
    bool south_held_before;  // BTN_SOUTH (button 0) down before reading starts
    std::vector<std::pair<int, int>> events;  // (code, value), each its own report; a negative code is an axis
    std::vector<int> held, went_down, went_up;
  };
  const Case cases[] = {
      {"nothing", false, {}, {}, {}, {}},
      {"a tap", false, {{BTN_EAST, 1}, {BTN_EAST, 0}}, {}, {1}, {1}},
      {"a press", false, {{BTN_EAST, 1}}, {1}, {1}, {}},
      {"released and pressed again", true, {{BTN_SOUTH, 0}, {BTN_SOUTH, 1}}, {0}, {0}, {0}},
      {"two taps of two buttons", false, {{BTN_NORTH, 1}, {BTN_WEST, 1}, {BTN_NORTH, 0}, {BTN_WEST, 0}}, {}, {3, 4},
       {3, 4}},
      {"an axis moves", false, {{-ABS_X, 300}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDevice pad(GamepadShape("pivrel tapped pad"));
    if (c.south_held_before) pad.Press(BTN_SOUTH);
    auto device = OpenAndStartReading(pad.Node());
    ASSERT_TRUE(device);
    // How the state came to be before reading started is no edge.
    core::ControllerRead read = device->Read();
    EXPECT_EQ(ButtonNumbers(read.buttons), c.south_held_before ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_TRUE(read.went_down.none());
    for (const auto& [code, value] : c.events) {
      if (code < 0) {
        pad.Emit(EV_ABS, -code, value);
      } else {
        pad.Emit(EV_KEY, code, value);
      }
    }
    read = device->Read();
    ASSERT_EQ(read.status, Status::Buttons);
    EXPECT_EQ(ButtonNumbers(read.buttons), c.held);
    EXPECT_EQ(ButtonNumbers(read.went_down), c.went_down);
    EXPECT_EQ(ButtonNumbers(read.went_up), c.went_up);
    // Reported once.
    read = device->Read();
    EXPECT_TRUE(read.went_down.none());
    EXPECT_TRUE(read.went_up.none());
  }
}

// The descriptor to wait on becomes readable with the controller's events,
// and there is none once the controller is gone.
TEST(EvdevKernel, TheReadableDescriptorWakesForEventsUntilTheControllerIsGone) {
  PIVREL_REQUIRE_KERNEL();
  auto pad = std::make_unique<VirtualDevice>(GamepadShape("pivrel waking pad"));
  auto device = OpenAndStartReading(pad->Node());
  ASSERT_TRUE(device);
  const std::optional<int> fd = ReadableDescriptorOf(*device);
  ASSERT_TRUE(fd.has_value());
  const auto readable = [&] {
    pollfd p{*fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
  };
  EXPECT_FALSE(readable());
  pad->Press(BTN_EAST);
  EXPECT_TRUE(readable());
  device->Read();
  EXPECT_FALSE(readable());  // the read took every event
  pad.reset();
  device->Read();
  EXPECT_FALSE(ReadableDescriptorOf(*device).has_value());
}

TEST(EvdevKernel, AControllerThatIsGoneSaysSoForGood) {
  PIVREL_REQUIRE_KERNEL();
  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "unplugged while reading" : "unplugged before the first read");
    auto pad = std::make_unique<VirtualDevice>(GamepadShape("pivrel pad to unplug"));
    const std::string node = pad->Node();
    SystemFailure failure;
    auto device = EvdevController::Open(node, &failure);
    ASSERT_NE(device, nullptr) << failure;
    if (reading) {
      pad->Press(BTN_SOUTH);
      ASSERT_EQ(device->Read().status, Status::NotReading);
      ASSERT_EQ(HeldButtons(*device), std::vector<int>{0});
    }
    pad.reset();
    // A new device may take the node number; the old one stays gone.
    VirtualDevice other(GamepadShape("pivrel other pad"));

    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const core::ControllerRead read = device->Read();
      EXPECT_EQ(read.status, Status::NotReading);
      EXPECT_TRUE(read.gone);
      EXPECT_TRUE(read.buttons.none());
    }
    EXPECT_EQ(device->LastFailure(), (SystemFailure{node, "libevdev_next_event", ENODEV, ""}));
  }
}

TEST(EvdevKernel, RelayPressesOnTheRealControllerAndReleasesWhenItIsGone) {
  PIVREL_REQUIRE_KERNEL();
  auto pad = std::make_unique<VirtualDevice>(GamepadShape("pivrel relay pad"));
  core::StartedDevices started = Start();
  ASSERT_EQ(ControllerNode(started), pad->Node());
  auto log = std::make_shared<fake::OutputLog>();
  fake::RecordingOutput output(log);
  fake::RecordingSound sound(log);
  core::Relay relay(output, sound);
  const core::OutputTarget left_control = core::KeyboardKey{0x1D, 0x11};

  using Lines = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void()> act;
    Lines output;
  };
  const Step steps[] = {
      {"first tick starts reading", [] {}, {}},
      {"idle", [] {}, {}},
      {"another button", [&] { pad->Press(BTN_SOUTH); }, {}},
      {"bound button down", [&] { pad->Press(BTN_EAST); }, {"sound mikestart.wav", "press key 1d"}},
      {"still down", [] {}, {}},
      {"released and pressed again between two reads",
       [&] {
         pad->Release(BTN_EAST);
         pad->Press(BTN_EAST);
       },
       {"sound mikestop.wav", "release key 1d", "sound mikestart.wav", "press key 1d"}},
      {"released", [&] { pad->Release(BTN_EAST); }, {"sound mikestop.wav", "release key 1d"}},
      {"a tap between two reads",
       [&] {
         pad->Press(BTN_EAST);
         pad->Release(BTN_EAST);
       },
       {"sound mikestart.wav", "press key 1d", "sound mikestop.wav", "release key 1d"}},
      {"bound button down again", [&] { pad->Press(BTN_EAST); }, {"sound mikestart.wav", "press key 1d"}},
      {"controller removed while held", [&] { pad.reset(); }, {"sound mikestop.wav", "release key 1d"}},
      {"gone", [] {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    log->clear();
    relay.OnRead(started.controllers.front()->Read(), 1, left_control, true);  // button 1 is BTN_EAST
    EXPECT_EQ(*log, step.output);
  }
  EXPECT_FALSE(relay.Held());
}

std::vector<int> HeldKeys(const core::HeldInput& held) {
  std::vector<int> keys;
  for (std::size_t i = 0; i < held.keys.size(); ++i) {
    if (held.keys.test(i)) keys.push_back(static_cast<int>(i));
  }
  return keys;
}

TEST(EvdevKernel, SystemKeyboardReadsTheKeysHeldNow) {
  PIVREL_REQUIRE_KERNEL();
  auto keyboard = std::make_unique<VirtualDevice>(KeyboardShape("pivrel keyboard"));
  // The program's own output device is never read: its keys are the relay's.
  VirtualDevice own({std::string(kVirtualDeviceName), Range(KEY_ESC, KEY_MICMUTE), {}, {}, {}});
  own.Press(KEY_A);
  keyboard->Press(KEY_LEFTCTRL);

  auto window = std::make_shared<WindowInputState>();
  core::StartedDevices started = Start(window);
  ASSERT_NE(started.keyboard_and_mouse, nullptr);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> held;  // keyboard codes
  };
  const Step steps[] = {
      {"held before the first read", [] {}, {0x1D}},
      {"pressed later", [&] { keyboard->Press(KEY_B); }, {0x1D, 0x30}},
      {"an extended key", [&] { keyboard->Press(KEY_RIGHTCTRL); }, {0x1D, 0x30, 0x9D}},
      {"released", [&] {
         keyboard->Release(KEY_LEFTCTRL);
         keyboard->Release(KEY_RIGHTCTRL);
       }, {0x30}},
      {"the windows add theirs", [&] { window->KeyFromWindow(KEY_F + 8, true); }, {0x21, 0x30}},
      {"the keyboard is unplugged", [&] { keyboard.reset(); }, {0x21}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const core::HeldInput held = started.keyboard_and_mouse->Read();
    EXPECT_EQ(HeldKeys(held), step.held);
    EXPECT_TRUE(held.mouse_buttons.none());
  }
}

TEST(EvdevKernel, SystemMouseMapsItsFiveButtons) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice mouse(MouseShape("pivrel mouse"));
  core::StartedDevices started = Start();
  ASSERT_NE(started.keyboard_and_mouse, nullptr);
  struct Case {
    int code;
    int index;  // -1: not one of the five
  };
  const Case cases[] = {{BTN_LEFT, 0}, {BTN_RIGHT, 1}, {BTN_MIDDLE, 2},
                        {BTN_SIDE, 3}, {BTN_EXTRA, 4}, {BTN_FORWARD, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    mouse.Press(c.code);
    const core::HeldInput held = started.keyboard_and_mouse->Read();
    for (std::size_t i = 0; i < held.mouse_buttons.size(); ++i) {
      EXPECT_EQ(held.mouse_buttons.test(i), static_cast<int>(i) == c.index) << i;
    }
    EXPECT_TRUE(held.keys.none());
    mouse.Release(c.code);
  }
}

TEST(EvdevKernel, ANodeThatIsKeyboardAndMouseGivesBoth) {
  PIVREL_REQUIRE_KERNEL();
  // A laptop keyboard with its touchpad buttons on the same node.
  VirtualDevice both({"pivrel keyboard with buttons", {KEY_A, KEY_B, KEY_LEFTCTRL, BTN_LEFT, BTN_RIGHT}, {}, {}, {}});
  core::StartedDevices started = Start();
  ASSERT_NE(started.keyboard_and_mouse, nullptr);
  both.Press(KEY_A);
  both.Press(BTN_RIGHT);
  const core::HeldInput held = started.keyboard_and_mouse->Read();
  EXPECT_EQ(HeldKeys(held), std::vector<int>{0x1E});
  EXPECT_EQ(held.mouse_buttons.to_ulong(), 0b10u);
}

TEST(EvdevKernel, ReadCost) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad(GamepadShape("pivrel timed pad"));
  VirtualDevice keyboard(KeyboardShape("pivrel timed keyboard"));
  core::StartedDevices started = Start();
  ASSERT_EQ(ControllerNode(started), pad.Node());
  ASSERT_NE(started.keyboard_and_mouse, nullptr);
  core::Controller& device = *started.controllers.front();
  ASSERT_EQ(device.Read().status, Status::NotReading);

  constexpr int kRounds = 20000;
  const auto time_per_call = [](auto&& body) {
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) failures += body() ? 0 : 1;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(failures, 0);
    return static_cast<double>(ns.count()) / kRounds / 1000.0;
  };
  const double pad_us = time_per_call([&] { return device.Read().status == Status::Buttons; });
  int x = 0;
  const double pad_event_us = time_per_call([&] {
    pad.Emit(EV_ABS, ABS_X, ++x % 2 == 0 ? 100 : -100);  // one event pending each round
    return device.Read().status == Status::Buttons;
  });
  keyboard.Press(KEY_A);
  const double keyboard_us = time_per_call([&] { return started.keyboard_and_mouse->Read().keys.test(0x1E); });
  std::printf("[ timing ] controller Read: %.2f us idle, %.2f us with an event pending (emit included); "
              "system keyboard and mouse Read: %.2f us\n",
              pad_us, pad_event_us, keyboard_us);
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
