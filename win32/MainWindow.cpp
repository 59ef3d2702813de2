#include "win32/MainWindow.h"

#include <commctrl.h>
#include <dbt.h>

#include <string>

#include "platform/windows/WideText.h"

namespace pivrel::win32 {

using platform::windows::Widen;
using namespace colors;

namespace {

constexpr const wchar_t* kWindowClass = L"PivrelMainWindow";
// GUID_DEVINTERFACE_HID.
constexpr GUID kHidInterface = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr int kTaskMonitorLines = 10000;  // past this the oldest lines go

enum ControlId : int {
  kPanel1 = 100, kMemo1, kGroupBox2, kPanel5, kButton2, kPanel6, kPanel3, kLabel2, kGroupBox1, kPanel7, kButton3,
  kPanel4, kPanel8, kLabel1, kGroupBox3, kRadioButton1, kRadioButton2, kPanel2, kButton1, kLabel4, kLabel3,
};

void AddTooltip(HWND tooltips, HWND owner, HWND control, const wchar_t* text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK TaskMonitorKeys(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  if (message == WM_GETDLGCODE) return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_HASSETSEL);
  return result;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
  RegisterControlClasses(instance);
  background_ = CreateSolidBrush(SystemColor(COLOR_MENU));
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background_;
  window_class.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, LR_SHARED));
  window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, LR_SHARED));
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);

  // Fixed single border, system menu and minimise box, no maximise box.
  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  constexpr DWORD ex_style = WS_EX_LAYERED | WS_EX_CONTROLPARENT;
  RECT outer = Box(0, 0, kClientWidth, kClientHeight);
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  window_ = CreateWindowExW(ex_style, kWindowClass, kCaption, style, kLeft, kTop, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, nullptr, instance, this);
  SetLayeredWindowAttributes(window_, 0, kAlpha, LWA_ALPHA);
  CreateLayout();
  // Game controllers that come and go are HID devices.
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kHidInterface;
  device_notification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

MainWindow::~MainWindow() {
  if (device_notification_ != nullptr) UnregisterDeviceNotification(device_notification_);
  if (window_ != nullptr) DestroyWindow(window_);
  if (background_ != nullptr) DeleteObject(background_);
}

void MainWindow::CreateLayout() {
  const COLORREF menu = SystemColor(COLOR_MENU);
  const COLORREF face = SystemColor(COLOR_BTNFACE);
  HWND panel = CreatePanel(window_, kPanel1, Box(0, 0, 151, 213), Bevel::None, Bevel::None, menu);

  task_monitor_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                      ES_AUTOVSCROLL,
                                  1, 1, 150, 56, panel, reinterpret_cast<HMENU>(kMemo1), instance_, nullptr);
  // Tab leaves the task monitor, and reaching it selects nothing.
  SetWindowSubclass(task_monitor_, TaskMonitorKeys, 0, 0);
  SendMessageW(task_monitor_, WM_SETFONT, reinterpret_cast<WPARAM>(tahoma9_.Get()), FALSE);
  SetLook(task_monitor_, ControlLook{clLime, clGray, false});
  SetControlCursor(task_monitor_, IDC_CROSS);

  HWND button_group = CreateGroupBox(panel, kGroupBox2, Box(1, 58, 150, 41), L" Joystick button ", tahoma9_.Get(),
                                     clGray, menu);
  HWND set_button_panel = CreatePanel(button_group, kPanel5, Box(6, 13, 71, 24), Bevel::Raised, Bevel::Raised, menu);
  set_button_ = CreatePushButton(set_button_panel, kButton2, Box(3, 3, 65, 18), L"Set Button", tahoma9_.Get(), clSilver);
  HWND button_frame = CreatePanel(button_group, kPanel6, Box(82, 12, 63, 21), Bevel::Raised, Bevel::Lowered, face);
  HWND button_field = CreatePanel(button_frame, kPanel3, Box(3, 3, 57, 15), Bevel::Lowered, Bevel::None, clLime);
  button_label_ = CreateLabel(button_field, kLabel2, Box(14, 2, 3, 11), L"", tahoma9_.Get(), clBlack, true);

  HWND key_group = CreateGroupBox(panel, kGroupBox1, Box(1, 100, 150, 42), L" Virtual input key ", tahoma9_.Get(),
                                  clGray, menu);
  HWND set_key_panel = CreatePanel(key_group, kPanel7, Box(6, 13, 71, 24), Bevel::Raised, Bevel::Raised, menu);
  set_key_ = CreatePushButton(set_key_panel, kButton3, Box(3, 3, 65, 18), L"Set Key", tahoma9_.Get(), clSilver);
  HWND key_frame = CreatePanel(key_group, kPanel4, Box(82, 12, 63, 21), Bevel::Raised, Bevel::Lowered, face);
  HWND key_field = CreatePanel(key_frame, kPanel8, Box(3, 3, 56, 15), Bevel::Lowered, Bevel::None, clLime);
  key_label_ = CreateLabel(key_field, kLabel1, Box(9, 2, 3, 11), L"", tahoma9_.Get(), clBlack, true);

  HWND sounds_group =
      CreateGroupBox(panel, kGroupBox3, Box(0, 142, 151, 31), L" Radio Sounds ", tahoma9_.Get(), clGray, menu);
  sounds_on_ = CreateRadioButton(sounds_group, kRadioButton1, Box(18, 12, 49, 17), L"Enable", tahoma9_.Get(), clGray);
  sounds_off_ = CreateRadioButton(sounds_group, kRadioButton2, Box(88, 12, 49, 17), L"Disable", tahoma9_.Get(), clGray);

  HWND bind_panel = CreatePanel(panel, kPanel2, Box(29, 176, 97, 27), Bevel::Lowered, Bevel::Raised, menu);
  bind_ = CreatePushButton(bind_panel, kButton1, Box(4, 3, 89, 21), L"Bind", tahoma9_bold_.Get(),
                           SystemColor(COLOR_WINDOWTEXT));

  // Hidden: "1" while bound, for accessibility tools.
  bound_mark_ = CreateLabel(panel, kLabel4, Box(8, 176, 6, 14), L"0", heading_.Get(), SystemColor(COLOR_WINDOWTEXT),
                            false);
  ShowWindow(bound_mark_, SW_HIDE);
  CreateLabel(panel, kLabel3, Box(30, 202, 94, 12), kCreditLine, arial9_.Get(), SystemColor(COLOR_WINDOWTEXT), false);

  for (HWND hand : {set_button_, set_key_, bind_, sounds_on_, sounds_off_}) SetControlCursor(hand, IDC_HAND);

  // Tab order: the task monitor, the key's group, the controller button's
  // group, the toggle, the radio sounds (siblings take Tab in z-order).
  HWND previous = task_monitor_;
  for (HWND next : {key_group, button_group, bind_panel, sounds_group}) {
    SetWindowPos(next, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = next;
  }

  tooltips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  AddTooltip(tooltips_, window_, set_button_, L"Set a joystick button");
  AddTooltip(tooltips_, window_, set_key_, L"Set a keyboard or mouse key");
  AddTooltip(tooltips_, window_, bind_, L"Bind your defined keys !");
}

