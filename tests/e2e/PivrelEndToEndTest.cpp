// The real pivrel binary on a real kernel: virtual controller, keyboard and
// mouse made through uinput, the program driven through its script hook
// (PIVREL_TEST_SCRIPT), and what it emits read back from its own virtual
// device; with the radio sounds on, what it plays is recorded from a private
// sound server. Needs a writable /dev/uinput: run it through
// tests/vm/run-in-vm.sh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/PivrelRun.h"
#include "support/VirtualDevice.h"
#include "support/AudioStack.h"

namespace pivrel::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Start-up under emulation with the sanitizers (several seconds) plus the
// 4 s splash.
constexpr seconds kStartTimeout{180};
constexpr seconds kStepTimeout{30};
constexpr seconds kExitTimeout{60};

constexpr const char* kOutputDeviceName = "Pivrel virtual input";

// The audio daemons start in well under a second on a real machine, but
// under emulation each loads many modules and configuration files.
constexpr seconds kAudioTimeout{120};
// How long after the sound's end the recording goes on: the server starts a
// sound at its next cycle (170 ms), and an emulated machine wakes late.
constexpr double kAfterSound = 1.0;
// Silence between the end of the press sound and the release: the two must
// be told apart in the recording, however late the first one starts.
constexpr milliseconds kHoldAfterPressSound{1500};

// The program's report that `command` is done, or why it is not.
::testing::AssertionResult Did(PivrelRun& run, const std::string& command, seconds timeout = kStepTimeout) {
  if (run.Do(command, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << run.Error();
}

// What the program reports for "show <control>".
std::string Shown(PivrelRun& run, const std::string& control) {
  auto value = run.Show(control, kStepTimeout);
  if (!value) ADD_FAILURE() << run.Error();
  return value.value_or("<nothing>");
}

// One binding: the controller button to capture, the key or mouse button
// to capture, and what the program must show, emit and store.
struct BindingCase {
  const char* name;
  int pad_button;           // pressed during "Set Button"
  const char* joy_label;    // Label2 afterwards
  bool on_mouse;            // the capture's press comes from the mouse, else the keyboard
  int captured_code;        // pressed during "Set Key"
  const char* key_label;    // Label1 afterwards
  std::map<std::string, std::string> stored;  // in Pivrel.conf afterwards
};

void PrintTo(const BindingCase& c, std::ostream* os) { *os << c.name; }

// Width and height from a PNG file's header; 0, 0 when it is not one.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[1] != 'P' || header[2] != 'N' ||
      header[3] != 'G') {
    return {0, 0};
  }
  const auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  return {be32(16), be32(20)};
}

