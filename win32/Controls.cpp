#include "win32/Controls.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace pivrel::win32 {

namespace {

constexpr const wchar_t* kContainerClass = L"PivrelContainer";
// A control's own cursor, set by its container (the control classes are
// shared with the message boxes, so their class cursors stay as they are).
constexpr const wchar_t* kCursorProperty = L"PivrelCursor";

// What a container paints.
struct ContainerLook {
  Bevel outer = Bevel::None;
  Bevel inner = Bevel::None;
  COLORREF color = 0;
  bool group_box = false;
  std::wstring caption;
  HFONT font = nullptr;
  COLORREF caption_color = 0;
};

struct BrushDeleter {
  void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

struct LookEntry {
  ControlLook look;
  OwnedBrush brush;  // null when transparent
};

// Brushes of the containers' colours, made once each.
HBRUSH ContainerBrush(COLORREF color) {
  static std::map<COLORREF, OwnedBrush> brushes;
  OwnedBrush& brush = brushes[color];
  if (!brush) brush.reset(CreateSolidBrush(color));
  return brush.get();
}

// Looks by control; the program's controls live as long as the process.
std::map<HWND, LookEntry>& Looks() {
  static std::map<HWND, LookEntry> looks;
  return looks;
}

UINT EdgeOf(Bevel outer, Bevel inner) {
  UINT edge = 0;
  if (outer == Bevel::Raised) edge |= BDR_RAISEDOUTER;
  if (outer == Bevel::Lowered) edge |= BDR_SUNKENOUTER;
  if (inner == Bevel::Raised) edge |= BDR_RAISEDINNER;
  if (inner == Bevel::Lowered) edge |= BDR_SUNKENINNER;
  return edge;
}

void PaintContainer(HWND window, const ContainerLook& look) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH brush = CreateSolidBrush(look.color);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (look.group_box) {
    HGDIOBJ old_font = SelectObject(dc, look.font);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    RECT frame = client;
    frame.top += metrics.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    SetTextColor(dc, look.caption_color);
    SetBkColor(dc, look.color);
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, 8, 0, look.caption.c_str(), static_cast<int>(look.caption.size()));
    SelectObject(dc, old_font);
  } else if (const UINT edge = EdgeOf(look.outer, Bevel::None); edge != 0) {
    DrawEdge(dc, &client, edge, BF_RECT);
    if (const UINT inner = EdgeOf(Bevel::None, look.inner); inner != 0) {
      InflateRect(&client, -1, -1);
      DrawEdge(dc, &client, inner, BF_RECT);
    }
  } else if (const UINT inner = EdgeOf(Bevel::None, look.inner); inner != 0) {
    DrawEdge(dc, &client, inner, BF_RECT);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* look = reinterpret_cast<ContainerLook*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_NCDESTROY:
      delete look;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    case WM_PAINT:
      if (look != nullptr) {
        PaintContainer(window, *look);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
      if (HANDLE cursor = GetPropW(reinterpret_cast<HWND>(wparam), kCursorProperty)) {
        SetCursor(static_cast<HCURSOR>(cursor));
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (HBRUSH brush = ColorControl(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    // Children's notifications go to the top-level window, which acts on them.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
      return SendMessageW(GetAncestor(window, GA_ROOT), message, wparam, lparam);
    default: break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateContainer(HWND parent, int id, RECT box, std::unique_ptr<ContainerLook> look) {
  // A control parent: Tab moves through the controls inside it.
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, box.left, box.top,
                                box.right - box.left, box.bottom - box.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                look.get());
  if (window != nullptr) look.release();  // the window owns it now
  return window;
}

SIZE TextSize(HWND control, std::wstring_view text) {
  HDC dc = GetDC(control);
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  if (text.empty()) {
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    size.cy = metrics.tmHeight;
  }
  SelectObject(dc, old_font);
  ReleaseDC(control, dc);
  return size;
}

HWND CreateChild(const wchar_t* window_class, DWORD style, HWND parent, int id, RECT box, std::wstring_view text,
                 HFONT font) {
  const std::wstring caption(text);
  HWND control = CreateWindowExW(0, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                                 box.right - box.left, box.bottom - box.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                 nullptr);
  if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace

COLORREF SystemColor(int index) { return GetSysColor(index); }

Font::Font(const wchar_t* face, int character_height, bool bold)
    : font_(CreateFontW(-character_height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        face)) {}

Font::~Font() {
  if (font_ != nullptr) DeleteObject(font_);
}

void RegisterControlClasses(HINSTANCE instance) {
  WNDCLASSEXW container{};
  container.cbSize = sizeof container;
  container.lpfnWndProc = ContainerProc;
  container.hInstance = instance;
  container.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  container.lpszClassName = kContainerClass;
  RegisterClassExW(&container);
}

HWND CreatePanel(HWND parent, int id, RECT box, Bevel outer, Bevel inner, COLORREF color) {
  auto look = std::make_unique<ContainerLook>();
  look->outer = outer;
  look->inner = inner;
  look->color = color;
  return CreateContainer(parent, id, box, std::move(look));
}

HWND CreateGroupBox(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color,
                    COLORREF background) {
  auto look = std::make_unique<ContainerLook>();
  look->group_box = true;
  look->caption = caption;
  look->font = font;
  look->caption_color = text_color;
  look->color = background;
  return CreateContainer(parent, id, box, std::move(look));
}

HWND CreatePushButton(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color) {
  HWND button = CreateChild(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, parent, id, box, caption, font);
  SetLook(button, ControlLook{text_color, 0, true});
  return button;
}

HWND CreateRadioButton(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color) {
  HWND radio = CreateChild(L"BUTTON", WS_TABSTOP | BS_RADIOBUTTON, parent, id, box, caption, font);
  SetLook(radio, ControlLook{text_color, 0, true});
  return radio;
}

HWND CreateLabel(HWND parent, int id, RECT box, std::wstring_view text, HFONT font, COLORREF text_color,
                 bool auto_size) {
  HWND label = CreateChild(L"STATIC", SS_LEFT | SS_NOPREFIX, parent, id, box, text, font);
  SetLook(label, ControlLook{text_color, 0, true});
  if (auto_size) {
    SetPropW(label, L"PivrelAutoSize", reinterpret_cast<HANDLE>(1));
    if (!text.empty()) SetLabelText(label, text);
  }
  return label;
}

void SetLabelText(HWND label, std::wstring_view text) {
  const std::wstring caption(text);
  SetWindowTextW(label, caption.c_str());
  if (GetPropW(label, L"PivrelAutoSize") != nullptr) {
    const SIZE size = TextSize(label, text);
    // An empty label keeps a sliver, as the layout's 3 px.
    SetWindowPos(label, nullptr, 0, 0, text.empty() ? 3 : size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  }
  InvalidateRect(GetParent(label), nullptr, TRUE);
}

void SetControlCursor(HWND control, const wchar_t* cursor) {
  SetPropW(control, kCursorProperty, LoadCursorW(nullptr, cursor));
}

void SetLook(HWND control, const ControlLook& look) {
  LookEntry& entry = Looks()[control];
  entry.look = look;
  entry.brush.reset(look.transparent ? nullptr : CreateSolidBrush(look.background));
}

HBRUSH ColorControl(HDC dc, HWND control) {
  const auto found = Looks().find(control);
  if (found == Looks().end()) return nullptr;
  const LookEntry& entry = found->second;
  SetTextColor(dc, entry.look.text);
  if (entry.brush) {
    SetBkColor(dc, entry.look.background);
    return entry.brush.get();
  }
  // Transparent: the container's colour behind the text.
  SetBkMode(dc, TRANSPARENT);
  HWND parent = GetParent(control);
  auto* container = reinterpret_cast<ContainerLook*>(GetWindowLongPtrW(parent, GWLP_USERDATA));
  return ContainerBrush(container != nullptr ? container->color : GetSysColor(COLOR_BTNFACE));
}

void DrawPushButton(const DRAWITEMSTRUCT& item) {
  RECT box = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  DrawFrameControl(item.hDC, &box, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  wchar_t caption[64] = {};
  const int length = GetWindowTextW(item.hwndItem, caption, 64);
  const auto found = Looks().find(item.hwndItem);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, disabled ? GetSysColor(COLOR_GRAYTEXT)
                                  : (found != Looks().end() ? found->second.look.text : GetSysColor(COLOR_BTNTEXT)));
  if (pushed) OffsetRect(&box, 1, 1);
  DrawTextW(item.hDC, caption, length, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item.hDC, &focus);
  }
}

}  // namespace pivrel::win32
