#include "win32/CapturePrompt.h"

#include "platform/windows/WideText.h"

namespace pivrel::win32 {

namespace {
constexpr const wchar_t* kWindowClass = L"PivrelCapturePrompt";
}

CapturePrompt::CapturePrompt(HINSTANCE instance, HWND owner) : owner_(owner) {
  background_ = CreateSolidBrush(SystemColor(COLOR_ACTIVEBORDER));
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background_;
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  // No border, no caption: the client area is the whole window.
  window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass, kPromptTitle, WS_POPUP, 0, 0, kPromptWidth,
                            kPromptHeight, owner, nullptr, instance, this);
  text_ = CreateLabel(window_, 1, Box(8, 0, 32, 20), L"Text", prompt_font_.Get(), SystemColor(COLOR_WINDOWTEXT), true);
  HWND hint =
      CreateLabel(window_, 2, Box(54, 18, 106, 13), L"Press Esc to cancel", hint_font_.Get(), colors::clRed, false);
  // The strip's own colour behind both texts.
  SetLook(text_, ControlLook{SystemColor(COLOR_WINDOWTEXT), SystemColor(COLOR_ACTIVEBORDER), false});
  SetLook(hint, ControlLook{colors::clRed, SystemColor(COLOR_ACTIVEBORDER), false});
}

CapturePrompt::~CapturePrompt() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (background_ != nullptr) DeleteObject(background_);
}

void CapturePrompt::Show(std::string_view text) {
  SetLabelText(text_, platform::windows::Widen(text));
  if (Shown()) return;
  centring_.BeforeShow(window_);
  EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(window_);
}

void CapturePrompt::Hide() {
  if (!Shown()) return;
  // The owner first, so that it takes the activation back.
  EnableWindow(owner_, TRUE);
  ShowWindow(window_, SW_HIDE);
}

LRESULT CALLBACK CapturePrompt::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<CapturePrompt*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE && self != nullptr && self->on_escape) self->on_escape();
      return 0;
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = ColorControl(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_CLOSE: return 0;  // only the capture closes it
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace pivrel::win32
