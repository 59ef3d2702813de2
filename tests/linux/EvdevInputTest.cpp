// The evdev input where no kernel device is needed: directories of
// non-device files, and the system keyboard and mouse fed by the program's
// own windows alone.
#include "platform/linux/EvdevInputDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/EvdevController.h"
#include "platform/linux/EvdevKeyboardAndMouse.h"
#include "platform/linux/EvdevNode.h"
#include "linux/PrintFailure.h"

namespace pivrel::platform::gnu_linux {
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

core::StartedDevices StartIn(std::string input_dir, std::shared_ptr<const WindowInputState> window = nullptr) {
  EvdevInputOptions options;
  options.input_dir = std::move(input_dir);
  options.window_input = std::move(window);
  return EvdevInputDevices(std::move(options)).Start();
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

TEST_F(FakeInputDir, StartFindsNoControllerAmongWhatIsNoEventDevice) {
  const core::StartedDevices started = StartIn(dir_.Path());
  EXPECT_TRUE(started.controllers.empty());
  EXPECT_NE(started.keyboard_and_mouse, nullptr);
  const core::DeviceSetup& setup = started.setup;
  EXPECT_TRUE(setup.input_system_ready);
  EXPECT_TRUE(setup.controllers_listed);
  EXPECT_TRUE(setup.keyboard_opened);
  EXPECT_TRUE(setup.mouse_opened);
}

TEST_F(FakeInputDir, ListingKeepsEventNodesByNumber) {
  const EventNodeListing listing = ListEventNodes(dir_.Path() + "/");
  EXPECT_FALSE(listing.failure.has_value());
  EXPECT_EQ(listing.paths,
            (std::vector<std::string>{dir_ / "event0", dir_ / "event1", dir_ / "event3", dir_ / "event10"}));
}

TEST_F(FakeInputDir, OpeningSomethingThatIsNoControllerFailsWithItsCause) {
  const bool permissions_apply = ::access((dir_ / "event3").c_str(), R_OK) != 0;  // not for root
  struct Case {
    std::string path;
    const char* call;
    int error_number;
    const char* detail = "";
  };
  const Case cases[] = {
      {dir_ / "event7", "open", ENOENT},
      {dir_ / "event0", "libevdev_new_from_fd", ENOTTY},
      {dir_ / "event10", "libevdev_new_from_fd", ENOTTY},
      {dir_ / "event3", permissions_apply ? "open" : "libevdev_new_from_fd", permissions_apply ? EACCES : ENOTTY},
      {dir_ / "by-id", "libevdev_new_from_fd", ENOTTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SystemFailure failure;
    EXPECT_EQ(EvdevController::Open(c.path, &failure), nullptr);
    EXPECT_EQ(failure, (SystemFailure{c.path, c.call, c.error_number, c.detail}));
    EXPECT_EQ(EvdevController::Open(c.path), nullptr);  // the failure is optional
  }
}

// Whether `fd` becomes readable within `timeout_ms`.
bool ReadableWithin(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1;
}

TEST_F(FakeInputDir, TheWatchWakesForEventNodesAndIsQuietOtherwise) {
  EvdevInputOptions options;
  options.input_dir = dir_.Path();
  options.udev_control = dir_ / "no-udev";
  EvdevInputDevices devices(std::move(options));
  devices.Start();
  InputNodeWatch* watch = devices.Watch();
  ASSERT_NE(watch, nullptr) << devices.WatchFailure().value_or(SystemFailure{});
  EXPECT_EQ(watch->Via(), InputNodeWatch::Source::Inotify);
  EXPECT_FALSE(ReadableWithin(watch->Fd(), 0));

  // Something else than an event node: readable, but no news.
  dir_.WriteFile("js0", "");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  EXPECT_FALSE(watch->Drain());
  EXPECT_FALSE(ReadableWithin(watch->Fd(), 0));

  // A new event node that is no device: news, nothing opened, nothing retried.
  dir_.WriteFile("event9", "");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  EXPECT_TRUE(watch->Drain());
  EXPECT_TRUE(devices.TakeArrivedControllers().empty());
  EXPECT_FALSE(ReadableWithin(watch->Fd(), 300));

  // Removed: news again.
  std::filesystem::remove(dir_ / "event9");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  EXPECT_TRUE(watch->Drain());
}

TEST_F(FakeInputDir, ANodeThatCannotBeOpenedYetIsRetriedForAMomentOnly) {
  EvdevInputOptions options;
  options.input_dir = dir_.Path();
  options.retry_delay = std::chrono::milliseconds(40);
  options.retry_window = std::chrono::milliseconds(400);
  EvdevInputDevices devices(std::move(options));
  devices.Start();
  InputNodeWatch* watch = devices.Watch();
  ASSERT_NE(watch, nullptr);

  // A node whose device is not there yet (opening it answers ENOENT, as a
  // node whose permissions are still being set answers EACCES).
  const auto appeared = std::chrono::steady_clock::now();
  std::filesystem::create_symlink(dir_ / "not-yet", dir_ / "event12");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  ASSERT_TRUE(watch->Drain());
  int retries = 0;
  for (;;) {
    EXPECT_TRUE(devices.TakeArrivedControllers().empty());
    if (!ReadableWithin(watch->Fd(), 1000)) break;
    EXPECT_TRUE(watch->Drain());  // the retry's wake is news
    ++retries;
    ASSERT_LT(retries, 100) << "retried without end";
  }
  const auto quiet_after = std::chrono::steady_clock::now() - appeared;
  EXPECT_GE(retries, 3);
  // Quiet once the moment has passed: one second of waiting above, the
  // window and a retry's delay before it.
  EXPECT_LT(quiet_after, std::chrono::milliseconds(400 + 40 + 1000 + 500));

  // The same name appearing again is new again.
  std::filesystem::remove(dir_ / "event12");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  watch->Drain();
  EXPECT_TRUE(devices.TakeArrivedControllers().empty());
  EXPECT_FALSE(ReadableWithin(watch->Fd(), 300));  // gone: nothing to retry
  std::filesystem::create_symlink(dir_ / "not-yet", dir_ / "event12");
  ASSERT_TRUE(ReadableWithin(watch->Fd(), 1000));
  watch->Drain();
  EXPECT_TRUE(devices.TakeArrivedControllers().empty());
  EXPECT_TRUE(ReadableWithin(watch->Fd(), 1000));
}

TEST(EvdevInputDevices, AWatchThatCannotBeSetUpSaysWhy) {
  TempDir dir;
  EvdevInputOptions options;
  options.input_dir = dir / "missing";
  EvdevInputDevices devices(std::move(options));
  devices.Start();
  EXPECT_EQ(devices.Watch(), nullptr);
  EXPECT_EQ(devices.WatchFailure(), (SystemFailure{dir / "missing", "inotify_add_watch", ENOENT, ""}));
}

TEST(EvdevInputDevices, TellWhetherTheInputDirectoryCanBeListed) {
  TempDir dir;
  dir.WriteFile("plain", "");
  struct Case {
    std::string input_dir;
    bool ready;
  };
  const Case cases[] = {
      {dir / "missing", false},
      {dir / "plain", false},
      {dir.Path(), true},  // empty: no controller, but the search worked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input_dir);
    const core::StartedDevices started = StartIn(c.input_dir);
    EXPECT_EQ(started.setup.input_system_ready, c.ready);
    EXPECT_EQ(started.setup.controllers_listed, c.ready);
    EXPECT_TRUE(started.controllers.empty());
    // The windows' keys can still be read.
    EXPECT_NE(started.keyboard_and_mouse, nullptr);
  }
  EXPECT_EQ(ListEventNodes(dir / "missing").failure, (SystemFailure{dir / "missing", "opendir", ENOENT, ""}));
  EXPECT_EQ(ListEventNodes(dir / "plain").failure, (SystemFailure{dir / "plain", "opendir", ENOTDIR, ""}));
}

// The system keyboard and mouse where no node is readable: the windows'
// keys and buttons are all there is.
TEST(WindowFedKeyboardAndMouse, FollowTheWindowsKeysAndButtons) {
  TempDir dir;
  auto window = std::make_shared<WindowInputState>();
  core::StartedDevices started = StartIn(dir.Path(), window);
  ASSERT_NE(started.keyboard_and_mouse, nullptr);
  core::KeyboardAndMouse& devices = *started.keyboard_and_mouse;

  constexpr std::uint32_t kX11Offset = 8;  // window key codes are Linux codes + 8
  struct Step {
    const char* what;
    std::function<void(WindowInputFeed&)> act;
    std::vector<int> keys_held;     // keyboard codes
    std::vector<int> buttons_held;  // mouse button indices
  };
  const Step steps[] = {
      {"left control down", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_LEFTCTRL + kX11Offset, true); }, {0x1D}, {}},
      {"F down too", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_F + kX11Offset, true); }, {0x1D, 0x21}, {}},
      {"an extended key", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_RIGHTCTRL + kX11Offset, true); },
       {0x1D, 0x21, 0x9D}, {}},
      {"a key without a keyboard code", [](WindowInputFeed& w) { w.KeyFromWindow(0, true); }, {0x1D, 0x21, 0x9D}, {}},
      {"left control up", [](WindowInputFeed& w) { w.KeyFromWindow(KEY_LEFTCTRL + kX11Offset, false); }, {0x21, 0x9D},
       {}},
      {"first extra button", [](WindowInputFeed& w) { w.MouseButtonFromWindow(3, true); }, {0x21, 0x9D}, {3}},
      {"buttons out of range", [](WindowInputFeed& w) {
         w.MouseButtonFromWindow(5, true);
         w.MouseButtonFromWindow(-1, true);
       }, {0x21, 0x9D}, {3}},
      {"left button", [](WindowInputFeed& w) { w.MouseButtonFromWindow(0, true); }, {0x21, 0x9D}, {0, 3}},
      {"focus lost", [](WindowInputFeed& w) { w.WindowFocusLost(); }, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*window);
    core::HeldInput expected;
    for (int k : step.keys_held) expected.keys.set(static_cast<std::size_t>(k));
    for (int b : step.buttons_held) expected.mouse_buttons.set(static_cast<std::size_t>(b));
    const core::HeldInput held = devices.Read();
    EXPECT_EQ(held.keys, expected.keys);
    EXPECT_EQ(held.mouse_buttons, expected.mouse_buttons);
  }
}

TEST(WindowFedKeyboardAndMouse, WithoutAWindowFeedReadNothingHeld) {
  TempDir dir;
  EvdevKeyboardAndMouse devices(dir.Path(), nullptr, {});
  const core::HeldInput held = devices.Read();
  EXPECT_TRUE(held.keys.none());
  EXPECT_TRUE(held.mouse_buttons.none());
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
