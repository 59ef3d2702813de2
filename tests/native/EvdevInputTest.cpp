// The evdev layer where no kernel device is needed: roots over temporary
// directories of non-device files, and the system keyboard and mouse fed by
// the program's own windows alone.
#include "platform/native/EvdevInput.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pivrel::platform::native {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pivrel-evdev.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::strerror(errno));
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void WriteFile(const std::string& name, const std::string& bytes) const { std::ofstream(*this / name) << bytes; }

 private:
  std::string path_;
};

EvdevOptions OptionsFor(std::string input_dir, std::shared_ptr<WindowInputState> window = nullptr) {
  EvdevOptions options;
  options.input_dir = std::move(input_dir);
  options.window_input = std::move(window);
  return options;
}

std::unique_ptr<InputRoot> MakeRoot(EvdevOptions options) {
  std::unique_ptr<InputRoot> root;
  const DiResult created = MakeEvdevInputRootFactory(std::move(options))(root);
  EXPECT_EQ(created.code, DI_OK) << DescribeResult(created);
  return root;
}

// A directory that looks like /dev/input but holds no event device at all.
class FakeInputDir : public ::testing::Test {
 protected:
  FakeInputDir() {
    dir_.WriteFile("event0", std::string(24, 'x'));  // the size of an input event
    dir_.WriteFile("event1", "");
    dir_.WriteFile("mouse0", "");
    dir_.WriteFile("event3", "");
    ::chmod((dir_ / "event3").c_str(), 0);
    ::mkfifo((dir_ / "event10").c_str(), 0600);
    std::filesystem::create_directory(dir_ / "by-id");
  }
  TempDir dir_;
};

TEST_F(FakeInputDir, EnumerationSkipsWhatIsNoEventDevice) {
  auto root = MakeRoot(OptionsFor(dir_.Path()));
  ASSERT_TRUE(root);
  std::vector<std::string> seen;
  const DiResult r = root->EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [&](const DeviceInstance& d) {
        seen.push_back(d.guidInstance.value);
        return EnumAction::Continue;
      },
      DIEDFL_ATTACHEDONLY);
  EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
  EXPECT_TRUE(seen.empty());

  // Only controllers can be enumerated.
  EXPECT_EQ(root->EnumDevices(0, [](const DeviceInstance&) { return EnumAction::Continue; }, 0).code,
            DIERR_INVALIDPARAM);
}

TEST_F(FakeInputDir, CreatingSomethingThatIsNoControllerFailsWithItsCause) {
  auto root = MakeRoot(OptionsFor(dir_.Path()));
  ASSERT_TRUE(root);
  const bool permissions_apply = ::access((dir_ / "event3").c_str(), R_OK) != 0;  // not for root
  struct Case {
    std::string guid;
    HResult code;
    const char* call;  // nullptr: not from the operating system
    int error_number;
  };
  const Case cases[] = {
      {"not-a-node", DIERR_DEVICENOTREG, nullptr, 0},
      {"/etc/passwd", DIERR_DEVICENOTREG, nullptr, 0},
      {dir_ / "mouse0", DIERR_DEVICENOTREG, nullptr, 0},
      {dir_ / "by-id/../event0", DIERR_DEVICENOTREG, nullptr, 0},
      {dir_.Path() + "//event0", DIERR_DEVICENOTREG, nullptr, 0},
      {dir_ / "event7", DIERR_DEVICENOTREG, "open", ENOENT},
      {dir_ / "event0", DIERR_DEVICENOTREG, "libevdev_new_from_fd", ENOTTY},
      {dir_ / "event10", DIERR_DEVICENOTREG, "libevdev_new_from_fd", ENOTTY},
      {dir_ / "event3", permissions_apply ? DIERR_ACCESSDENIED : DIERR_DEVICENOTREG,
       permissions_apply ? "open" : "libevdev_new_from_fd", permissions_apply ? EACCES : ENOTTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid);
    std::unique_ptr<InputDevice> device;
    const DiResult r = root->CreateDevice(DeviceGuid{c.guid}, device);
    EXPECT_EQ(r.code, c.code) << DescribeResult(r);
    if (c.call == nullptr) {
      EXPECT_EQ(r.call, nullptr);
    } else {
      ASSERT_NE(r.call, nullptr);
      EXPECT_STREQ(r.call, c.call);
    }
    EXPECT_EQ(r.error_number, c.error_number);
    EXPECT_FALSE(device);
  }
}

