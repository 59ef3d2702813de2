// The application object: Qt's, with a last line of defence that shows an
// error escaping an event's delivery instead of letting it through the event
// loop (which Qt does not allow).
#pragma once

#include <QApplication>

#include "app/ErrorDisplay.h"

namespace pivrel::app {

class PivrelApplication final : public QApplication {
 public:
  PivrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  // Where escaped errors are shown; null: they are dropped.
  void SetExceptionDisplay(ExceptionDisplay* display) { display_ = display; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  ExceptionDisplay* display_ = nullptr;
};

}  // namespace pivrel::app