// Key-value lines of an ini file, groups ignored.
std::map<std::string, std::string> ReadIni(const std::filesystem::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '[' || eq == std::string::npos) continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// How many input devices have `name` now.
int DevicesNamed(const std::string& name) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", ec)) {
    if (entry.path().filename().string().rfind("event", 0) != 0) continue;
    std::ifstream file(entry.path() / "device" / "name");
    std::string device_name;
    std::getline(file, device_name);
    if (device_name == name) ++count;
  }
  return count;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KernelAvailable()) {
      if (std::getenv("PIVREL_REQUIRE_KERNEL")) FAIL() << "/dev/uinput is not usable";
      GTEST_SKIP() << "needs a writable /dev/uinput";
    }
    char pattern[] = "/tmp/pivrel-e2e.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The program finds its devices at start-up: they exist before it runs.
    pad_ = std::make_unique<VirtualDevice>(VirtualDeviceShape{
        "e2e gamepad", {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST}, {ABS_X, ABS_Y}, {}, {}});
    keyboard_ = std::make_unique<VirtualDevice>(VirtualDeviceShape{
        "e2e keyboard", {KEY_ESC, KEY_A, KEY_B, KEY_SPACE, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_ENTER}, {}, {}, {}});
    mouse_ = std::make_unique<VirtualDevice>(VirtualDeviceShape{
        "e2e mouse", {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}, {}, {REL_X, REL_Y, REL_WHEEL}, {}});
  }

  void TearDown() override {
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  std::filesystem::path ConfigHome() const { return dir_ / "config"; }
  std::filesystem::path SettingsFile() const { return ConfigHome() / "Zeq Software" / "Pivrel.conf"; }

  std::unique_ptr<PivrelRun> Start(PivrelRunOptions options = {}) {
    return std::make_unique<PivrelRun>(PIVREL_BINARY, ConfigHome(),
                                       dir_ / ("script" + std::to_string(++runs_) + ".txt"), std::move(options));
  }

  // "Set Button" and "Set Key" with the case's controller button and key or
  // mouse button.
  void Capture(PivrelRun& run, const BindingCase& c) {
    VirtualDevice& capture_device = c.on_mouse ? *mouse_ : *keyboard_;
    ASSERT_TRUE(Did(run, "click Button2"));
    ASSERT_TRUE(Did(run, "wait prompt-shown"));
    SavePicture(run, "Form2", std::string("capture-prompt-") + c.name, {219, 32});
    pad_->Press(c.pad_button);
    ASSERT_TRUE(Did(run, std::string("wait Label2 ") + c.joy_label));
    ASSERT_TRUE(Did(run, "wait prompt-hidden"));
    pad_->Release(c.pad_button);

    ASSERT_TRUE(Did(run, "click Button3"));
    ASSERT_TRUE(Did(run, "wait prompt-shown"));
    capture_device.Press(c.captured_code);
    ASSERT_TRUE(Did(run, std::string("wait Label1 ") + c.key_label));
    ASSERT_TRUE(Did(run, "wait prompt-hidden"));
    capture_device.Release(c.captured_code);
  }

  void Bind(PivrelRun& run) {
    ASSERT_TRUE(Did(run, "click Button1"));
    ASSERT_TRUE(Did(run, "wait Button1 Unbind"));
  }

  void BindAndRelay(PivrelRun& run, int pad_button, int code) {
    Bind(run);
    if (HasFatalFailure()) return;
    Relay(pad_button, code);
  }

  void Relay(int pad_button, int code, milliseconds hold = milliseconds(200)) { RelayOn(*pad_, pad_button, code, hold); }

  // A press and release of `pad_button` on `pad` must bring no key out of
  // the program's virtual device.
  void ExpectNothingFrom(VirtualDevice& pad, int pad_button) {
    const std::string node = FindEventNodeByName(kOutputDeviceName);
    ASSERT_FALSE(node.empty());
    EventReader output(node);
    pad.Press(pad_button);
    std::this_thread::sleep_for(milliseconds(300));
    pad.Release(pad_button);
    for (const auto& ev : output.Drain(milliseconds(700))) {
      EXPECT_NE(ev.type, EV_KEY) << "code " << ev.code << " value " << ev.value;
    }
  }

  // A held controller button must come out of the program's virtual device
  // as a press and a release of `code`, and nothing else.
  void RelayOn(VirtualDevice& pad, int pad_button, int code, milliseconds hold = milliseconds(200)) {
    const std::string node = FindEventNodeByName(kOutputDeviceName);
    ASSERT_FALSE(node.empty()) << "no input device named '" << kOutputDeviceName << "'";
    EventReader output(node);  // before the press: only open readers get events

    std::vector<std::pair<int, int>> keys;  // (code, value) of EV_KEY events
    const auto read_key = [&](Clock::time_point deadline) {
      while (Clock::now() < deadline) {
        if (auto ev = output.Next(milliseconds(100)); ev && ev->type == EV_KEY) {
          keys.emplace_back(ev->code, ev->value);
          return;
        }
      }
    };
    // Held `hold`, and until the press has come out: a relay tick that a
    // busy machine delays must not turn into a missed press.
    const auto pressed_at = Clock::now();
    pad.Press(pad_button);
    read_key(pressed_at + seconds(10));
    std::this_thread::sleep_until(pressed_at + hold);
    pad.Release(pad_button);
    read_key(Clock::now() + seconds(10));
    for (const auto& ev : output.Drain(milliseconds(300))) {
      if (ev.type == EV_KEY) keys.emplace_back(ev.code, ev.value);
    }
    const std::vector<std::pair<int, int>> expected = {{code, 1}, {code, 0}};
    EXPECT_EQ(keys, expected);
  }

  // A press and release in two consecutive reports of the pad, far shorter
  // than the relay's tick, must still come out as a press and a release.
  void Tap(int pad_button, int code) {
    const std::string node = FindEventNodeByName(kOutputDeviceName);
    ASSERT_FALSE(node.empty()) << "no input device named '" << kOutputDeviceName << "'";
    EventReader output(node);
    pad_->Press(pad_button);
    pad_->Release(pad_button);
    std::vector<std::pair<int, int>> keys;
    const auto deadline = Clock::now() + seconds(10);
    while (keys.size() < 2 && Clock::now() < deadline) {
      if (auto ev = output.Next(milliseconds(100)); ev && ev->type == EV_KEY) keys.emplace_back(ev->code, ev->value);
    }
    for (const auto& ev : output.Drain(milliseconds(300))) {
      if (ev.type == EV_KEY) keys.emplace_back(ev.code, ev.value);
    }
    const std::vector<std::pair<int, int>> expected = {{code, 1}, {code, 0}};
    EXPECT_EQ(keys, expected);
  }

  // A picture of a window as a user sees it at that step: the README's and
  // the software centres' pictures (the bound main window, the prompt). With
  // run-in-vm.sh --out it comes back out of the VM.
  void SavePicture(PivrelRun& run, const std::string& window, const std::string& name,
                   std::pair<int, int> size) {
    const char* out = std::getenv("PIVREL_VM_OUT");
    const std::filesystem::path folder = out != nullptr && *out != '\0' ? std::filesystem::path(out) : dir_;
    const std::filesystem::path file = folder / (name + ".png");
    ASSERT_TRUE(Did(run, "save " + window + " " + file.string()));
    EXPECT_EQ(PngSize(file), size) << file;
  }

  void Quit(std::unique_ptr<PivrelRun> run) {
    ASSERT_TRUE(Did(*run, "quit"));
    EXPECT_EQ(run->WaitForExit(kExitTimeout), 0) << run->Error();
  }

  std::filesystem::path dir_;
  int runs_ = 0;
  std::unique_ptr<VirtualDevice> pad_;
  std::unique_ptr<VirtualDevice> keyboard_;
  std::unique_ptr<VirtualDevice> mouse_;
};

