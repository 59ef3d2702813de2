// The three windows as laid out: names, kinds, places, texts, fonts,
// colours, bevels, cursors, window settings and tab order.
#include <QAction>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/CapturePrompt.h"
#include "app/ClassicLook.h"
#include "app/SplashWindow.h"

namespace pivrel::testing {
namespace {

using namespace app::colors;
using app::Bevel;

QWidget* Find(QWidget& window, const char* name) {
  if (window.objectName() == QLatin1String(name)) return &window;
  return window.findChild<QWidget*>(QString::fromLatin1(name));
}

std::string TextOf(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return "";
}

enum class Kind { Panel, Memo, GroupBox, PushButton, Label, RadioButton };

bool IsKind(QWidget* widget, Kind kind) {
  switch (kind) {
    case Kind::Panel: return dynamic_cast<app::BevelPanel*>(widget) != nullptr;
    case Kind::Memo: return qobject_cast<QPlainTextEdit*>(widget) != nullptr;
    case Kind::GroupBox: return dynamic_cast<app::ClassicGroupBox*>(widget) != nullptr;
    case Kind::PushButton: return qobject_cast<QPushButton*>(widget) != nullptr;
    case Kind::Label: return qobject_cast<QLabel*>(widget) != nullptr;
    case Kind::RadioButton: return qobject_cast<QRadioButton*>(widget) != nullptr;
  }
  return false;
}

struct Placed {
  const char* name;
  Kind kind;
  const char* parent;
  QRect geometry;
  const char* text;
  const char* tooltip;
};

class LayoutTest : public AppTest {};

TEST_F(LayoutTest, MainWindowControls) {
  Start();
  const Placed controls[] = {
      {"Panel1", Kind::Panel, "Form1", {0, 0, 151, 213}, "", ""},
      {"Memo1", Kind::Memo, "Panel1", {1, 1, 150, 56}, "", ""},
      {"GroupBox2", Kind::GroupBox, "Panel1", {1, 58, 150, 41}, " Joystick button ", ""},
      {"Panel5", Kind::Panel, "GroupBox2", {6, 13, 71, 24}, "", ""},
      {"Button2", Kind::PushButton, "Panel5", {3, 3, 65, 18}, "Set Button", "Set a joystick button"},
      {"Panel6", Kind::Panel, "GroupBox2", {82, 12, 63, 21}, "", ""},
      {"Panel3", Kind::Panel, "Panel6", {3, 3, 57, 15}, "", ""},
      {"Label2", Kind::Label, "Panel3", {14, 2, 3, 11}, "", ""},
      {"GroupBox1", Kind::GroupBox, "Panel1", {1, 100, 150, 42}, " Virtual input key ", ""},
      {"Panel7", Kind::Panel, "GroupBox1", {6, 13, 71, 24}, "", ""},
      {"Button3", Kind::PushButton, "Panel7", {3, 3, 65, 18}, "Set Key", "Set a keyboard or mouse key"},
      {"Panel4", Kind::Panel, "GroupBox1", {82, 12, 63, 21}, "", ""},
      {"Panel8", Kind::Panel, "Panel4", {3, 3, 56, 15}, "", ""},
      {"Label1", Kind::Label, "Panel8", {9, 2, 3, 11}, "", ""},
      {"GroupBox3", Kind::GroupBox, "Panel1", {0, 142, 151, 31}, " Radio Sounds ", ""},
      {"RadioButton1", Kind::RadioButton, "GroupBox3", {18, 12, 49, 17}, "Enable", ""},
      {"RadioButton2", Kind::RadioButton, "GroupBox3", {88, 12, 49, 17}, "Disable", ""},
      {"Panel2", Kind::Panel, "Panel1", {29, 176, 97, 27}, "", ""},
      {"Button1", Kind::PushButton, "Panel2", {4, 3, 89, 21}, "Bind", "Bind your defined keys !"},
      {"Label4", Kind::Label, "Panel1", {8, 176, 6, 14}, "0", ""},
      {"Label3", Kind::Label, "Panel1", {30, 202, 94, 12}, "(c) Pivrel developers", ""},
  };
  for (const Placed& c : controls) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find(Main(), c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(IsKind(widget, c.kind));
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.parent);
    EXPECT_EQ(widget->geometry(), c.geometry);
    EXPECT_EQ(TextOf(widget), c.text);
    EXPECT_EQ(widget->toolTip().toStdString(), c.tooltip);
  }
  EXPECT_TRUE(Control("Label4").isHidden());
  auto& memo = Control<QPlainTextEdit>("Memo1");
  EXPECT_TRUE(memo.isReadOnly());
  EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(Control<QRadioButton>("RadioButton1").isChecked() && Control<QRadioButton>("RadioButton2").isChecked());
}

TEST_F(LayoutTest, MainWindowFontsResolve) {
  Start();
  struct Font {
    const char* name;
    const char* family;  // the family actually used
    int pixels;
    bool bold;
  };
  const Font fonts[] = {
      {"Form1", "Tahoma", 11, false},       {"Memo1", "Tahoma", 9, false},
      {"GroupBox2", "Tahoma", 9, false},    {"Button2", "Tahoma", 9, false},
      {"Label2", "Tahoma", 9, false},       {"GroupBox1", "Tahoma", 9, false},
      {"Button3", "Tahoma", 9, false},      {"Label1", "Tahoma", 9, false},
      {"GroupBox3", "Tahoma", 9, false},    {"RadioButton1", "Tahoma", 9, false},
      {"RadioButton2", "Tahoma", 9, false}, {"Button1", "Tahoma", 9, true},
  };
  for (const Font& f : fonts) {
    SCOPED_TRACE(f.name);
    QWidget* widget = Find(Main(), f.name);
    ASSERT_NE(widget, nullptr);
    const QFontInfo info(widget->font());
    EXPECT_EQ(info.family().toStdString(), f.family);
    EXPECT_EQ(info.pixelSize(), f.pixels);
    EXPECT_EQ(info.bold(), f.bold);
  }
  // Panel1's font is asked for by name; the desktop substitutes it.
  EXPECT_EQ(Control("Panel1").font().family().toStdString(), "Hemi Head 426");
  EXPECT_EQ(Control("Panel1").font().pixelSize(), 11);
  // Arial is served by its metric-compatible twin.
  const std::string arial = QFontInfo(Control("Label3").font()).family().toStdString();
  EXPECT_TRUE(arial == "Arial" || arial == "Liberation Sans") << arial;
  EXPECT_EQ(Control("Label3").font().pixelSize(), 9);
}

TEST_F(LayoutTest, MainWindowColoursBevelsAndCursors) {
  Start();
  struct Colour {
    const char* name;
    QPalette::ColorRole role;
    QColor color;
  };
  const Colour colours[] = {
      {"Form1", QPalette::Window, clMenu},           {"Panel1", QPalette::Window, clMenu},
      {"Memo1", QPalette::Base, clGray},             {"Memo1", QPalette::Text, clLime},
      {"GroupBox2", QPalette::WindowText, clGray},   {"Panel5", QPalette::Window, clMenu},
      {"Button2", QPalette::ButtonText, clSilver},   {"Button3", QPalette::ButtonText, clSilver},
      {"Panel3", QPalette::Window, clLime},          {"Label2", QPalette::WindowText, clBlack},
      {"GroupBox1", QPalette::WindowText, clGray},   {"Panel7", QPalette::Window, clMenu},
      {"Panel8", QPalette::Window, clLime},          {"Label1", QPalette::WindowText, clBlack},
      {"GroupBox3", QPalette::WindowText, clGray},   {"RadioButton1", QPalette::WindowText, clGray},
      {"RadioButton2", QPalette::WindowText, clGray}, {"Panel2", QPalette::Window, clMenu},
      {"Button1", QPalette::ButtonText, clWindowText}, {"Label3", QPalette::WindowText, clWindowText},
  };
  for (const Colour& c : colours) {
    SCOPED_TRACE(std::string(c.name) + " role " + std::to_string(c.role));
    QWidget* widget = Find(Main(), c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->palette().color(QPalette::Active, c.role), c.color);
  }

  struct Bevels {
    const char* name;
    Bevel outer;
    Bevel inner;
  };
  const Bevels bevels[] = {
      {"Panel1", Bevel::None, Bevel::None},       {"Panel5", Bevel::Raised, Bevel::Raised},
      {"Panel6", Bevel::Raised, Bevel::Lowered},  {"Panel3", Bevel::Lowered, Bevel::None},
      {"Panel7", Bevel::Raised, Bevel::Raised},   {"Panel4", Bevel::Raised, Bevel::Lowered},
      {"Panel8", Bevel::Lowered, Bevel::None},    {"Panel2", Bevel::Lowered, Bevel::Raised},
  };
  for (const Bevels& b : bevels) {
    SCOPED_TRACE(b.name);
    auto* panel = dynamic_cast<app::BevelPanel*>(Find(Main(), b.name));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Outer(), b.outer);
    EXPECT_EQ(panel->Inner(), b.inner);
  }

