#include "win32/TrayIcon.h"

#include <shellapi.h>

#include "win32/MainWindow.h"

namespace pivrel::win32 {

namespace {

constexpr UINT kIconId = 1;
enum MenuItem : UINT { kVisitUs = 1, kReportBug, kExit };

NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

void OpenWithShell(const wchar_t* address) {
  // A failure is neither reported nor retried.
  ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOW);
}

}  // namespace

TrayIcon::TrayIcon(MainWindow& window, HICON icon, std::function<void()> exit)
    : window_(window), exit_(std::move(exit)) {
  menu_ = CreatePopupMenu();
  AppendMenuW(menu_, MF_STRING, kVisitUs, L"Visit us");
  AppendMenuW(menu_, MF_STRING, kReportBug, L"Report a bug");
  AppendMenuW(menu_, MF_STRING, kExit, L"Exit");
  NOTIFYICONDATAW data = IconData(window_.Handle());
  data.uFlags = NIF_ICON | NIF_MESSAGE;  // no tooltip
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = icon;
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

TrayIcon::~TrayIcon() {
  Remove();
  if (menu_ != nullptr) DestroyMenu(menu_);
}

void TrayIcon::Remove() {
  if (!added_) return;
  NOTIFYICONDATAW data = IconData(window_.Handle());
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

void TrayIcon::OnMessage(LPARAM event) {
  switch (LOWORD(event)) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: window_.RestoreFromTray(); break;
    case WM_RBUTTONUP: OpenMenu(); break;
    default: break;
  }
}

void TrayIcon::OpenMenu() {
  POINT pointer;
  GetCursorPos(&pointer);
  // The program's active window (the splash, the prompt, the main window)
  // comes to the front first: the menu then takes the keyboard, and closes
  // when clicked elsewhere.
  HWND active = GetActiveWindow();
  SetForegroundWindow(active != nullptr ? active : window_.Handle());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN,
                                                        pointer.x, pointer.y, 0, window_.Handle(), nullptr));
  PostMessageW(window_.Handle(), WM_NULL, 0, 0);
  switch (chosen) {
    case kVisitUs: OpenWithShell(kWebAddress); break;
    case kReportBug: OpenWithShell(kMailAddress); break;
    case kExit:
      if (exit_) exit_();
      break;
    default: break;
  }
}

}  // namespace pivrel::win32
