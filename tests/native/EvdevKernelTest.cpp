// The evdev layer against a real kernel: virtual controllers, keyboards and
// mice made through uinput, read back through /dev/input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native/VirtualDevice.h"
#include "platform/fake/RecordingOutput.h"
#include "platform/native/EvdevClassify.h"
#include "platform/native/EvdevInput.h"
#include "relay/RelayEngine.h"
#include "support/RecordingNotices.h"

namespace pivrel::platform::native {
namespace {

using testing::VirtualDevice;
using testing::VirtualDeviceShape;

std::vector<int> Range(int first, int last_inclusive) {
  std::vector<int> codes;
  for (int c = first; c <= last_inclusive; ++c) codes.push_back(c);
  return codes;
}

VirtualDeviceShape KeyboardShape(std::string name) {
  return {std::move(name), Range(KEY_ESC, KEY_MICMUTE), {}, {}, {}};
}

VirtualDeviceShape GamepadShape(std::string name) {
  return {std::move(name), Range(BTN_SOUTH, BTN_THUMBR), {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y}, {}, {}};
}

unsigned NodeNumber(const std::string& node) {
  return EventNodeNumber(node.substr(node.find_last_of('/') + 1)).value_or(~0u);
}

EvdevOptions OptionsFor(std::string input_dir, std::shared_ptr<WindowInputState> window = nullptr) {
  EvdevOptions options;
  options.input_dir = std::move(input_dir);
  options.window_input = std::move(window);
  return options;
}

std::unique_ptr<InputRoot> MakeRoot(EvdevOptions options = {}) {
  std::unique_ptr<InputRoot> root;
  const DiResult r = MakeEvdevInputRootFactory(std::move(options))(root);
  EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
  return root;
}

std::vector<DeviceInstance> Enumerate(InputRoot& root, std::size_t stop_after = 0) {
  std::vector<DeviceInstance> seen;
  const DiResult r = root.EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [&](const DeviceInstance& d) {
        seen.push_back(d);
        return seen.size() == stop_after ? EnumAction::Stop : EnumAction::Continue;
      },
      DIEDFL_ATTACHEDONLY);
  EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
  return seen;
}

// Creates and configures a device; acquires it when asked.
std::unique_ptr<InputDevice> Open(InputRoot& root, const DeviceGuid& guid, DataFormat format, bool acquire) {
  std::unique_ptr<InputDevice> device;
  const DiResult created = root.CreateDevice(guid, device);
  EXPECT_EQ(created.code, DI_OK) << guid.value << ": " << DescribeResult(created);
  if (!device) return device;
  EXPECT_EQ(device->SetDataFormat(format).code, DI_OK);
  EXPECT_EQ(device->SetCooperativeLevel(0, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND).code, DI_OK);
  if (acquire) {
    EXPECT_EQ(device->Acquire().code, DI_OK);
  }
  return device;
}

// The held button numbers of one read.
std::vector<int> HeldButtons(InputDevice& pad) {
  DIJOYSTATE2 state{};
  const DiResult r = GetJoystickState(pad, state);
  EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
  std::vector<int> held;
  for (int i = 0; i < 128; ++i) {
    if (state.rgbButtons[i] == kPressedBit) held.push_back(i);
  }
  return held;
}

TEST(EvdevKernel, EnumerationFindsControllersOfEveryShapeAndCountsTheirButtons) {
  PIVREL_REQUIRE_KERNEL();
  std::vector<int> many = Range(BTN_JOYSTICK, BTN_DIGI - 1);  // 32
  for (int c : Range(KEY_OK, KEY_OK + 67)) many.push_back(c);
  for (int c : Range(BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40)) many.push_back(c);
  struct Case {
    VirtualDeviceShape shape;
    std::uint32_t buttons;
  };
  const Case cases[] = {
      {{"pivrel joystick", Range(BTN_TRIGGER, BTN_BASE2), {ABS_X, ABS_Y}, {}, {}}, 8},
      {GamepadShape("pivrel gamepad"), 15},  // BTN_SOUTH..BTN_THUMBR
      {{"pivrel buttons only", {BTN_SOUTH, BTN_EAST}, {}, {}, {}}, 2},
      {{"pivrel 140 buttons", many, {ABS_X, ABS_Y}, {}, {}}, 128},
  };
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    // Created first, so its node number is lower than the controller's.
    VirtualDevice keyboard(KeyboardShape("pivrel keyboard with a low node"));
    VirtualDevice mouse({"pivrel mouse", Range(BTN_LEFT, BTN_TASK), {}, {REL_X, REL_Y, REL_WHEEL}, {}});
    VirtualDevice pad(c.shape);
    ASSERT_LT(NodeNumber(keyboard.Node()), NodeNumber(pad.Node()));

    const std::vector<DeviceInstance> seen = Enumerate(*root);
    std::vector<std::string> nodes;
    for (const auto& d : seen) nodes.push_back(d.guidInstance.value);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), pad.Node()), 1);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), keyboard.Node()), 0);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), mouse.Node()), 0);
    for (const auto& d : seen) {
      // Nothing else the machine has (a built-in keyboard, a power button,
      // a PC speaker) is a controller either.
      if (d.guidInstance.value == pad.Node()) {
        EXPECT_EQ(d.productName, c.shape.name);
      }
      EXPECT_EQ(d.productName.rfind("pivrel", 0) == 0, d.guidInstance.value == pad.Node()) << d.productName;
    }

    auto device = Open(*root, DeviceGuid{pad.Node()}, DataFormat::Joystick2, false);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Name(), pad.Node());
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(device->GetCapabilities(caps).code, DI_OK);
    EXPECT_EQ(caps.dwButtons, c.buttons);

    // Neither the keyboard nor the mouse can be created as a controller.
    std::unique_ptr<InputDevice> not_a_pad;
    EXPECT_EQ(root->CreateDevice(DeviceGuid{keyboard.Node()}, not_a_pad).code, DIERR_DEVICENOTREG);
    EXPECT_EQ(root->CreateDevice(DeviceGuid{mouse.Node()}, not_a_pad).code, DIERR_DEVICENOTREG);
    EXPECT_FALSE(not_a_pad);
  }
}

