// The building blocks of the Win32 windows: the layout's colours and fonts,
// panels and group boxes that paint their bevels and frames and pass their
// children's notifications up to the top-level window, push buttons that
// draw their text in the layout's colour, labels sized to their text.
#pragma once

#include <windows.h>

#include <string_view>

namespace pivrel::win32 {

namespace colors {
inline constexpr COLORREF clGray = RGB(128, 128, 128);
inline constexpr COLORREF clLime = RGB(0, 255, 0);
inline constexpr COLORREF clSilver = RGB(192, 192, 192);
inline constexpr COLORREF clRed = RGB(255, 0, 0);
inline constexpr COLORREF clBlack = RGB(0, 0, 0);
}  // namespace colors

// A system colour (COLOR_MENU, COLOR_WINDOWTEXT ...) as the layout uses it.
COLORREF SystemColor(int index);

// The fonts of the layout: a face at a character height in pixels.
class Font {
 public:
  Font(const wchar_t* face, int character_height, bool bold = false);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  HFONT Get() const { return font_; }

 private:
  HFONT font_;
};

// How a control looks: its text colour, and its background (none: the
// parent's shows through).
struct ControlLook {
  COLORREF text = 0;
  COLORREF background = 0;
  bool transparent = true;
};

enum class Bevel { None, Raised, Lowered };

// Registers the container window class once per process.
void RegisterControlClasses(HINSTANCE instance);

// A panel with an outer and an inner bevel in `color`.
HWND CreatePanel(HWND parent, int id, RECT box, Bevel outer, Bevel inner, COLORREF color);
// A group box: an etched frame with its caption in `look.text`.
HWND CreateGroupBox(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color,
                    COLORREF background);
// A push button that draws its caption in `text_color` (its notifications
// reach the top-level window as WM_COMMAND with `id`).
HWND CreatePushButton(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color);
// A radio button that does not check itself: the window decides.
HWND CreateRadioButton(HWND parent, int id, RECT box, std::wstring_view caption, HFONT font, COLORREF text_color);
// A label; `auto_size` makes it as wide and high as its text.
HWND CreateLabel(HWND parent, int id, RECT box, std::wstring_view text, HFONT font, COLORREF text_color,
                 bool auto_size);
// Sets a label's text, resizing an auto-sized one to it.
void SetLabelText(HWND label, std::wstring_view text);

// The cursor over `control` (IDC_HAND, IDC_CROSS); its parent must be a
// panel or group box.
void SetControlCursor(HWND control, const wchar_t* cursor);

// Every window of the program shares these: the control's look is kept with
// it, and the parent answers WM_CTLCOLOR* from it.
void SetLook(HWND control, const ControlLook& look);
// Answers a WM_CTLCOLOR* message for a control with a look; null for others.
HBRUSH ColorControl(HDC dc, HWND control);

// Draws an owner-drawn push button.
void DrawPushButton(const DRAWITEMSTRUCT& item);

// A rectangle from left, top, width and height.
inline RECT Box(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

}  // namespace pivrel::win32
