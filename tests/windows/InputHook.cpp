// Watches the keyboard and mouse input that reaches the desktop through
// low-level hooks, which see injected input too, and prints one line per
// key or button event, flushed at once:
//   key down|up vk 0xNN scan 0xNN [injected]
//   mouse left|right|middle|x1|x2 down|up [injected]
// Runs for the milliseconds given as its argument (default 10000).
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

LRESULT CALLBACK OnKey(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
    std::printf("key %s vk 0x%02lx scan 0x%02lx%s\n", up ? "up" : "down", key.vkCode, key.scanCode,
                (key.flags & LLKHF_INJECTED) != 0 ? " injected" : "");
    std::fflush(stdout);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK OnMouse(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL) {
    const auto& mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const char* button = "?";
    bool up = false;
    switch (message) {
      case WM_LBUTTONDOWN: button = "left"; break;
      case WM_LBUTTONUP: button = "left"; up = true; break;
      case WM_RBUTTONDOWN: button = "right"; break;
      case WM_RBUTTONUP: button = "right"; up = true; break;
      case WM_MBUTTONDOWN: button = "middle"; break;
      case WM_MBUTTONUP: button = "middle"; up = true; break;
      case WM_XBUTTONDOWN:
      case WM_XBUTTONUP:
        button = HIWORD(mouse.mouseData) == XBUTTON1 ? "x1" : "x2";
        up = message == WM_XBUTTONUP;
        break;
      default: break;
    }
    std::printf("mouse %s %s%s\n", button, up ? "up" : "down", (mouse.flags & LLMHF_INJECTED) != 0 ? " injected" : "");
    std::fflush(stdout);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const UINT duration = argc > 1 ? static_cast<UINT>(std::wcstoul(argv[1], nullptr, 10)) : 10000;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, OnKey, instance, 0);
  HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, OnMouse, instance, 0);
  if (keyboard == nullptr || mouse == nullptr) {
    std::fprintf(stderr, "hook: cannot install the hooks\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  SetTimer(nullptr, 0, duration, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  UnhookWindowsHookEx(mouse);
  UnhookWindowsHookEx(keyboard);
  return 0;
}
