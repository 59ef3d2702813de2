// The capture's prompt: a small borderless strip above all other windows
// that tells the user what to press and that Esc cancels. Shown modally
// without a loop of its own, so the timers keep driving the program while it
// is up; what Esc does is the session's.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

#include "app/ClassicLook.h"

class QKeyEvent;

namespace pivrel::app {

class CapturePrompt final : public QDialog {
 public:
  explicit CapturePrompt(QWidget* parent = nullptr);

  // Esc pressed while the prompt has the focus. Other keys do nothing; the
  // window itself never closes on a key.
  std::function<void()> on_escape;

  // Puts the prompt up with `text` (its control takes the width of the
  // text); while it is up only a new text.
  void Show(const QString& text);
  void Hide();
  QString Text() const { return prompt_->text(); }

  // Placed centred on the desktop the first time it is shown; later
  // showings keep the position it has.
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}  // Esc is handled above, never by the dialog

 private:
  AutoSizeLabel* prompt_;
  CentredOnFirstShow centring_;
};

}  // namespace pivrel::app
