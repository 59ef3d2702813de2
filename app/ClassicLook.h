// The classic desktop look the window layouts are drawn for: the system
// colours of the classic scheme, panels with one-pixel bevels, group boxes
// whose title sits on the frame's top line, labels sized to their text, and
// the fonts the layouts name.
#pragma once

#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

namespace pivrel::app {

// System colours of the classic scheme.
namespace colors {
inline const QColor clMenu(0xD4, 0xD0, 0xC8);
inline const QColor clBtnFace(0xD4, 0xD0, 0xC8);
inline const QColor clActiveBorder(0xD4, 0xD0, 0xC8);
inline const QColor clBtnHighlight(0xFF, 0xFF, 0xFF);
inline const QColor clBtnShadow(0x80, 0x80, 0x80);
inline const QColor cl3DDkShadow(0x40, 0x40, 0x40);
inline const QColor clWindowText(0x00, 0x00, 0x00);
inline const QColor clGray(0x80, 0x80, 0x80);
inline const QColor clLime(0x00, 0xFF, 0x00);
inline const QColor clSilver(0xC0, 0xC0, 0xC0);
inline const QColor clBlack(0x00, 0x00, 0x00);
inline const QColor clRed(0xFF, 0x00, 0x00);
}  // namespace colors

// A light palette of the classic scheme, so the windows look as designed
// whatever colour theme the desktop uses.
QPalette ClassicPalette();

// Sets the colour `role` of `widget` alone (children inherit it unless they
// set their own).
void SetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color);

// A font requested by family name and character height in pixels.
QFont LayoutFont(const QString& family, int pixel_height, bool bold = false);

// Makes Tahoma available where only Debian's fonts-wine carries it (outside
// fontconfig's path). Call once after the application object exists. Returns
// false when no Tahoma file was found; the layouts then fall back to the
// desktop's sans-serif font.
bool RegisterBundledFonts();

enum class Bevel { None, Lowered, Raised };

// A panel: a plain container filled with its window colour, with an outer
// and an inner bevel of one pixel each.
class BevelPanel final : public QWidget {
 public:
  BevelPanel(QWidget* parent, Bevel outer, Bevel inner, const QColor& color);
  Bevel Outer() const { return outer_; }
  Bevel Inner() const { return inner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Bevel outer_;
  Bevel inner_;
};

// A group box of the classic look: an etched frame whose top line runs
// through the middle of the title, and the title at 8 px from the left on the
// box's own background. Its text colour is the palette's WindowText.
class ClassicGroupBox final : public QGroupBox {
 public:
  ClassicGroupBox(const QString& title, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label whose width follows its text (a blank's width when empty); its
// height stays as laid out.
class AutoSizeLabel final : public QLabel {
 public:
  explicit AutoSizeLabel(QWidget* parent);
  void SetCaption(const QString& caption);
};

// The top-left corner that centres a window of `size` on the desktop (all
// screens together): each coordinate (desktop extent - window extent) / 2,
// truncated toward zero.
QPoint DesktopCentre(const QSize& size);

// Centres a window on the desktop the first time it is shown; later showings
// keep the place it has. Call from the window's setVisible, before the base.
class CentredOnFirstShow {
 public:
  void BeforeSetVisible(QWidget& window, bool visible) {
    if (!visible || placed_ || !window.isHidden()) return;
    placed_ = true;
    window.move(DesktopCentre(window.frameGeometry().size()));
  }

 private:
  bool placed_ = false;
};

}  // namespace pivrel::app