class EndToEndTest : public EndToEnd, public ::testing::WithParamInterface<BindingCase> {};

// Capture both halves of a binding, relay through it, quit; start again:
// the binding is restored from the settings and relays again.
TEST_P(EndToEndTest, CapturesRelaysAndRestoresTheBinding) {
  const BindingCase& c = GetParam();
  const int emitted = c.captured_code;  // the bound code is what comes out

  {
    auto run = Start();
    ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
    EXPECT_EQ(Shown(*run, "Label2"), "");  // nothing bound yet
    EXPECT_EQ(Shown(*run, "Label1"), "");

    Capture(*run, c);
    if (HasFatalFailure()) return;
    BindAndRelay(*run, c.pad_button, emitted);
    SavePicture(*run, "Form1", std::string("main-window-") + c.name, {151, 213});
    Quit(std::move(run));
  }
  if (HasFatalFailure()) return;

  const auto stored = ReadIni(SettingsFile());
  for (const auto& [name, value] : c.stored) {
    const auto found = stored.find(name);
    ASSERT_NE(found, stored.end()) << name << " missing from " << SettingsFile();
    EXPECT_EQ(found->second, value) << name;
  }

  {
    auto run = Start();
    ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
    EXPECT_EQ(Shown(*run, "Label2"), c.joy_label);
    EXPECT_EQ(Shown(*run, "Label1"), c.key_label);
    BindAndRelay(*run, c.pad_button, emitted);
    Tap(c.pad_button, emitted);
    Quit(std::move(run));
  }
  // The second run changed nothing.
  EXPECT_EQ(ReadIni(SettingsFile()), stored);
}

