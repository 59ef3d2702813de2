// Looks at and works the windows of a running Windows program from outside,
// as a user or an accessibility tool would: finds top-level windows by
// caption, reports their geometry, reads and clicks controls, reads and
// closes message boxes, types keys and photographs windows into PNG files.
// One command per run; prints one line per answer; exits 1 on failure.
//
//   window CAPTION TIMEOUT_MS      wait for a visible window: "outer L T W H client W H style S exstyle E alpha A"
//   gone CAPTION TIMEOUT_MS        wait until no visible window has the caption
//   text CAPTION CONTROL_TEXT|#ID  the text of a child control (by its text or its id)
//   click CAPTION CONTROL_TEXT     click a child button
//   wait-text CAPTION CONTROL TEXT TIMEOUT_MS  wait until the control shows TEXT; prints what it shows
//   wait-check CAPTION CONTROL 0|1 TIMEOUT_MS  wait until a radio button is (un)checked; prints its state
//   enabled CAPTION CONTROL_TEXT   "1" when the child control is enabled, else "0"
//   box CAPTION TIMEOUT_MS         wait for a message box: prints its text
//   ok CAPTION                     press the message box's OK button
//   key VK [SCAN]                  press and release a key with keybd_event
//   tap VK...                      press and release each key in turn, quickly (menus)
//   button INDEX                   press and release mouse button 0..4 with mouse_event
//   close CAPTION                  ask the window to close (WM_CLOSE)
//   tray CAPTION MESSAGE EVENT     send what the notification area sends for its icon: the
//                                  window's callback MESSAGE with the mouse EVENT (e.g. 0x205)
//   tray-hidden CAPTION MESSAGE EVENT  the same to a window that is hidden (in the tray)
//   minimise CAPTION               minimise the window as its minimise box does
//   exit-at-splash MAIN SPLASH TIMEOUT_MS  wait for the splash, choose "Exit" (the last item) from the
//                                  tray menu of MAIN; prints the ms from seeing the splash to its close
//   menu TIMEOUT_MS                wait for a popup menu on the screen
//   focus CAPTION                  the text of the control that has the keyboard focus in the window's thread
//   state CAPTION                  "visible V iconic I" of a window, hidden or not
//   version FILE                   the file version of a program: "1.3.1.0"
//   shot CAPTION FILE.png          photograph the window from the screen
//   visible CAPTION                "1" when a visible window has it, else "0"
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  return narrow;
}

std::wstring TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

struct TopSearch {
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK OnTopWindow(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<TopSearch*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  if (search.caption != caption) return TRUE;
  search.found = window;
  return FALSE;
}

HWND FindTop(const std::wstring& caption) {
  TopSearch search{caption};
  EnumWindows(OnTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitTop(const std::wstring& caption, DWORD timeout) {
  const ULONGLONG end = GetTickCount64() + timeout;
  for (;;) {
    if (HWND window = FindTop(caption)) return window;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(50);
  }
}

struct ChildSearch {
  std::wstring text;
  int id = -1;
  HWND found = nullptr;
};

BOOL CALLBACK OnChild(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<ChildSearch*>(context);
  const bool match = search.id >= 0 ? GetDlgCtrlID(window) == search.id : TextOf(window) == search.text;
  if (!match) return TRUE;
  search.found = window;
  return FALSE;
}

HWND FindChild(HWND top, const std::wstring& text_or_id) {
  ChildSearch search;
  if (!text_or_id.empty() && text_or_id[0] == L'#') {
    search.id = std::wcstol(text_or_id.c_str() + 1, nullptr, 0);
  } else {
    search.text = text_or_id;
  }
  EnumChildWindows(top, OnChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int Fail(const char* what) {
  std::fprintf(stderr, "probe: %s\n", what);
  return 1;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory)))) {
    return false;
  }
  bool ok = false;
  IWICBitmap* source = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  if (SUCCEEDED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &source)) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr))) {
    UINT width = 0;
    UINT height = 0;
    source->GetSize(&width, &height);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    ok = SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
         SUCCEEDED(frame->WriteSource(source, nullptr)) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
  }
  if (frame) frame->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (source) source->Release();
  factory->Release();
  return ok;
}

