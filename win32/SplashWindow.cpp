#include "win32/SplashWindow.h"

#include <cstring>

namespace pivrel::win32 {

namespace {

constexpr const wchar_t* kWindowClass = L"PivrelSplash";
constexpr UINT_PTR kCloseTimer = 1;

// Decodes a JPEG resource through OLE's picture loader.
platform::windows::ComRef<IPicture> LoadPicture(HINSTANCE instance, int id) {
  platform::windows::ComRef<IPicture> picture;
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (resource == nullptr) return picture;
  const DWORD size = SizeofResource(instance, resource);
  const void* bytes = LockResource(LoadResource(instance, resource));
  if (bytes == nullptr || size == 0) return picture;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (copy == nullptr) return picture;
  std::memcpy(GlobalLock(copy), bytes, size);
  GlobalUnlock(copy);
  platform::windows::ComRef<IStream> stream;
  // The stream owns the copy from here on.
  if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.Receive()))) {
    GlobalFree(copy);
    return picture;
  }
  if (FAILED(OleLoadPicture(stream.Get(), static_cast<LONG>(size), FALSE, IID_IPicture,
                            reinterpret_cast<void**>(picture.Receive())))) {
    picture.Reset();
  }
  return picture;
}

}  // namespace

SplashWindow::SplashWindow(HINSTANCE instance, int picture_id) {
  picture_ = LoadPicture(instance, picture_id);
  if (picture_) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture_->get_Width(&width);
    picture_->get_Height(&height);
    HDC screen = GetDC(nullptr);
    // HIMETRIC is hundredths of a millimetre.
    size_.cx = MulDiv(width, GetDeviceCaps(screen, LOGPIXELSX), 2540);
    size_.cy = MulDiv(height, GetDeviceCaps(screen, LOGPIXELSY), 2540);
    ReleaseDC(nullptr, screen);
  }
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, kSplashTitle, WS_POPUP, 0, 0, size_.cx, size_.cy, nullptr, nullptr,
                            instance, this);
}

SplashWindow::~SplashWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void SplashWindow::ShowUntilDone(const std::function<bool()>& ended) {
  centring_.BeforeShow(window_);
  done_ = false;
  SetTimer(window_, kCloseTimer, kSplashMilliseconds, nullptr);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  MSG message;
  while (!done_ && !ended()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  Close();
  // The picture is shown once per run.
  picture_.Reset();
}

void SplashWindow::Close() {
  KillTimer(window_, kCloseTimer);
  ShowWindow(window_, SW_HIDE);
  done_ = true;
}

void SplashWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  if (picture_) {
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture_->get_Width(&width);
    picture_->get_Height(&height);
    // HIMETRIC runs upwards: start at the bottom, go up.
    picture_->Render(dc, 0, 0, size_.cx, size_.cy, 0, height, width, -height, nullptr);
  }
  EndPaint(window_, &paint);
}

LRESULT CALLBACK SplashWindow::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<SplashWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_TIMER:
        if (wparam == kCloseTimer) self->Close();  // once per showing
        return 0;
      case WM_PAINT: self->Paint(); return 0;
      default: break;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace pivrel::win32
