// The composition root of one run of the Windows program: the main window
// with its tray icon, the platform (which needs the main window's handle),
// the prompt and the splash, the session that drives them, and how the run
// starts, ends and shows what went wrong.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/Session.h"
#include "core/ports/ControllerWake.h"
#include "platform/windows/WindowsPlatform.h"
#include "win32/CapturePrompt.h"
#include "win32/MainWindow.h"
#include "win32/SplashWindow.h"
#include "win32/TrayIcon.h"

namespace pivrel::win32 {

// Resource ids of the program's icon and splash picture (pivrel.rc).
inline constexpr int kIconResource = 1;
inline constexpr int kSplashResource = 2;
inline constexpr const wchar_t* kErrorBoxCaption = L"Pivrel";

// The message as the application's error display shows it: "." appended
// when the last byte sorts after "."; an empty message stays empty.
std::string WithFinalPeriod(std::string_view message);
// The executable's file name without folder and extension, its first
// character unchanged and the later ones lower-cased.
std::wstring ApplicationTitle(std::wstring_view executable_path);

// The session's view of the windows.
class SessionWindows final : public core::SessionView {
 public:
  SessionWindows(MainWindow& main, CapturePrompt& prompt, std::wstring title)
      : main_(main), prompt_(prompt), title_(std::move(title)) {}

  void AppendLine(std::string_view line) override { main_.AppendLine(line); }
  void ShowErrorBox(std::string_view text) override;
  void ShowFailure(std::string_view message) override;
  void ShowControllerButtonLabel(std::string_view text) override { main_.ShowControllerButtonLabel(text); }
  void ShowKeyLabel(std::string_view text) override { main_.ShowKeyLabel(text); }
  void ShowBound(bool bound) override { main_.ShowBound(bound); }
  void EnableCommands(bool enabled) override { main_.EnableCommands(enabled); }
  void ShowSoundsEnabled(bool enabled) override { main_.ShowSoundsEnabled(enabled); }
  // No microphone gate on Windows yet: no menu item, no open-microphone icon.
  void ShowMicrophoneGate(bool) override {}
  void ShowMicrophoneOpen(bool) override {}
  void ShowPrompt(std::string_view text) override { prompt_.Show(text); }
  void HidePrompt() override { prompt_.Hide(); }

 private:
  MainWindow& main_;
  CapturePrompt& prompt_;
  std::wstring title_;
};

// The three session timers as window timers of the main window, ticking
// through its message queue (also inside message boxes' loops).
class WindowTimers final : public core::SessionTimers {
 public:
  explicit WindowTimers(HWND window) : window_(window) {}
  void SetRunning(core::SessionTimer timer, bool running) override;
  bool Running(core::SessionTimer timer) const { return running_[Index(timer)]; }
  // The timer of a WM_TIMER id, if it is one of these.
  static bool FromId(UINT_PTR id, core::SessionTimer& timer);

 private:
  static std::size_t Index(core::SessionTimer timer) { return static_cast<std::size_t>(timer); }
  HWND window_;
  std::array<bool, 3> running_{};
};

// Waking the relay by the controller's own events is not available on
// Windows yet: the relay reads the controller at its 33 ms tick only, and a
// press and release both between two ticks go unseen (the reads carry no
// buttons that went down and up). DirectInput's event notification
// (SetEventNotification) waited on in the message loop, with buffered data
// for the buttons that went down and up, is the way to add it.
class TickOnlyWake final : public core::ControllerWake {
 public:
  void Watch(core::Controller*) override {}
};

class UserClock final : public core::Clock {
 public:
  std::string TimeOfDayText() override;
};

// Makes the platform once the main window exists (the devices' cooperative
// levels need its handle). The shipped program makes the real one; a test
// build may swap a port.
using PlatformFactory =
    std::function<platform::windows::WindowsPlatform(HWND main_window, platform::windows::ProblemSink on_problem)>;

class ProgramRun {
 public:
  ProgramRun(HINSTANCE instance, const PlatformFactory& make_platform);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Starts the session (settings, devices, their lines), shows the splash,
  // then the main window, and runs the message loop until the run ends.
  // Returns the exit status: 0.
  int Exec();

 private:
  bool Start();
  void OnClose();
  void Terminate();
  template <class Handler>
  void Guard(Handler&& handler) noexcept;

  HINSTANCE instance_;
  std::wstring title_;
  MainWindow main_;
  HICON icon_;  // shared: the system keeps it
  TrayIcon tray_;
  platform::windows::WindowsPlatform platform_;
  CapturePrompt prompt_;
  SplashWindow splash_;
  SessionWindows windows_;
  WindowTimers timers_;
  UserClock clock_;
  TickOnlyWake wake_;
  core::Session session_;
  bool terminating_ = false;
};

}  // namespace pivrel::win32