  for (const char* name : {"Button1", "Button2", "Button3", "RadioButton1", "RadioButton2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Find(Main(), name)->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_EQ(Control<QPlainTextEdit>("Memo1").viewport()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(LayoutTest, MainWindowSettingsTimersTrayAndTabOrder) {
  Start();
  app::MainWindow& form = Main();
  EXPECT_EQ(form.windowTitle(), "Pivrel 1.3.1");
  EXPECT_EQ(form.size(), QSize(151, 213));
  EXPECT_EQ(form.minimumSize(), QSize(151, 213));
  EXPECT_EQ(form.maximumSize(), QSize(151, 213));
  EXPECT_EQ(form.pos(), QPoint(558, 320));
  EXPECT_EQ(qRound(form.windowOpacity() * 255), 230);
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form.windowIcon().isNull());
  EXPECT_EQ(form.windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));

  struct Timer {
    core::SessionTimer timer;
    const char* name;
    int interval;
  };
  for (const Timer& t : {Timer{core::SessionTimer::Relay, "relay", 33},
                         Timer{core::SessionTimer::ControllerCapture, "controller capture", 33},
                         Timer{core::SessionTimer::KeyCapture, "key capture", 50}}) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(Program().Timers().Interval(t.timer), t.interval);
    EXPECT_FALSE(Program().Timers().Running(t.timer));
  }

  QSystemTrayIcon& icon = Program().Tray().Icon();
  EXPECT_TRUE(icon.toolTip().isEmpty());
  EXPECT_EQ(icon.contextMenu(), &Program().Tray().Menu());
  EXPECT_FALSE(icon.icon().isNull());
  EXPECT_EQ(Program().Tray().Menu().objectName(), "PopupMenu1");
  Lines items;
  for (QAction* action : Program().Tray().Menu().actions()) {
    items.push_back(action->objectName().toStdString() + " " + action->text().toStdString());
  }
  EXPECT_EQ(items, (Lines{"Visitus1 Visit us", "Info1 Report a bug", "MicrophoneGate1 Microphone gate", "Exit1 Exit"}));

  // Tab order among the controls that take the focus.
  Lines order;
  QWidget* memo = &Control("Memo1");
  QWidget* widget = memo;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && form.isAncestorOf(widget)) {
      order.push_back(widget->objectName().toStdString());
    }
    widget = widget->nextInFocusChain();
  } while (widget != memo && order.size() < 20);
  EXPECT_EQ(order, (Lines{"Memo1", "Button3", "Button2", "Button1", "RadioButton1", "RadioButton2"}));
}

