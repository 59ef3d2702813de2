#include "app/PivrelApplication.h"

namespace pivrel::app {

bool PivrelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (display_ != nullptr) display_->ShowCurrentException();
    return false;
  }
}

}  // namespace pivrel::app
