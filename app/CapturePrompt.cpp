#include "app/CapturePrompt.h"

#include <QKeyEvent>

namespace pivrel::app {

using namespace colors;

CapturePrompt::CapturePrompt(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form2");
  setWindowModality(Qt::ApplicationModal);
  setPalette(ClassicPalette());
  setAutoFillBackground(true);
  SetColor(*this, QPalette::Window, clActiveBorder);
  setFixedSize(219, 32);

  prompt_ = new AutoSizeLabel(this);
  prompt_->setObjectName("StaticText1");
  prompt_->setFont(LayoutFont("Tahoma", 13, true));
  SetColor(*prompt_, QPalette::WindowText, clWindowText);
  prompt_->setText("Text");
  prompt_->setGeometry(8, 0, 32, 20);

  auto* hint = new QLabel("Press Esc to cancel", this);
  hint->setObjectName("Label1");
  hint->setFont(LayoutFont("Tahoma", 11, true));
  SetColor(*hint, QPalette::WindowText, clRed);
  hint->setGeometry(54, 18, 106, 13);
}

void CapturePrompt::Show(const QString& text) {
  prompt_->SetCaption(text);
  if (!isVisible()) show();
}

void CapturePrompt::Hide() {
  if (isVisible()) hide();
}

void CapturePrompt::setVisible(bool visible) {
  centring_.BeforeSetVisible(*this, visible);
  QDialog::setVisible(visible);
}

void CapturePrompt::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (event->key() == Qt::Key_Escape && on_escape) on_escape();
}

}  // namespace pivrel::app
