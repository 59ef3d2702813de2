// The main window: the task monitor, the bound controller button and key with
// their "Set" buttons, the radio-sounds switch and the "Bind"/"Unbind"
// toggle, at the layout's fixed positions, slightly translucent. A view: it
// shows what it is told and hands the user's actions on; it owns no program
// state. It also carries the three session timers and receives the tray
// icon's messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "win32/Controls.h"

namespace pivrel::win32 {

inline constexpr const wchar_t* kCaption = L"Pivrel 1.3.1";
inline constexpr const wchar_t* kCreditLine = L"(c) Pivrel developers";
inline constexpr int kClientWidth = 151;
inline constexpr int kClientHeight = 213;
inline constexpr int kLeft = 558;
inline constexpr int kTop = 320;
inline constexpr BYTE kAlpha = 230;

// What the user does in the window. Each may be empty.
struct MainWindowActions {
  std::function<void()> toggle_bound;       // "Bind" / "Unbind"
  std::function<void()> capture_button;     // "Set Button"
  std::function<void()> capture_key;        // "Set Key"
  std::function<void(bool)> choose_sounds;  // "Enable" (true) or "Disable" became checked
  std::function<void()> close;              // close box, system menu, "Exit": once
  std::function<void(UINT_PTR)> timer;      // a timer set with SetTimer on this window ticked
  std::function<void(LPARAM)> tray;         // the tray icon's callback message
  std::function<void()> session_may_end;    // WM_QUERYENDSESSION
  std::function<void()> session_ends;       // WM_ENDSESSION that ends it
  std::function<void()> devices_changed;    // WM_DEVICECHANGE: a device came or went
};

inline constexpr UINT kTrayMessage = WM_APP + 1;

class MainWindow {
 public:
  // Creates the window hidden, with every control.
  explicit MainWindow(HINSTANCE instance);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_; }
  void SetActions(MainWindowActions actions) { actions_ = std::move(actions); }

  void AppendLine(std::string_view line);
  void ShowControllerButtonLabel(std::string_view text);
  void ShowKeyLabel(std::string_view text);
  void ShowBound(bool bound);
  void EnableCommands(bool enabled);
  // Checks one radio button without running the choice.
  void ShowSoundsEnabled(bool enabled);

  // Puts the window on the screen at its designed position.
  void Show();
  // Minimised into the tray: hidden with its taskbar button.
  void HideIntoTray();
  // From the tray: shown, un-minimised, in front. Nothing before the first
  // showing or after the close.
  void RestoreFromTray();
  bool ShownOnce() const { return shown_once_; }
  bool Closed() const { return closed_; }
  // Asks the window to close, as its close box does.
  void RequestClose();

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateLayout();
  void OnCommand(int id, int code);
  void Run(const std::function<void()>& action);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  MainWindowActions actions_;
  Font tahoma11_{L"Tahoma", 11};
  Font tahoma9_{L"Tahoma", 9};
  Font tahoma9_bold_{L"Tahoma", 9, true};
  Font heading_{L"Hemi Head 426", 11};
  Font arial9_{L"Arial", 9};
  HBRUSH background_ = nullptr;
  HWND task_monitor_ = nullptr;
  HWND set_button_ = nullptr;
  HWND button_label_ = nullptr;
  HWND set_key_ = nullptr;
  HWND key_label_ = nullptr;
  HWND sounds_on_ = nullptr;
  HWND sounds_off_ = nullptr;
  HWND bind_ = nullptr;
  HWND bound_mark_ = nullptr;
  HWND tooltips_ = nullptr;
  HDEVNOTIFY device_notification_ = nullptr;
  bool shown_once_ = false;
  bool closed_ = false;
};

}  // namespace pivrel::win32
