// The splash: a borderless black window holding the splash picture, centred
// on the desktop, shown with a message loop of its own until it closes itself
// 4000 ms after it was shown.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>

#include "platform/windows/Owners.h"
#include "win32/CentredOnFirstShow.h"

namespace pivrel::win32 {

inline constexpr UINT kSplashMilliseconds = 4000;
// Never shown (no title bar); it names the window for accessibility tools.
inline constexpr const wchar_t* kSplashTitle = L"Pivrel splash";

class SplashWindow {
 public:
  // The picture is the JPEG resource `picture_id`; the window takes its size.
  SplashWindow(HINSTANCE instance, int picture_id);
  ~SplashWindow();
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  // Shows the splash and runs the message loop until it has closed itself,
  // or until `ended` says the run is over (checked after every message). A
  // WM_QUIT seen meanwhile is put back for the main loop.
  void ShowUntilDone(const std::function<bool()>& ended);
  // Closes it at once (the run ends): ShowUntilDone returns.
  void Close();
  HWND Handle() const { return window_; }
  SIZE PictureSize() const { return size_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();

  HWND window_ = nullptr;
  platform::windows::ComRef<IPicture> picture_;
  SIZE size_{0, 0};
  bool done_ = false;
  CentredOnFirstShow centring_;
};

}  // namespace pivrel::win32
