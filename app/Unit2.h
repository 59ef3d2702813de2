// The prompt window Form2: a small borderless strip above all other windows
// that tells the user what to press and that Esc cancels. The capture puts
// its prompt in and shows it modally; what Esc does is the capture's.
#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

#include "app/ClassicLook.h"

class QKeyEvent;

namespace pivrel::app {

class TForm2 final : public QDialog {
 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Controls, named as in the layout; owned by the window.
  AutoSizeLabel* StaticText1;  // the prompt
  QLabel* Label1;              // "Press Esc to cancel"

  // The key-down notification: the capture's key handler. The window itself
  // never closes on a key, not even on Esc.
  std::function<void(QKeyEvent& event)> OnKeyDown;

  // Replaces the prompt; the control takes the width of its text.
  void SetPromptText(const QString& text);

  // Placed centred on the desktop the first time it is shown; later
  // showings keep the position it has.
  void setVisible(bool visible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool placed_ = false;
};

}  // namespace pivrel::app