// Controller buttons count in the kernel's joystick order over the buttons
// the pad has: BTN_SOUTH 0, BTN_EAST 1, BTN_NORTH 2, BTN_WEST 3.
const BindingCase kKeyboardKey{"KeyboardKey", BTN_NORTH, "Joy 02", false, KEY_LEFTCTRL, "Key 0x1d",
                               {{"Jbutton", "02"}, {"Keyboardkey", "0x1d"}, {"Default%20device", "Keyboard"}}};
const BindingCase kMouseButton{"MouseButton", BTN_WEST, "Joy 03", true, BTN_SIDE, "Mouse 03",
                               {{"Jbutton", "03"}, {"MouseButton", "3"}, {"Default%20device", "Mouse"}}};

INSTANTIATE_TEST_SUITE_P(
    Bindings, EndToEndTest, ::testing::Values(kKeyboardKey, kMouseButton),
    [](const ::testing::TestParamInfo<BindingCase>& param_info) { return std::string(param_info.param.name); });

// One Pivrel per settings file: a second start hands over to the first and
// ends with 0 before it has made a device of its own; the first relays on,
// each press sent once.
TEST_F(EndToEnd, ASecondStartMakesNoDeviceAndTheFirstRelaysOn) {
  auto first = Start();
  ASSERT_TRUE(Did(*first, "wait main-shown", kStartTimeout));
  Capture(*first, kKeyboardKey);
  if (HasFatalFailure()) return;
  Bind(*first);
  if (HasFatalFailure()) return;
  ASSERT_EQ(DevicesNamed(kOutputDeviceName), 1);

  auto second = Start();
  EXPECT_EQ(second->WaitForExit(kExitTimeout), 0) << second->Error();
  EXPECT_EQ(DevicesNamed(kOutputDeviceName), 1);

  Relay(kKeyboardKey.pad_button, kKeyboardKey.captured_code);
  Quit(std::move(first));
}

// Sounds on: the press plays mikestart.wav and the release mikestop.wav,
// each heard whole, in that order, and the key comes out as without them.
TEST_F(EndToEnd, SoundsOnBothFilesPlay) {
  // The files the program's search finds: the build puts the default
  // sounds beside the executable.
  const std::filesystem::path sounds = std::filesystem::path(PIVREL_BINARY).parent_path();
  const auto press_sound = OneBurstOf(sounds / "mikestart.wav");
  const auto release_sound = OneBurstOf(sounds / "mikestop.wav");
  ASSERT_TRUE(press_sound && release_sound) << "no default sounds (one burst each) in " << sounds;

  AudioStack stack(kAudioTimeout);
  ASSERT_TRUE(stack.Start()) << stack.Error();
  PivrelRunOptions options;
  options.environment = stack.ClientEnv();
  options.environment.push_back("XDG_RUNTIME_DIR=" + (stack.Dir() / "run").string());

  auto run = Start(std::move(options));
  ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
  EXPECT_EQ(Shown(*run, "RadioButton1"), "unchecked");  // off by default
  ASSERT_TRUE(Did(*run, "click RadioButton1"));
  ASSERT_TRUE(Did(*run, "wait RadioButton1 checked"));
  Capture(*run, kKeyboardKey);
  if (HasFatalFailure()) return;
  Bind(*run);
  if (HasFatalFailure()) return;

  Recording recording;
  std::string error;
  ASSERT_TRUE(recording.Start(stack, "e2e", error)) << error;
  const auto hold = std::chrono::duration_cast<milliseconds>(std::chrono::duration<double>(press_sound->length)) +
                    kHoldAfterPressSound;
  Relay(kKeyboardKey.pad_button, kKeyboardKey.captured_code, hold);
  const auto wav = recording.Finish(release_sound->length + kAfterSound, error);
  ASSERT_TRUE(wav) << error;
  const auto bursts = FindBursts(*wav);
  ASSERT_EQ(bursts.size(), 2u) << DescribeBursts(bursts) << "; expected " << press_sound->length << " s, then "
                               << release_sound->length << " s";
  // The host's tolerance holds here too: a burst's length is counted in
  // recorded samples, which the server's clock paces, not in wall time.
  EXPECT_NEAR(bursts[0].length, press_sound->length, kLengthTolerance) << DescribeBursts(bursts);
  EXPECT_NEAR(bursts[1].length, release_sound->length, kLengthTolerance) << DescribeBursts(bursts);
  // The first came with the press, the second with the release.
  EXPECT_GT(bursts[1].start - bursts[0].start, std::chrono::duration<double>(kHoldAfterPressSound).count() / 2)
      << DescribeBursts(bursts);

  Quit(std::move(run));
  if (HasFatalFailure()) return;
  const auto stored = ReadIni(SettingsFile());
  const auto sound = stored.find("Sound");
  ASSERT_NE(sound, stored.end()) << "Sound missing from " << SettingsFile();
  EXPECT_EQ(sound->second, "true");
}