TEST(EvdevKernel, EnumerationGoesByNodeNumberAndStopsWhenAsked) {
  PIVREL_REQUIRE_KERNEL();
  // Enough controllers for two-digit node numbers, which sort wrongly as text.
  std::vector<std::unique_ptr<VirtualDevice>> pads;
  for (int i = 0; i < 11; ++i) {
    pads.push_back(std::make_unique<VirtualDevice>(GamepadShape("pivrel pad " + std::to_string(i))));
  }
  ASSERT_GE(NodeNumber(pads.back()->Node()), 10u);
  auto root = MakeRoot();
  ASSERT_TRUE(root);

  std::vector<unsigned> numbers;
  for (const auto& d : Enumerate(*root)) numbers.push_back(NodeNumber(d.guidInstance.value));
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  for (const auto& pad : pads) {
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), NodeNumber(pad->Node())), 1) << pad->Node();
  }

  EXPECT_EQ(Enumerate(*root, 3).size(), 3u);
}

TEST(EvdevKernel, AButtonHeldBeforeAcquireIsSeenAfterIt) {
  PIVREL_REQUIRE_KERNEL();
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  for (const bool before_create : {true, false}) {
    SCOPED_TRACE(before_create ? "pressed before the device was created" : "pressed between creation and acquire");
    VirtualDevice pad(GamepadShape("pivrel held pad"));
    if (before_create) pad.Press(BTN_EAST);
    auto device = Open(*root, DeviceGuid{pad.Node()}, DataFormat::Joystick2, false);
    ASSERT_TRUE(device);
    if (!before_create) pad.Press(BTN_EAST);

    DIJOYSTATE2 state{};
    EXPECT_EQ(device->Poll().code, DIERR_NOTACQUIRED);
    EXPECT_EQ(GetJoystickState(*device, state).code, DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire().code, DI_OK);
    EXPECT_EQ(device->Acquire().code, DI_NOEFFECT);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{1});

    // Again after an Unacquire, which closed the node.
    pad.Press(BTN_NORTH);
    EXPECT_EQ(device->Unacquire().code, DI_OK);
    pad.Release(BTN_EAST);
    EXPECT_EQ(device->Poll().code, DIERR_NOTACQUIRED);
    ASSERT_EQ(device->Acquire().code, DI_OK);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{3});  // BTN_NORTH
  }
}

TEST(EvdevKernel, ButtonsMapToTheirJoystickNumbersAfterPoll) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad({"pivrel mixed pad", {BTN_0, BTN_SOUTH, BTN_EAST, BTN_TL, BTN_TRIGGER_HAPPY1, BTN_TRIGGER},
                     {ABS_X, ABS_Y}, {}, {}});
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  auto device = Open(*root, DeviceGuid{pad.Node()}, DataFormat::Joystick2, true);
  ASSERT_TRUE(device);
  struct Case {
    int code;
    int index;
  };
  const Case cases[] = {{BTN_TRIGGER, 0}, {BTN_SOUTH, 1}, {BTN_EAST, 2},
                        {BTN_TL, 3},      {BTN_TRIGGER_HAPPY1, 4}, {BTN_0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    pad.Press(c.code);
    ASSERT_EQ(device->Poll().code, DI_OK);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{c.index});
    pad.Release(c.code);
    ASSERT_EQ(device->Poll().code, DI_OK);
    EXPECT_EQ(HeldButtons(*device), std::vector<int>{});
  }
}

