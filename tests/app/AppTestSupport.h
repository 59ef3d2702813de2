// What the window tests share: a run of the program on scripted devices,
// recording output and sound, settings in memory, and recorders for message
// boxes and the window input feed. Controls are found by their layout names.
#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ErrorDisplay.h"
#include "app/ProgramRun.h"
#include "platform/fake/RecordingPorts.h"
#include "platform/fake/ScriptedDevices.h"
#include "platform/linux/WindowInputFeed.h"

namespace pivrel::testing {

using Lines = std::vector<std::string>;

// The program's windows that are on the screen (menus aside).
int VisibleTopLevelWindows();

// The widget named `name`: `root` itself or one of its descendants. Throws
// std::logic_error when there is none or it is of another kind; call it from
// a test's body, never from inside an event handler.
template <class Widget = QWidget>
Widget& Named(QWidget& root, const char* name) {
  QWidget* found = root.objectName() == QLatin1String(name) ? &root : root.findChild<QWidget*>(QLatin1String(name));
  auto* widget = dynamic_cast<Widget*>(found);
  if (widget == nullptr) throw std::logic_error(std::string("no control of that kind named ") + name);
  return *widget;
}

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

class RecordingFeed final : public platform::gnu_linux::WindowInputFeed {
 public:
  void KeyFromWindow(std::uint32_t native_scan_code, bool down) override;
  void MouseButtonFromWindow(int index, bool down) override;
  void WindowFocusLost() override;
  Lines events;  // "key 38 down", "mouse 1 up", "focus lost"
};

// A fixture that makes one run of the program on fakes: a controller with
// 12 buttons, a keyboard and mouse, settings in memory (empty), output and
// sounds into `output`, the window feed `feed`, and `boxes` for every
// message box. The fakes belong to the run; the accessors are valid from
// Reset() until the run is destroyed.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override;

  // Ends the run there is and prepares fresh fakes for the next one.
  void Reset();

  platform::fake::ScriptedInputDevices& Devices() { return *devices_; }
  platform::fake::ControllerScript& Pad() { return *devices_->controller; }
  platform::fake::KeyboardAndMouseScript& KeyboardAndMouse() { return *devices_->keyboard_and_mouse; }
  platform::fake::MemorySettings& Settings() { return *settings_; }
  // The values the settings hold before the start.
  void StoreSettings(const std::map<std::string, std::string>& values);
  // The stored value of `name`, or "<none>".
  std::string StoredSetting(const std::string& name) const;

  // Makes the run on the fakes: the windows exist, all hidden; nothing has
  // started.
  app::ProgramRun& CreateRun();
  // CreateRun(), then its start, which must go on.
  app::ProgramRun& Start();
  // Start() with the splash closing after `splash_ms`, for tests that show
  // the main window but are not about the splash.
  app::ProgramRun& StartWithQuickSplash(int splash_ms = 10);

  app::ProgramRun& Program() { return *run_; }
  app::MainWindow& Main() { return run_->Main(); }
  // A control of the main window by its layout name ("Button1").
  template <class Widget = QWidget>
  Widget& Control(const char* name) {
    return Named<Widget>(run_->Main(), name);
  }
  Lines MemoLines();
  // Chooses "Exit" in the tray icon's menu.
  void ExitFromTray();

  // ProgramRun::Run(), ended by force (and failing the test) if the run has
  // not ended after `limit_ms`.
  void RunWithWatchdog(int limit_ms = 20000);
  // Lets the event loop run until `done` or `timeout_ms` passed.
  static bool WaitFor(const std::function<bool()>& done, int timeout_ms = 2000);

  std::shared_ptr<platform::fake::OutputLog> output;
  std::shared_ptr<RecordingFeed> feed;
  RecordingBoxes boxes;
  // Lines the platform reports about its output.
  Lines startup_lines;
  // Where the platform reports its problems while running.
  std::shared_ptr<app::PendingLines> problems;
  // Wraps the scripted input devices on their way into the run (to look at
  // the program when they start); identity when empty.
  std::function<std::unique_ptr<core::InputDevices>(std::unique_ptr<core::InputDevices>)> wrap_input;
  // The platform's news of controllers; none when null.
  std::unique_ptr<app::ControllerWatch> controller_watch;
  std::unique_ptr<app::ProgramRun> run_;

 private:
  std::unique_ptr<platform::fake::ScriptedInputDevices> owned_devices_;
  std::unique_ptr<platform::fake::MemorySettings> owned_settings_;
  platform::fake::ScriptedInputDevices* devices_ = nullptr;
  platform::fake::MemorySettings* settings_ = nullptr;
};

}  // namespace pivrel::testing
