// The notification-area icon and its menu ("Visit us", "Report a bug",
// "Exit"). A double click of any button restores the main window; letting
// the right button go opens the menu at the pointer.
#pragma once

#include <windows.h>

#include <functional>

namespace pivrel::win32 {

class MainWindow;

// The maker's addresses, opened from the menu by the shell.
inline constexpr const wchar_t* kWebAddress = L"pivrel.example.org";  // a host name alone
inline constexpr const wchar_t* kMailAddress = L"mailto:bugs@pivrel.example.org";

class TrayIcon {
 public:
  // `window` receives the icon's messages and must outlive it; `exit` runs
  // when "Exit" is chosen.
  TrayIcon(MainWindow& window, HICON icon, std::function<void()> exit);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // False when the notification area refused the icon.
  bool Added() const { return added_; }
  // The icon's callback message (see MainWindowActions::tray).
  void OnMessage(LPARAM event);
  // Takes the icon away (the run ends).
  void Remove();

 private:
  void OpenMenu();

  MainWindow& window_;
  std::function<void()> exit_;
  HMENU menu_ = nullptr;
  bool added_ = false;
};

}  // namespace pivrel::win32