TEST(EvdevRoot, FailsOnlyWhenTheDirectoryCannotBeListed) {
  TempDir dir;
  dir.WriteFile("plain", "");
  struct Case {
    std::string input_dir;
    HResult code;
    int error_number;
  };
  const Case cases[] = {
      {dir / "missing", DIERR_GENERIC, ENOENT},
      {dir / "plain", DIERR_GENERIC, ENOTDIR},
      {dir.Path(), DI_OK, 0},  // empty: no controller, still a root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_dir);
    std::unique_ptr<InputRoot> root;
    const DiResult r = MakeEvdevInputRootFactory(OptionsFor(c.input_dir))(root);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.error_number, c.error_number);
    if (c.code == DI_OK) {
      EXPECT_TRUE(root);
    } else {
      EXPECT_STREQ(r.call, "opendir");
      EXPECT_FALSE(root);
    }
  }
}

// The system keyboard and mouse where no node is readable: the windows'
// keys and buttons are all there is.
class WindowFedDevices : public ::testing::Test {
 protected:
  WindowFedDevices() {
    root_ = MakeRoot(OptionsFor(dir_.Path(), window_));
    EXPECT_EQ(root_->CreateDevice(GUID_SysKeyboard, keyboard_).code, DI_OK);
    EXPECT_EQ(root_->CreateDevice(GUID_SysMouse, mouse_).code, DI_OK);
  }

  std::array<std::uint8_t, kKeyboardStateSize> Keys() {
    std::array<std::uint8_t, kKeyboardStateSize> keys{};
    const DiResult r = GetKeyboardState(*keyboard_, keys);
    EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
    return keys;
  }
  std::array<std::uint8_t, 8> MouseButtons() {
    DIMOUSESTATE2 state{};
    const DiResult r = GetMouseState(*mouse_, state);
    EXPECT_EQ(r.code, DI_OK) << DescribeResult(r);
    std::array<std::uint8_t, 8> buttons{};
    std::memcpy(buttons.data(), state.rgbButtons, buttons.size());
    return buttons;
  }

  TempDir dir_;
  std::shared_ptr<WindowInputState> window_ = std::make_shared<WindowInputState>();
  std::unique_ptr<InputRoot> root_;
  std::unique_ptr<InputDevice> keyboard_;
  std::unique_ptr<InputDevice> mouse_;
};

TEST_F(WindowFedDevices, FollowTheWindowsKeysAndButtons) {
  ASSERT_EQ(keyboard_->SetDataFormat(DataFormat::Keyboard).code, DI_OK);
  ASSERT_EQ(mouse_->SetDataFormat(DataFormat::Mouse2).code, DI_OK);
  ASSERT_EQ(keyboard_->Acquire().code, DI_OK);
  ASSERT_EQ(mouse_->Acquire().code, DI_OK);
  EXPECT_EQ(keyboard_->Poll().code, DI_OK);

  constexpr std::uint32_t kX11Offset = 8;  // window key codes are Linux codes + 8
  struct Step {
    const char* what;
    std::function<void(WindowInputFeed&)> act;
    std::vector<int> keys_held;     // keyboard codes
    std::vector<int> buttons_held;  // mouse button bytes
  };
  const Step steps[] = {
      {"left control down", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_LEFTCTRL + kX11Offset, true); }, {0x1D}, {}},
      {"F down too", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_F + kX11Offset, true); }, {0x1D, 0x21}, {}},
      {"a key without a keyboard code", [](WindowInputFeed& w) { w.KeyFromWindow(0, true); }, {0x1D, 0x21}, {}},
      {"left control up", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_LEFTCTRL + kX11Offset, false); }, {0x21}, {}},
      {"first extra button", [](WindowInputFeed& w) { w.MouseButtonFromWindow(3, true); }, {0x21}, {3}},
      {"buttons out of range", [](WindowInputFeed& w) {
         w.MouseButtonFromWindow(5, true);
         w.MouseButtonFromWindow(-1, true);
       }, {0x21}, {3}},
      {"left button", [](WindowInputFeed& w) { w.MouseButtonFromWindow(0, true); }, {0x21}, {0, 3}},
      {"focus lost", [](WindowInputFeed& w) { w.WindowFocusLost(); }, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*window_);
    std::array<std::uint8_t, kKeyboardStateSize> expected_keys{};
    for (int k : step.keys_held) expected_keys[static_cast<std::size_t>(k)] = kPressedBit;
    std::array<std::uint8_t, 8> expected_buttons{};
    for (int b : step.buttons_held) expected_buttons[static_cast<std::size_t>(b)] = kPressedBit;
    EXPECT_EQ(Keys(), expected_keys);
    EXPECT_EQ(MouseButtons(), expected_buttons);
  }
}