int Shot(HWND window, const std::wstring& path) {
  RECT box;
  GetWindowRect(window, &box);
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  SelectObject(memory, old);
  const bool saved = SavePng(bitmap, path);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!saved) return Fail("cannot write the picture");
  std::printf("%d %d\n", width, height);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitialize(nullptr);
  if (argc < 2) return Fail("no command");
  const std::wstring command = argv[1];
  const auto arg = [&](int index) { return index < argc ? std::wstring(argv[index]) : std::wstring(); };
  const auto number = [&](int index) { return static_cast<DWORD>(std::wcstoul(arg(index).c_str(), nullptr, 0)); };

  if (command == L"window") {
    HWND window = WaitTop(arg(2), number(3));
    if (window == nullptr) return Fail("no such window");
    RECT outer;
    RECT client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    BYTE alpha = 255;
    DWORD flags = 0;
    COLORREF key = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags)) alpha = 255;
    std::printf("outer %ld %ld %ld %ld client %ld %ld style 0x%lx exstyle 0x%lx alpha %u\n", outer.left, outer.top,
                outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom,
                static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), alpha);
    return 0;
  }
  if (command == L"gone") {
    const ULONGLONG end = GetTickCount64() + number(3);
    while (FindTop(arg(2)) != nullptr) {
      if (GetTickCount64() >= end) return Fail("the window is still there");
      Sleep(50);
    }
    return 0;
  }
  if (command == L"visible") {
    std::printf("%d\n", FindTop(arg(2)) != nullptr ? 1 : 0);
    return 0;
  }
  if (command == L"wait-text") {
    const ULONGLONG end = GetTickCount64() + number(5);
    std::wstring shown;
    for (;;) {
      HWND top = FindTop(arg(2));
      HWND child = top != nullptr ? FindChild(top, arg(3)) : nullptr;
      shown = child != nullptr ? TextOf(child) : std::wstring();
      if (shown == arg(4) || GetTickCount64() >= end) break;
      Sleep(50);
    }
    std::printf("%s\n", Narrow(shown).c_str());
    return 0;
  }
  if (command == L"wait-check") {
    const ULONGLONG end = GetTickCount64() + number(5);
    const int wanted = static_cast<int>(number(4));
    int checked = -1;
    for (;;) {
      HWND top = FindTop(arg(2));
      HWND child = top != nullptr ? FindChild(top, arg(3)) : nullptr;
      checked = child != nullptr ? (SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0) : -1;
      if (checked == wanted || GetTickCount64() >= end) break;
      Sleep(50);
    }
    std::printf("%d\n", checked);
    return 0;
  }
  if (command == L"text" || command == L"click" || command == L"enabled") {
    HWND top = FindTop(arg(2));
    if (top == nullptr) return Fail("no such window");
    HWND child = FindChild(top, arg(3));
    if (child == nullptr) return Fail("no such control");
    if (command == L"click") {
      // The control's parent gets the click as the button reports it.
      PostMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                   reinterpret_cast<LPARAM>(child));
      return 0;
    }
    if (command == L"enabled") {
      std::printf("%d\n", IsWindowEnabled(child) ? 1 : 0);
      return 0;
    }
    std::printf("%s\n", Narrow(TextOf(child)).c_str());
    return 0;
  }
  if (command == L"box") {
    HWND box = WaitTop(arg(2), number(3));
    if (box == nullptr) return Fail("no message box");
    HWND text = GetDlgItem(box, 0xFFFF);
    if (text == nullptr) return Fail("not a message box");
    std::printf("%s\n", Narrow(TextOf(text)).c_str());
    return 0;
  }
  if (command == L"ok") {
    HWND box = FindTop(arg(2));
    if (box == nullptr) return Fail("no message box");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    return 0;
  }
  if (command == L"key") {
    const BYTE vk = static_cast<BYTE>(number(2));
    const BYTE scan = static_cast<BYTE>(argc > 3 ? number(3) : MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    keybd_event(vk, scan, 0, 0);
    Sleep(300);  // held across a few capture ticks
    keybd_event(vk, scan, KEYEVENTF_KEYUP, 0);
    return 0;
  }
  if (command == L"tap") {
    for (int index = 2; index < argc; ++index) {
      const BYTE vk = static_cast<BYTE>(number(index));
      const BYTE scan = static_cast<BYTE>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
      keybd_event(vk, scan, 0, 0);
      keybd_event(vk, scan, KEYEVENTF_KEYUP, 0);
      Sleep(20);
    }
    return 0;
  }
  if (command == L"button") {
    struct Flags {
      DWORD down, up, data;
    };
    constexpr Flags kButtons[] = {{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 0},
                                  {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0},
                                  {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 0},
                                  {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON1},
                                  {MOUSEEVENTF_XDOWN, MOUSEEVENTF_XUP, XBUTTON2}};
    const DWORD index = number(2);
    if (index > 4) return Fail("no such mouse button");
    mouse_event(kButtons[index].down, 0, 0, kButtons[index].data, 0);
    Sleep(300);
    mouse_event(kButtons[index].up, 0, 0, kButtons[index].data, 0);
    return 0;
  }
  if (command == L"close") {
    HWND top = FindTop(arg(2));
    if (top == nullptr) return Fail("no such window");
    PostMessageW(top, WM_CLOSE, 0, 0);
    return 0;
  }
  if (command == L"tray" || command == L"tray-hidden") {
    HWND top = command == L"tray" ? FindTop(arg(2)) : FindWindowW(nullptr, arg(2).c_str());
    if (top == nullptr) return Fail("no such window");
    PostMessageW(top, static_cast<UINT>(number(3)), 1, static_cast<LPARAM>(number(4)));
    return 0;
  }
  if (command == L"exit-at-splash") {
    if (WaitTop(arg(3), number(4)) == nullptr) return Fail("no splash");
    const ULONGLONG seen = GetTickCount64();
    HWND main_window = FindWindowW(nullptr, arg(2).c_str());
    if (main_window == nullptr) return Fail("no main window");
    PostMessageW(main_window, WM_APP + 1, 1, WM_RBUTTONUP);
    HWND menu = nullptr;
    while (menu == nullptr || !IsWindowVisible(menu)) {
      if (GetTickCount64() - seen > number(4)) return Fail("no menu");
      Sleep(10);
      menu = FindWindowW(L"#32768", nullptr);
    }
    Sleep(100);  // the menu's own loop takes the keyboard
    for (BYTE vk : {BYTE{VK_UP}, BYTE{VK_RETURN}}) {
      keybd_event(vk, 0, 0, 0);
      keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
      Sleep(20);
    }
    while (FindTop(arg(3)) != nullptr) {
      if (GetTickCount64() - seen > number(4)) return Fail("the splash stayed up");
      Sleep(10);
    }
    std::printf("%llu\n", GetTickCount64() - seen);
    return 0;
  }
  if (command == L"menu") {
    const ULONGLONG end = GetTickCount64() + number(2);
    for (;;) {
      HWND menu = FindWindowW(L"#32768", nullptr);
      if (menu != nullptr && IsWindowVisible(menu)) {
        Sleep(100);  // the menu's own loop takes the keyboard
        return 0;
      }
      if (GetTickCount64() >= end) return Fail("no menu");
      Sleep(50);
    }
  }
  if (command == L"focus") {
    HWND top = FindTop(arg(2));
    if (top == nullptr) return Fail("no such window");
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info)) return Fail("no thread information");
    std::printf("%s\n", info.hwndFocus != nullptr ? Narrow(TextOf(info.hwndFocus)).c_str() : "");
    return 0;
  }
  if (command == L"state") {
    HWND top = FindWindowW(nullptr, arg(2).c_str());
    if (top == nullptr) return Fail("no such window");
    std::printf("visible %d iconic %d\n", IsWindowVisible(top) ? 1 : 0, IsIconic(top) ? 1 : 0);
    return 0;
  }
  if (command == L"minimise") {
    HWND top = FindTop(arg(2));
    if (top == nullptr) return Fail("no such window");
    PostMessageW(top, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return 0;
  }
  if (command == L"version") {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(arg(2).c_str(), &ignored);
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(arg(2).c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr) {
      return Fail("no version resource");
    }
    std::printf("%d.%d.%d.%d\n", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return 0;
  }
  if (command == L"shot") {
    HWND top = FindTop(arg(2));
    if (top == nullptr) return Fail("no such window");
    return Shot(top, arg(3));
  }
  return Fail("unknown command");
}
