// What the window tests share: a run of the program on scripted devices and
// recording output, each test with its own settings folder, and recorders
// for message boxes and the window input feed.
#pragma once

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ErrorDisplay.h"
#include "app/Program.h"
#include "platform/WindowInputFeed.h"
#include "platform/fake/RecordingOutput.h"
#include "platform/fake/ScriptedInput.h"

namespace pivrel::testing {

using Lines = std::vector<std::string>;

// The program's windows that are on the screen.
int VisibleTopLevelWindows();

// Records message boxes instead of showing them.
class RecordingBoxes final : public app::BoxPresenter {
 public:
  struct Box {
    std::string caption;
    std::string text;
    int visible_windows;  // program windows on the screen while it was up
  };
  void ShowCritical(const QString& caption, const QString& text) override;

  std::vector<Box> shown;
  std::function<void()> on_show;  // runs while the box "is up"
};

class RecordingFeed final : public platform::WindowInputFeed {
 public:
  void KeyFromWindow(std::uint32_t native_scan_code, bool down) override;
  void MouseButtonFromWindow(int index, bool down) override;
  void WindowFocusLost() override;
  Lines events;  // "key 38 down", "mouse 1 up", "focus lost"
};

// A fixture with a fresh settings folder per test, a scripted device layer
// and recording output; Start() runs the start-up up to the message loop.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A controller named "pad" with 12 buttons.
  std::shared_ptr<platform::fake::DeviceScript> AddPad();
  // Writes values into the settings file before the start.
  void StoreSettings(const std::map<std::string, std::string>& values);
  // The settings file's value of `name`, or "<none>".
  std::string StoredSetting(const std::string& name) const;
  QString SettingsFolder() const { return config_; }

  // Creates the program and its windows (may throw what construction throws).
  app::Program& Start();
  // Start() with the splash closing after `splash_ms`, for tests that show
  // the main window but are not about the splash.
  app::Program& StartWithQuickSplash(int splash_ms = 10);
  app::TForm1& Form1() { return *program_->Form1(); }
  Lines MemoLines() const;
  // Program::Run(), ended by force (and failing the test) if the run has not
  // ended after `limit_ms`.
  void RunWithWatchdog(int limit_ms = 20000);
  // Lets the event loop run until `done` or `timeout_ms` passed.
  static bool WaitFor(const std::function<bool()>& done, int timeout_ms = 2000);

  platform::fake::ScriptedInputSystem devices;
  std::shared_ptr<platform::fake::OutputLog> output = std::make_shared<platform::fake::OutputLog>();
  std::shared_ptr<RecordingFeed> feed = std::make_shared<RecordingFeed>();
  RecordingBoxes boxes;
  // Wraps the device layer's factory (to look at the state when the devices
  // start); identity by default.
  std::function<platform::InputRootFactory(platform::InputRootFactory)> wrap_factory;
  Lines startup_lines = {"- Output: recorder"};
  std::unique_ptr<app::Program> program_;

 private:
  QTemporaryDir dir_;
  QString config_;
};

}  // namespace pivrel::testing