TEST_F(WindowFedDevices, KeepTheDeviceContract) {
  EXPECT_EQ(keyboard_->Name(), "system keyboard");
  EXPECT_EQ(mouse_->Name(), "system mouse");
  EXPECT_EQ(keyboard_->SetDataFormat(DataFormat::Mouse2).code, DIERR_INVALIDPARAM);
  EXPECT_EQ(mouse_->SetDataFormat(DataFormat::Joystick2).code, DIERR_INVALIDPARAM);
  EXPECT_EQ(keyboard_->Acquire().code, DIERR_NOTINITIALIZED);

  std::array<std::uint8_t, kKeyboardStateSize> keys;
  keys.fill(0x55);
  EXPECT_EQ(GetKeyboardState(*keyboard_, keys).code, DIERR_NOTACQUIRED);
  EXPECT_EQ(keyboard_->Poll().code, DIERR_NOTACQUIRED);

  ASSERT_EQ(keyboard_->SetDataFormat(DataFormat::Keyboard).code, DI_OK);
  EXPECT_EQ(keyboard_->Acquire().code, DI_OK);
  EXPECT_EQ(keyboard_->Acquire().code, DI_NOEFFECT);
  window_->KeyFromWindow(KEY_A + 8, true);
  // A buffer of the wrong size is refused and left as it was.
  std::array<std::byte, 20> small;
  small.fill(std::byte{0x55});
  EXPECT_EQ(keyboard_->GetDeviceState(small).code, DIERR_INVALIDPARAM);
  EXPECT_EQ(small[0], std::byte{0x55});
  EXPECT_EQ(GetKeyboardState(*keyboard_, keys).code, DI_OK);
  EXPECT_EQ(keys[0x1E], kPressedBit);

  EXPECT_EQ(keyboard_->Unacquire().code, DI_OK);
  EXPECT_EQ(keyboard_->Unacquire().code, DI_NOEFFECT);
  keys.fill(0x55);
  EXPECT_EQ(GetKeyboardState(*keyboard_, keys).code, DIERR_NOTACQUIRED);
  EXPECT_EQ(keys[0x1E], 0x55);

  DIDEVCAPS caps{};
  EXPECT_EQ(mouse_->GetCapabilities(caps).code, DIERR_INVALIDPARAM);
  caps.dwSize = sizeof caps;
  ASSERT_EQ(mouse_->GetCapabilities(caps).code, DI_OK);
  EXPECT_EQ(caps.dwButtons, 5u);
}

TEST_F(WindowFedDevices, ShareNeverGrabAndReadInTheBackground) {
  struct Case {
    std::uint32_t flags;
    HResult code;
  };
  constexpr std::uint32_t kNoWinKey = 0x10;
  const Case cases[] = {
      {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
      {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND | kNoWinKey, DI_OK},
      {DISCL_EXCLUSIVE | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
      {DISCL_EXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
      {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
      {DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
      {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
      {DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
      {0, DIERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(keyboard_->SetCooperativeLevel(0, c.flags).code, c.code);
    EXPECT_EQ(mouse_->SetCooperativeLevel(0, c.flags).code, c.code);
  }
}

TEST(EvdevSystemDevices, WithoutAWindowFeedReadNothingHeld) {
  TempDir dir;
  auto root = MakeRoot(OptionsFor(dir.Path()));
  std::unique_ptr<InputDevice> keyboard;
  ASSERT_EQ(root->CreateDevice(GUID_SysKeyboard, keyboard).code, DI_OK);
  ASSERT_EQ(keyboard->SetDataFormat(DataFormat::Keyboard).code, DI_OK);
  ASSERT_EQ(keyboard->Acquire().code, DI_OK);
  std::array<std::uint8_t, kKeyboardStateSize> keys;
  keys.fill(0x55);
  ASSERT_EQ(GetKeyboardState(*keyboard, keys).code, DI_OK);
  EXPECT_EQ(keys, (std::array<std::uint8_t, kKeyboardStateSize>{}));
}

}  // namespace
}  // namespace pivrel::platform::native