VirtualDeviceShape GamepadShape(std::string name) {
  return {std::move(name), {BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST}, {ABS_X, ABS_Y}, {}, {}};
}

// Milliseconds since `start`.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Started without a controller: the start is as it always was; a pad
// plugged in then (its motion-sensor node first, as a DualSense's comes) is
// named, the commands come on, and it captures and relays.
TEST_F(EndToEnd, AControllerPluggedInAfterStartIsUsedWithoutARestart) {
  pad_.reset();
  auto run = Start();
  run->AllowBox("Joystick not found.");
  ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
  ASSERT_TRUE(Did(*run, "wait line - Error: find a input device"));
  ASSERT_TRUE(Did(*run, "wait disabled Button1"));

  VirtualDevice sensors({"e2e gamepad Motion Sensors", {}, {ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ}, {},
                         {INPUT_PROP_ACCELEROMETER}});
  const auto asked = Clock::now();
  pad_ = std::make_unique<VirtualDevice>(GamepadShape("e2e gamepad"));
  ASSERT_TRUE(Did(*run, "wait line - Joystick found: e2e gamepad"));
  ASSERT_TRUE(Did(*run, "wait enabled Button1"));
  std::printf("hot-plug: pad asked for -> line and commands seen by the driver: %lld ms\n", MsSince(asked));
  for (const char* command : {"Button2", "Button3"}) EXPECT_TRUE(Did(*run, std::string("wait enabled ") + command));

  Capture(*run, kKeyboardKey);
  if (HasFatalFailure()) return;
  BindAndRelay(*run, kKeyboardKey.pad_button, kKeyboardKey.captured_code);
  if (HasFailure()) ADD_FAILURE() << "the task monitor: " << Shown(*run, "Memo1");
  Quit(std::move(run));
}

