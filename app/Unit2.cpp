#include "app/Unit2.h"

#include <QKeyEvent>

namespace pivrel::app {

using namespace colors;

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form2");
  setPalette(ClassicPalette());
  setAutoFillBackground(true);
  SetColor(*this, QPalette::Window, clActiveBorder);
  setFixedSize(219, 32);

  StaticText1 = new AutoSizeLabel(this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setFont(LayoutFont("Tahoma", 13, true));
  SetColor(*StaticText1, QPalette::WindowText, clWindowText);
  StaticText1->setText("Text");
  StaticText1->setGeometry(8, 0, 32, 20);

  Label1 = new QLabel("Press Esc to cancel", this);
  Label1->setObjectName("Label1");
  Label1->setFont(LayoutFont("Tahoma", 11, true));
  SetColor(*Label1, QPalette::WindowText, clRed);
  Label1->setGeometry(54, 18, 106, 13);
}

void TForm2::SetPromptText(const QString& text) { StaticText1->SetCaption(text); }

void TForm2::setVisible(bool visible) {
  if (visible && !placed_ && isHidden()) {
    placed_ = true;
    move(DesktopCentre(frameGeometry().size()));
  }
  QDialog::setVisible(visible);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (OnKeyDown) OnKeyDown(*event);
}

}  // namespace pivrel::app