TEST(EvdevKernel, StateIsRightAfterTheKernelDroppedEvents) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad(GamepadShape("pivrel flooded pad"));
  pad.Press(BTN_NORTH);
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  auto device = Open(*root, DeviceGuid{pad.Node()}, DataFormat::Joystick2, true);
  ASSERT_TRUE(device);
  ASSERT_EQ(HeldButtons(*device), std::vector<int>{3});  // BTN_NORTH

  // These changes are pushed out of the reader's queue by the flood after
  // them; only a resync can know them.
  pad.Press(BTN_WEST);
  pad.Release(BTN_NORTH);
  for (int i = 0; i < 1000; ++i) {
    pad.Emit(EV_ABS, ABS_X, i % 2 == 0 ? 1000 : -1000);
  }
  ASSERT_EQ(device->Poll().code, DI_OK);
  EXPECT_EQ(HeldButtons(*device), std::vector<int>{4});  // BTN_WEST
}

TEST(EvdevKernel, AControllerThatIsGoneAnswersUnplugged) {
  PIVREL_REQUIRE_KERNEL();
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  enum class When { Acquired, Unacquired, NodeTakenByAnother };
  for (const When when : {When::Acquired, When::Unacquired, When::NodeTakenByAnother}) {
    SCOPED_TRACE(static_cast<int>(when));
    auto pad = std::make_unique<VirtualDevice>(GamepadShape("pivrel pad to unplug"));
    const std::string node = pad->Node();
    auto device = Open(*root, DeviceGuid{node}, DataFormat::Joystick2, true);
    ASSERT_TRUE(device);
    pad->Press(BTN_SOUTH);
    ASSERT_EQ(device->Poll().code, DI_OK);
    if (when != When::Acquired) {
      EXPECT_EQ(device->Unacquire().code, DI_OK);
    }
    pad.reset();
    std::unique_ptr<VirtualDevice> other;
    if (when == When::NodeTakenByAnother) {
      other = std::make_unique<VirtualDevice>(GamepadShape("pivrel other pad"));
      ASSERT_EQ(other->Node(), node);
    }

    if (when == When::Acquired) {
      const DiResult polled = device->Poll();
      EXPECT_EQ(polled.code, DIERR_UNPLUGGED) << DescribeResult(polled);
    } else {
      EXPECT_EQ(device->Acquire().code, DIERR_UNPLUGGED);
    }
    // For good, whatever comes next.
    DIJOYSTATE2 state{};
    EXPECT_EQ(GetJoystickState(*device, state).code, DIERR_UNPLUGGED);
    EXPECT_EQ(device->Poll().code, DIERR_UNPLUGGED);
    EXPECT_EQ(device->Acquire().code, DIERR_UNPLUGGED);
    EXPECT_EQ(AcquireWhileInputLost(*device).code, DIERR_UNPLUGGED);
  }
}

