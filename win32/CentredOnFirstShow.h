// The prompt and the splash are centred on the desktop (all monitors
// together) the first time they are shown; later showings keep the position.
#pragma once

#include <windows.h>

namespace pivrel::win32 {

class CentredOnFirstShow {
 public:
  void BeforeShow(HWND window) {
    if (placed_) return;
    placed_ = true;
    RECT box;
    GetWindowRect(window, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

 private:
  bool placed_ = false;
};

}  // namespace pivrel::win32