// How many pixels of `button`'s face, inside its frame, are exactly `color`,
// drawn with its caption as `caption` and without antialiasing, so a
// caption's strokes come out in the pen's colour itself.
int FacePixelsOf(QPushButton& button, const QString& caption, const QColor& color) {
  const QString text = button.text();
  const QFont font = button.font();
  QFont sharp = font;
  sharp.setStyleStrategy(QFont::NoAntialias);
  button.setFont(sharp);
  button.setText(caption);
  QImage image = button.grab().toImage();
  button.setText(text);
  button.setFont(font);
  image = image.copy(image.rect().adjusted(3, 3, -3, -3));
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == color) ++count;
    }
  }
  return count;
}

TEST_F(LayoutTest, SetCaptionsAreDrawnInSilverAndBindInBlack) {
  Start();
  struct Caption {
    const char* name;
    QColor color;
  };
  for (const Caption& c : {Caption{"Button2", clSilver}, Caption{"Button3", clSilver}, Caption{"Button1", clWindowText}}) {
    SCOPED_TRACE(c.name);
    auto& button = Control<QPushButton>(c.name);
    ASSERT_TRUE(button.isEnabled());
    // The strokes of the caption are in its colour; without a caption the
    // face has none of it.
    EXPECT_GT(FacePixelsOf(button, button.text(), c.color), 20);
    EXPECT_EQ(FacePixelsOf(button, QString(), c.color), 0);
  }
}