// Bound with the button held, the pad is unplugged: the key goes up at
// once. Plugged in again with the button still held: nothing is pressed
// until it is pressed again. Then the time from a new node to a relayed key.
TEST_F(EndToEnd, UnpluggedAndPluggedInAgainWhileBound) {
  auto run = Start();
  ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
  Capture(*run, kKeyboardKey);
  if (HasFatalFailure()) return;
  Bind(*run);
  if (HasFatalFailure()) return;
  const std::string node = FindEventNodeByName(kOutputDeviceName);
  ASSERT_FALSE(node.empty());
  const int button = kKeyboardKey.pad_button;
  const int key = kKeyboardKey.captured_code;
  {
    EventReader output(node);
    pad_->Press(button);
    const auto down = output.Next(seconds(10));
    ASSERT_TRUE(down);
    EXPECT_EQ(std::make_pair(int{down->code}, down->value), std::make_pair(key, 1));
    const auto unplugged = Clock::now();
    pad_.reset();
    const auto up = output.Next(seconds(10));
    ASSERT_TRUE(up);
    EXPECT_EQ(std::make_pair(int{up->code}, up->value), std::make_pair(key, 0));
    std::printf("unplugged while held -> key up: %lld ms\n", MsSince(unplugged));
    ASSERT_TRUE(Did(*run, "wait line - Joystick lost: e2e gamepad"));
  }
  {
    EventReader output(node);
    pad_ = std::make_unique<VirtualDevice>(GamepadShape("e2e gamepad"));
    pad_->Press(button);  // still held as it comes back
    ASSERT_TRUE(Did(*run, "wait line - Joystick found: e2e gamepad"));
    for (const auto& ev : output.Drain(milliseconds(1000))) {
      EXPECT_NE(ev.type, EV_KEY) << "pressed again without a new press: code " << ev.code << " value " << ev.value;
    }
    pad_->Release(button);
  }
  Relay(button, key);

  // Unplugged and plugged in again, pressed and released every 20 ms from
  // the start: how long until the relay works.
  pad_.reset();
  ASSERT_TRUE(Did(*run, "wait line - Joystick lost: e2e gamepad"));
  EventReader output(node);
  const auto asked = Clock::now();
  pad_ = std::make_unique<VirtualDevice>(GamepadShape("e2e gamepad"));
  std::optional<input_event> pressed;
  while (!pressed && Clock::now() - asked < seconds(10)) {
    pad_->Press(button);
    for (auto ev = output.Next(milliseconds(10)); ev && !pressed; ev = output.Next(milliseconds(0))) {
      if (ev->type == EV_KEY && ev->value == 1) pressed = ev;
    }
    pad_->Release(button);
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_TRUE(pressed) << "the relay did not work again";
  const long long ms = MsSince(asked);
  std::printf("hot-plug: pad asked for -> first relayed key: %lld ms\n", ms);
  RecordProperty("replug_to_relay_ms", std::to_string(ms));
  Quit(std::move(run));
}

// Two identical pads (told apart by their physical paths): the second one's
// button pressed in "Set Button" binds it; the first one's buttons then do
// nothing, and after a restart it is still the second one.
TEST_F(EndToEnd, TheControllerPressedInSetButtonIsUsedAndKeptAcrossARestart) {
  pad_.reset();
  VirtualDevice first(GamepadShape("e2e twin pad"), "usb-e2e-1/input0");
  VirtualDevice second(GamepadShape("e2e twin pad"), "usb-e2e-2/input0");
  {
    auto run = Start();
    ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
    ASSERT_TRUE(Did(*run, "click Button2"));
    ASSERT_TRUE(Did(*run, "wait prompt-shown"));
    second.Press(BTN_EAST);
    ASSERT_TRUE(Did(*run, "wait Label2 Joy 01"));
    ASSERT_TRUE(Did(*run, "wait prompt-hidden"));
    second.Release(BTN_EAST);
    EXPECT_TRUE(Did(*run, "wait line - Joystick selected: e2e twin pad"));
    ASSERT_TRUE(Did(*run, "click Button3"));
    ASSERT_TRUE(Did(*run, "wait prompt-shown"));
    keyboard_->Press(KEY_LEFTCTRL);
    ASSERT_TRUE(Did(*run, "wait Label1 Key 0x1d"));
    ASSERT_TRUE(Did(*run, "wait prompt-hidden"));
    keyboard_->Release(KEY_LEFTCTRL);
    Bind(*run);
    if (HasFatalFailure()) return;
    ExpectNothingFrom(first, BTN_EAST);
    RelayOn(second, BTN_EAST, KEY_LEFTCTRL);
    Quit(std::move(run));
  }
  if (HasFatalFailure()) return;
  const auto stored = ReadIni(SettingsFile());
  const auto controller = stored.find("Controller");
  ASSERT_NE(controller, stored.end()) << "Controller missing from " << SettingsFile();
  EXPECT_NE(controller->second.find("e2e twin pad"), std::string::npos) << controller->second;
  EXPECT_NE(controller->second.find("usb-e2e-2/input0"), std::string::npos) << controller->second;

  auto run = Start();
  ASSERT_TRUE(Did(*run, "wait main-shown", kStartTimeout));
  Bind(*run);
  if (HasFatalFailure()) return;
  ExpectNothingFrom(first, BTN_EAST);
  RelayOn(second, BTN_EAST, KEY_LEFTCTRL);
  Quit(std::move(run));
}

}  // namespace
}  // namespace pivrel::testing
