// Drivers for automated tests of the real program, built only into the test
// build of the program (tests/driver); the shipped program has none. The
// test build starts one when a test asks for it through the environment.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <memory>

#include "platform/fake/ScriptedDevices.h"

namespace pivrel::app {
class ProgramRun;
}

namespace pivrel::testing {

using app::ProgramRun;

// Some time after start, ends the run as the tray menu's "Exit" does. A
// message box that is up then (no controller: "Joystick not found.") is
// dismissed first, as a user would click OK.
class QuitAfter {
 public:
  QuitAfter(ProgramRun& program, int milliseconds);

 private:
  void Step();

  ProgramRun& program_;
  QTimer timer_;
};

// Saves PNG screenshots of what the program puts on the screen into a
// folder: box.png (the first message box, if any), splash.png, main.png (the
// main window), prompt.png (the prompt window, shown directly with the
// controller prompt) and screen.png (the whole screen, tray included),
// writes whether there is a tray host and the icon is shown to tray.txt, and
// ends the run through "Exit". Needs a real window system (X11). The tray
// icon's own behaviour is tested with real pointer input elsewhere
// (tests/app/TrayHostTest.cpp).
class ScreenshotTour {
 public:
  ScreenshotTour(ProgramRun& program, QString folder);

 private:
  enum class Stage { WaitForWindows, Main, Prompt, Done };
  void Step();
  bool Save(const QRect& area, const char* name);
  void Note(const QString& line);

  ProgramRun& program_;
  QString folder_;
  QTimer timer_;
  QElapsedTimer since_;  // since the stage's window appeared
  Stage stage_ = Stage::WaitForWindows;
  bool box_saved_ = false;
  bool splash_saved_ = false;
};

// Runs a script of user actions from a file, one command a line, and
// reports each command it has carried out on stdout as "done <command>", so
// that a test driver outside the program can synchronise with it. The file
// is followed like a log: lines the driver appends later run too, so a
// driver can hand out the next step only once the devices are set. A line
// that is not a command (or an empty one) is reported as "error <line>"
// and ends the run; no command times out (that is the driver's business).
//
//   click Button1|Button2|Button3    a click, as the user's
//   click RadioButton1|RadioButton2  the radio sounds' "Enable" or "Disable"
//   wait main-shown                  the main window is on the screen
//   wait prompt-shown|prompt-hidden  the capture's prompt
//   wait Label1|Label2|Button1 TEXT  the control shows exactly TEXT
//   show Label1|Label2|Button1       reports "Label1=TEXT" and so on
//   wait RadioButton1|RadioButton2 checked|unchecked
//   show RadioButton1|RadioButton2   reports "RadioButton1=checked" or
//                                    "RadioButton1=unchecked"
//   wait line TEXT                   a task monitor line ends with TEXT
//   show Memo1                       reports "Memo1=LINE | LINE | ...": the
//                                    task monitor's lines
//   wait enabled|disabled Button1|Button2|Button3
//                                    the command can (cannot) be clicked
//   quit                             ends the run as the tray's "Exit"
//   pause MS                         reads no command for MS milliseconds,
//                                    so that nothing of the runner wakes the
//                                    program meanwhile (the benchmarks)
//   save Form1|Form2 FILE            a PNG picture of the main window or of
//                                    the capture's prompt (only while it is
//                                    up), as drawn, into FILE (any platform)
//
// For tests of the tray icon, which drive the icon and its menu with real
// pointer input or through the tray host:
//
//   minimise                         minimises the main window, as its
//                                    minimise box does
//   wait main-hidden                 the main window is off the screen
//   wait main-restored               the main window is on the screen (the
//                                    window system shows it), not minimised,
//                                    and the active window
//   wait tray-icon                   the icon is shown and a tray host is there
//   wait menu-shown|menu-hidden      the tray menu is open (on the screen) or not
//   show Form1                       reports "Form1=hidden", "Form1=minimised"
//                                    or "Form1=shown"
//   show TrayIcon1                   reports "TrayIcon1=X Y W H": the icon's
//                                    place on the screen, as the host reports
//                                    it (all 0 when the host does not tell)
//   show Visitus1|Info1|Exit1        reports "Exit1=X Y W H" and so on: the
//                                    item's place on the screen; only while
//                                    the menu is open
//
// For tests of an installed copy, which must find what it was installed
// with:
//
//   show font NAME                   reports "font NAME=FAMILY": the family
//                                    the control NAME of the main window got
//   show sound FILE                  reports "sound FILE=PATH" (or "none"):
//                                    where the sound search finds FILE
//   show icon NAME                   reports "icon NAME=16,32,..." (or
//                                    "none"): the sizes of the themed icon
//
// For tests of the microphone gate:
//
//   choose MicrophoneGate1 on|off    switches the tray menu's "Microphone
//                                    gate" as the user does (nothing when it
//                                    is already so)
//   wait MicrophoneGate1 checked|unchecked
//   wait tray-microphone open|closed the tray icon shows the open microphone
//                                    or the program's icon
//   wait log TEXT                    the task monitor holds the line TEXT
//   show log-count TEXT              reports "log-count TEXT=N": how many
//                                    task monitor lines begin with TEXT
//   save TrayIcon1 FILE              a PNG picture of the tray icon as the
//                                    tray host shows it (a real window
//                                    system with a tray host)
//
// With a scripted controller (the test build started with
// PIVREL_TEST_CONTROLLER=scripted: a 16-button controller that is always
// there, instead of the event nodes):
//
//   hold N[,N...]|none               the controller's buttons held from now on
//
// A message box that comes up is reported as "box <text>" and dismissed, as
// a user would click OK.
class ScriptRunner {
 public:
  // `controller`: the scripted controller's buttons, or null.
  ScriptRunner(ProgramRun& program, const QString& path,
               std::shared_ptr<platform::fake::ControllerScript> controller = nullptr);

 private:
  void Step();
  // Carries out `command` (Form1 exists): true when done, false to try
  // again next step.
  bool Run(const QString& command);
  void Report(const QString& line);
  // Reports `line` and ends the run. Form1 must exist.
  void Fail(const QString& line);

  ProgramRun& program_;
  std::shared_ptr<platform::fake::ControllerScript> controller_;
  QFile file_;
  QByteArray pending_;   // read but not yet a whole line
  QString current_;      // the command waiting to be done
  QString open_error_;   // reported once Form1 exists
  bool have_current_ = false;
  bool stopped_ = false;
  bool paused_ = false;
  QTimer timer_;
};

}  // namespace pivrel::testing