TEST_F(LayoutTest, GroupBoxTitleSitsOnTheFramesTopLine) {
  Start();
  auto& box = Control<app::ClassicGroupBox>("GroupBox2");
  const QImage image = box.grab().toImage();
  const int line = QFontMetrics(box.font()).height() / 2 - 1;  // the frame's top line
  const int title_end = 8 + QFontMetrics(box.font()).horizontalAdvance(box.title());
  // The etched line runs left of the title and right of it, not through it.
  EXPECT_EQ(image.pixelColor(3, line), clBtnShadow);
  EXPECT_EQ(image.pixelColor(3, line + 1), clBtnHighlight);
  EXPECT_EQ(image.pixelColor(title_end + 4, line), clBtnShadow);
  for (int x = 8; x < title_end; ++x) EXPECT_NE(image.pixelColor(x, line), clBtnShadow) << x;
  // Above the line: the box's own background, no frame.
  EXPECT_EQ(image.pixelColor(3, 0), clMenu);
  // The title is drawn: some pixels of its text colour.
  int text_pixels = 0;
  for (int x = 8; x < title_end; ++x) {
    for (int y = 0; y < line * 2 + 2; ++y) {
      if (image.pixelColor(x, y) != clMenu) ++text_pixels;
    }
  }
  EXPECT_GT(text_pixels, 20);
}

TEST(PromptLayout, StripWithPromptAndCancelHint) {
  app::CapturePrompt form;
  EXPECT_EQ(form.objectName(), "Form2");
  EXPECT_EQ(form.size(), QSize(219, 32));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(form.palette().color(QPalette::Window), clActiveBorder);
  EXPECT_TRUE(form.isHidden());

  struct Label {
    const char* name;
    QRect geometry;
    const char* text;
    int pixels;
    QColor color;
  };
  for (const Label& l : {Label{"StaticText1", {8, 0, 32, 20}, "Text", 13, clWindowText},
                         Label{"Label1", {54, 18, 106, 13}, "Press Esc to cancel", 11, clRed}}) {
    SCOPED_TRACE(l.name);
    auto& label = Named<QLabel>(form, l.name);
    EXPECT_EQ(label.geometry(), l.geometry);
    EXPECT_EQ(label.text().toStdString(), l.text);
    const QFontInfo info(label.font());
    EXPECT_EQ(info.family(), "Tahoma");
    EXPECT_EQ(info.pixelSize(), l.pixels);
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), l.color);
  }

  // The prompt takes the width of its text.
  form.Show("Please press a joystick button !");
  auto& prompt = Named<QLabel>(form, "StaticText1");
  EXPECT_EQ(prompt.text(), "Please press a joystick button !");
  EXPECT_EQ(prompt.width(), QFontMetrics(prompt.font()).horizontalAdvance("Please press a joystick button !"));
  EXPECT_EQ(prompt.pos(), QPoint(8, 0));
  form.Hide();
}

TEST(SplashLayout, BlackBorderlessWindowSizedToItsPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage other(100, 50, QImage::Format_RGB32);
  other.fill(Qt::red);
  const QString other_path = dir.filePath("other.png");
  ASSERT_TRUE(other.save(other_path));

  struct Case {
    const char* name;
    QString picture;
    QSize size;
  };
  for (const Case& c : {Case{"the program's picture", QString(), {328, 247}}, Case{"another size", other_path, {100, 50}}}) {
    SCOPED_TRACE(c.name);
    auto form = c.picture.isEmpty() ? std::make_unique<app::SplashWindow>() : std::make_unique<app::SplashWindow>(c.picture);
    EXPECT_EQ(form->objectName(), "Form3");
    EXPECT_EQ(form->size(), c.size);
    auto& image = Named<QLabel>(*form, "Image1");
    EXPECT_EQ(image.geometry(), QRect(QPoint(0, 0), c.size));
    EXPECT_EQ(image.alignment(), Qt::AlignCenter);
    EXPECT_FALSE(image.pixmap().isNull());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->palette().color(QPalette::Window), clBlack);
    EXPECT_EQ(form->Duration(), 4000);
    EXPECT_FALSE(form->TimerRunning());
  }
}

}  // namespace
}  // namespace pivrel::testing
