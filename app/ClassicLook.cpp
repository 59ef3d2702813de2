#include "app/ClassicLook.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>
#include <QScreen>
#include <QStringList>

namespace pivrel::app {

using namespace colors;

QPalette ClassicPalette() {
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, clBtnFace);
    palette.setColor(group, QPalette::WindowText, clWindowText);
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::AlternateBase, clBtnFace);
    palette.setColor(group, QPalette::Text, clWindowText);
    palette.setColor(group, QPalette::Button, clBtnFace);
    palette.setColor(group, QPalette::ButtonText, clWindowText);
    palette.setColor(group, QPalette::BrightText, Qt::white);
    palette.setColor(group, QPalette::Light, clBtnHighlight);
    palette.setColor(group, QPalette::Midlight, clBtnFace);
    palette.setColor(group, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    palette.setColor(group, QPalette::Dark, clBtnShadow);
    palette.setColor(group, QPalette::Shadow, cl3DDkShadow);
    palette.setColor(group, QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    palette.setColor(group, QPalette::HighlightedText, Qt::white);
    palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(group, QPalette::ToolTipText, clWindowText);
    palette.setColor(group, QPalette::PlaceholderText, clGray);
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, clBtnFace);
  palette.setColor(QPalette::Disabled, QPalette::Button, clBtnFace);
  palette.setColor(QPalette::Disabled, QPalette::Base, clBtnFace);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, clBtnShadow);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, clBtnShadow);
  palette.setColor(QPalette::Disabled, QPalette::Text, clBtnShadow);
  palette.setColor(QPalette::Disabled, QPalette::Light, clBtnHighlight);
  palette.setColor(QPalette::Disabled, QPalette::Dark, clBtnShadow);
  palette.setColor(QPalette::Disabled, QPalette::Shadow, cl3DDkShadow);
  return palette;
}

void SetColor(QWidget& widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
  // A disabled control keeps its background; its text greys out.
  if (role != QPalette::WindowText && role != QPalette::ButtonText && role != QPalette::Text) {
    palette.setColor(QPalette::Disabled, role, color);
  }
  widget.setPalette(palette);
}

QFont LayoutFont(const QString& family, int pixel_height, bool bold) {
  QFont font(family);
  font.setPixelSize(pixel_height);
  font.setBold(bold);
  return font;
}

bool RegisterBundledFonts() {
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return true;
  QStringList folders = {QStringLiteral("/usr/share/wine/fonts")};
  const QString data_dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  for (const QString& dir : data_dirs.split(u':', Qt::SkipEmptyParts)) folders << dir + QStringLiteral("/wine/fonts");
  bool found = false;
  for (const QString& folder : folders) {
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
      const QString path = folder + u'/' + QLatin1String(file);
      if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) found = true;
    }
    if (found) break;
  }
  return found;
}

namespace {

// Frames `rect` one pixel wide: top and left in `top_left`, bottom and right
// in `bottom_right`, then shrinks it by that pixel, as a classic 3-D frame
// is drawn.
void Frame3D(QPainter& p, QRect& rect, const QColor& top_left, const QColor& bottom_right) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), top_left);
  p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), top_left);
  p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottom_right);
  p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottom_right);
  rect.adjust(1, 1, -1, -1);
}

void DrawBevel(QPainter& p, QRect& rect, Bevel bevel) {
  if (bevel == Bevel::Raised) Frame3D(p, rect, clBtnHighlight, clBtnShadow);
  if (bevel == Bevel::Lowered) Frame3D(p, rect, clBtnShadow, clBtnHighlight);
}

// One-pixel outline of `rect` in `color`.
void FrameRect(QPainter& p, const QRect& rect, const QColor& color) {
  QRect r = rect;
  Frame3D(p, r, color, color);
}

}  // namespace

BevelPanel::BevelPanel(QWidget* parent, Bevel outer, Bevel inner, const QColor& color)
    : QWidget(parent), outer_(outer), inner_(inner) {
  SetColor(*this, QPalette::Window, color);
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect rect = this->rect();
  DrawBevel(p, rect, outer_);
  DrawBevel(p, rect, inner_);
  p.fillRect(rect, palette().color(QPalette::Window));
}

ClassicGroupBox::ClassicGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void ClassicGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setFont(font());
  const QFontMetrics metrics(font());
  const int text_height = metrics.height();
  // The etched frame: a highlight outline one pixel right and down of the
  // shadow outline; the top line runs through the middle of the title.
  const QRect frame(0, text_height / 2 - 1, width(), height() - (text_height / 2 - 1));
  FrameRect(p, frame.adjusted(1, 1, 0, 0), clBtnHighlight);
  FrameRect(p, frame.adjusted(0, 0, -1, -1), clBtnShadow);
  if (title().isEmpty()) return;
  const QRect text_rect(8, 0, metrics.horizontalAdvance(title()), text_height);
  p.fillRect(text_rect, palette().color(QPalette::Window));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

AutoSizeLabel::AutoSizeLabel(QWidget* parent) : QLabel(parent) {
  setMargin(0);
  setIndent(0);
}

void AutoSizeLabel::SetCaption(const QString& caption) {
  setText(caption);
  const QFontMetrics metrics(font());
  resize(metrics.horizontalAdvance(caption.isEmpty() ? QStringLiteral(" ") : caption), height());
}

QPoint DesktopCentre(const QSize& size) {
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
  return QPoint((desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2);
}

}  // namespace pivrel::app
