// The capture's prompt: a small borderless strip above all other windows
// that tells the user what to press and that Esc cancels. While it is up the
// main window is disabled; the message loop and the timers go on, so the
// session's capture ticks keep reading the devices.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

#include "win32/CentredOnFirstShow.h"
#include "win32/Controls.h"

namespace pivrel::win32 {

inline constexpr int kPromptWidth = 219;
inline constexpr int kPromptHeight = 32;
// Never shown (no title bar); it names the window for accessibility tools.
inline constexpr const wchar_t* kPromptTitle = L"Pivrel capture prompt";

class CapturePrompt {
 public:
  // `owner` is disabled while the prompt is up.
  CapturePrompt(HINSTANCE instance, HWND owner);
  ~CapturePrompt();
  CapturePrompt(const CapturePrompt&) = delete;
  CapturePrompt& operator=(const CapturePrompt&) = delete;

  // Esc pressed while the prompt has the focus; other keys do nothing.
  std::function<void()> on_escape;

  // Puts the prompt up with `text`; while it is up only a new text.
  void Show(std::string_view text);
  void Hide();
  bool Shown() const { return IsWindowVisible(window_) != FALSE; }
  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND owner_;
  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HBRUSH background_ = nullptr;
  Font prompt_font_{L"Tahoma", 13, true};
  Font hint_font_{L"Tahoma", 11, true};
  CentredOnFirstShow centring_;
};

}  // namespace pivrel::win32