LRESULT CALLBACK MainWindow::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

void MainWindow::Run(const std::function<void()>& action) {
  if (action) action();
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: OnCommand(LOWORD(wparam), HIWORD(wparam)); return 0;
    case WM_DRAWITEM: DrawPushButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)); return TRUE;
    case WM_TIMER:
      if (actions_.timer) actions_.timer(wparam);
      return 0;
    case kTrayMessage:
      if (actions_.tray) actions_.tray(lparam);
      return 0;
    case WM_SIZE:
      // Minimised: into the tray, without the taskbar button.
      if (wparam == SIZE_MINIMIZED) HideIntoTray();
      return 0;
    case WM_CLOSE:
      if (!closed_) {
        closed_ = true;
        Run(actions_.close);
      }
      return 0;  // the run destroys the window when it ends
    case WM_QUERYENDSESSION:
      Run(actions_.session_may_end);
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != 0) Run(actions_.session_ends);
      return 0;
    case WM_DEVICECHANGE:
      if (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE || wparam == DBT_DEVNODES_CHANGED) {
        Run(actions_.devices_changed);
      }
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (HBRUSH brush = ColorControl(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    default: break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void MainWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case kButton1: Run(actions_.toggle_bound); break;
    case kButton2: Run(actions_.capture_button); break;
    case kButton3: Run(actions_.capture_key); break;
    case kRadioButton1:
    case kRadioButton2: {
      // A radio button reports a choice only when it becomes checked.
      HWND clicked = id == kRadioButton1 ? sounds_on_ : sounds_off_;
      if (SendMessageW(clicked, BM_GETCHECK, 0, 0) == BST_CHECKED) break;
      ShowSoundsEnabled(id == kRadioButton1);
      if (actions_.choose_sounds) actions_.choose_sounds(id == kRadioButton1);
      break;
    }
    default: break;
  }
}

void MainWindow::AppendLine(std::string_view line) {
  // The line and a line break go in at the end; the caret there scrolls it
  // into view.
  const std::wstring text = Widen(line) + L"\r\n";
  const int lines = static_cast<int>(SendMessageW(task_monitor_, EM_GETLINECOUNT, 0, 0));
  if (lines > kTaskMonitorLines) {
    const LRESULT cut = SendMessageW(task_monitor_, EM_LINEINDEX, static_cast<WPARAM>(lines - kTaskMonitorLines), 0);
    SendMessageW(task_monitor_, EM_SETSEL, 0, cut);
    SendMessageW(task_monitor_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  }
  const int length = GetWindowTextLengthW(task_monitor_);
  SendMessageW(task_monitor_, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(task_monitor_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(task_monitor_, EM_SCROLLCARET, 0, 0);
}

void MainWindow::ShowControllerButtonLabel(std::string_view text) { SetLabelText(button_label_, Widen(text)); }

void MainWindow::ShowKeyLabel(std::string_view text) { SetLabelText(key_label_, Widen(text)); }

void MainWindow::ShowBound(bool bound) {
  SetWindowTextW(bind_, bound ? L"Unbind" : L"Bind");
  SetWindowTextW(bound_mark_, bound ? L"1" : L"0");
}

void MainWindow::EnableCommands(bool enabled) {
  for (HWND command : {bind_, set_button_, set_key_}) EnableWindow(command, enabled ? TRUE : FALSE);
}

void MainWindow::ShowSoundsEnabled(bool enabled) {
  // Tab reaches the group at its checked button (focus on an unchecked one
  // would check it); the arrow keys move between the two.
  for (const auto& [radio, checked] : {std::pair{sounds_on_, enabled}, std::pair{sounds_off_, !enabled}}) {
    SendMessageW(radio, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    const LONG_PTR style = GetWindowLongPtrW(radio, GWL_STYLE);
    SetWindowLongPtrW(radio, GWL_STYLE, checked ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP}));
  }
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  shown_once_ = true;
}

void MainWindow::HideIntoTray() { ShowWindow(window_, SW_HIDE); }

void MainWindow::RestoreFromTray() {
  if (!shown_once_ || closed_) return;
  // Hidden while minimised: showing it restores it with its taskbar button.
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

void MainWindow::RequestClose() { SendMessageW(window_, WM_CLOSE, 0, 0); }

}  // namespace pivrel::win32