TEST(EvdevKernel, RelayPressesOnTheRealControllerAndReleasesWhenItIsGone) {
  PIVREL_REQUIRE_KERNEL();
  auto pad = std::make_unique<VirtualDevice>(GamepadShape("pivrel relay pad"));
  relay::AppState state;
  state.DirectInputRoot = MakeRoot();
  ASSERT_TRUE(state.DirectInputRoot);
  state.JoystickDevice = Open(*state.DirectInputRoot, DeviceGuid{pad->Node()}, DataFormat::Joystick2, false);
  ASSERT_TRUE(state.JoystickDevice);
  state.BoundJoyButton = "01";  // BTN_EAST
  state.TargetDevice = "Keyboard";
  state.Output.OutScanCode = 0x1D;
  state.Output.OutVirtualKey = 0x11;
  state.SoundOn = 1;
  auto output = std::make_shared<fake::OutputLog>();
  fake::RecordingEventSink sink(output);
  fake::RecordingSoundPlayer sound(output);
  testing::RecordingTaskMonitor monitor;
  relay::RelayEngine engine(state, sink, sound, monitor);

  using Lines = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void()> act;
    Lines output;
  };
  const Step steps[] = {
      {"first tick acquires", [] {}, {}},
      {"idle", [] {}, {}},
      {"another button", [&] { pad->Press(BTN_SOUTH); }, {}},
      {"bound button down", [&] { pad->Press(BTN_EAST); }, {"sound mikestart.wav", "key 11 1d 0"}},
      {"still down", [] {}, {}},
      {"controller removed while held", [&] { pad.reset(); }, {"sound mikestop.wav", "key 11 1d 2"}},
      {"gone", [] {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    output->clear();
    engine.PollBoundButton();
    EXPECT_EQ(*output, step.output);
  }
  EXPECT_FALSE(engine.BoundHeld());
  EXPECT_TRUE(monitor.lines.empty());
}

TEST(EvdevKernel, SystemKeyboardReadsTheKeysHeldNow) {
  PIVREL_REQUIRE_KERNEL();
  auto keyboard = std::make_unique<VirtualDevice>(KeyboardShape("pivrel keyboard"));
  // The program's own output device is never read: its keys are the relay's.
  VirtualDevice own({"Pivrel virtual input", Range(KEY_ESC, KEY_MICMUTE), {}, {}, {}});
  own.Press(KEY_A);
  keyboard->Press(KEY_LEFTCTRL);

  auto window = std::make_shared<WindowInputState>();
  auto root = MakeRoot(OptionsFor("/dev/input", window));
  ASSERT_TRUE(root);
  auto device = Open(*root, GUID_SysKeyboard, DataFormat::Keyboard, true);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->Name(), "system keyboard");

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> held;  // keyboard codes
  };
  const Step steps[] = {
      {"held before acquire", [] {}, {0x1D}},
      {"pressed after acquire", [&] { keyboard->Press(KEY_B); }, {0x1D, 0x30}},
      {"released", [&] { keyboard->Release(KEY_LEFTCTRL); }, {0x30}},
      {"the windows add theirs", [&] { window->KeyFromWindow(KEY_F + 8, true); }, {0x21, 0x30}},
      {"the keyboard is unplugged", [&] { keyboard.reset(); }, {0x21}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ASSERT_EQ(device->Poll().code, DI_OK);
    std::array<std::uint8_t, kKeyboardStateSize> keys{};
    ASSERT_EQ(GetKeyboardState(*device, keys).code, DI_OK);
    std::array<std::uint8_t, kKeyboardStateSize> expected{};
    for (int k : step.held) expected[static_cast<std::size_t>(k)] = kPressedBit;
    EXPECT_EQ(keys, expected);
  }
}

TEST(EvdevKernel, SystemMouseMapsItsFiveButtons) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice mouse({"pivrel mouse", Range(BTN_LEFT, BTN_TASK), {}, {REL_X, REL_Y, REL_WHEEL}, {}});
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  auto device = Open(*root, GUID_SysMouse, DataFormat::Mouse2, true);
  ASSERT_TRUE(device);
  struct Case {
    int code;
    int index;  // -1: not one of the five
  };
  const Case cases[] = {{BTN_LEFT, 0},  {BTN_RIGHT, 1},   {BTN_MIDDLE, 2},
                        {BTN_SIDE, 3},  {BTN_EXTRA, 4},   {BTN_FORWARD, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    mouse.Press(c.code);
    DIMOUSESTATE2 state{};
    ASSERT_EQ(GetMouseState(*device, state).code, DI_OK);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state.rgbButtons[i], i == c.index ? kPressedBit : 0) << i;
    mouse.Release(c.code);
  }
}

TEST(EvdevKernel, PollAndReadCost) {
  PIVREL_REQUIRE_KERNEL();
  VirtualDevice pad(GamepadShape("pivrel timed pad"));
  VirtualDevice keyboard(KeyboardShape("pivrel timed keyboard"));
  auto root = MakeRoot();
  ASSERT_TRUE(root);
  auto device = Open(*root, DeviceGuid{pad.Node()}, DataFormat::Joystick2, true);
  auto system_keyboard = Open(*root, GUID_SysKeyboard, DataFormat::Keyboard, true);
  ASSERT_TRUE(device && system_keyboard);

  constexpr int kRounds = 20000;
  const auto time_per_call = [](auto&& body) {
    const auto start = std::chrono::steady_clock::now();
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) failures += body() ? 0 : 1;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(failures, 0);
    return static_cast<double>(ns.count()) / kRounds / 1000.0;
  };
  DIJOYSTATE2 state{};
  const double pad_us = time_per_call([&] {
    return device->Poll().Succeeded() && GetJoystickState(*device, state).Succeeded();
  });
  int x = 0;
  const double pad_event_us = time_per_call([&] {
    pad.Emit(EV_ABS, ABS_X, ++x % 2 == 0 ? 100 : -100);  // one event pending each round
    return device->Poll().Succeeded() && GetJoystickState(*device, state).Succeeded();
  });
  std::array<std::uint8_t, kKeyboardStateSize> keys{};
  const double keyboard_us = time_per_call([&] {
    return system_keyboard->Poll().Succeeded() && GetKeyboardState(*system_keyboard, keys).Succeeded();
  });
  std::printf("[ timing ] controller Poll+GetDeviceState: %.2f us idle, %.2f us with an event pending "
              "(emit included); system keyboard: %.2f us\n",
              pad_us, pad_event_us, keyboard_us);
}

}  // namespace
}  // namespace pivrel::platform::native
