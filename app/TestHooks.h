// Drivers for automated tests of the real program. Project1 starts one only
// when a test asks for it through the environment; a user's run has none.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

namespace pivrel::app {

class Program;

// Some time after start, ends the run as the tray menu's "Exit" does. A
// message box that is up then (no controller: "Joystick not found.") is
// dismissed first, as a user would click OK.
class QuitAfter {
 public:
  QuitAfter(Program& program, int milliseconds);

 private:
  void Step();

  Program& program_;
  QTimer timer_;
};

// Saves PNG screenshots of what the program puts on the screen into a
// folder: box.png (the first message box, if any), splash.png, main.png (the
// main window), prompt.png (the prompt window, shown directly with the
// controller prompt) and screen.png (the whole screen, tray included). Then
// minimises the main window and restores it with a double click on the tray
// icon, writing what happened to tray.txt, and ends the run through "Exit".
// Needs a real window system (X11).
class ScreenshotTour {
 public:
  ScreenshotTour(Program& program, QString folder);

 private:
  enum class Stage { WaitForWindows, Main, Prompt, Minimised, Restored, Done };
  void Step();
  bool Save(const QRect& area, const char* name);
  void Note(const QString& line);

  Program& program_;
  QString folder_;
  QTimer timer_;
  QElapsedTimer since_;  // since the stage's window appeared
  Stage stage_ = Stage::WaitForWindows;
  bool box_saved_ = false;
  bool splash_saved_ = false;
};

}  // namespace pivrel::app
