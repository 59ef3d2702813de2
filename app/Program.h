// One run of the program: its state, its platform, its three windows, and
// how the run starts, ends and shows what went wrong.
#pragma once

#include <QApplication>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "app/ErrorDisplay.h"
#include "app/NativePlatform.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/Unit3.h"
#include "relay/AppState.h"

namespace pivrel::app {

class QuitSignals;
class WindowInputFilter;

class Program {
 public:
  // `boxes` puts every message box of the run on the screen; `title` is the
  // caption of the exception display. Needs the application object.
  Program(BoxPresenter& boxes, std::string title);
  // Destroys the windows, the last created first (Form3, Form2, Form1), then
  // releases the devices and the platform.
  ~Program();

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up up to the message loop: takes the platform, creates Form1
  // (layout, settings, devices), then Form2 and Form3, all hidden. Throws
  // what a construction throws; the windows made so far are then gone.
  void CreateWindows(PlatformServices services);

  // Shows Form1 (whose first showing puts up the splash first) and runs the
  // message loop until the application is told to terminate.
  void Run();

  // Tells the application to terminate: a modal window that is up (the
  // splash, the prompt, a message box) closes at once and its showing call
  // returns; the message loops end.
  void Terminate();

  // The session ends or a quit signal came: the relay lets go of what it
  // holds, then the run ends without FormClose.
  void EndSession();

  ExceptionDisplay& Exceptions() { return exceptions_; }
  relay::ErrorBox& Errors() { return errors_; }
  relay::AppState& State() { return state_; }
  TForm1* Form1() const { return form1_.get(); }
  TForm2* Form2() const { return form2_.get(); }
  TForm3* Form3() const { return form3_.get(); }
  bool Terminating() const { return terminating_; }

  // Destroys the windows that exist, the last created first.
  void DestroyWindows();

 private:
  ExceptionDisplay exceptions_;
  ErrorBoxOnScreen errors_;
  PlatformServices services_;
  relay::AppState state_;  // its devices go before the platform
  std::unique_ptr<WindowInputFilter> input_filter_;
  std::unique_ptr<QuitSignals> quit_signals_;
  QObject connections_;  // context of the application's signals; gone with the run
  std::unique_ptr<TForm1> form1_;
  std::unique_ptr<TForm2> form2_;
  std::unique_ptr<TForm3> form3_;
  bool terminating_ = false;
};

// The entry routine of the program after the application object exists:
// start-up with `make_platform`, the message loop, and the fallback that
// shows an error escaping the start-up. Returns 0 in every case.
int RunProject1(Program& program, const std::function<PlatformServices()>& make_platform);

// The look every window of the program shares: the Fusion style with the
// classic palette, the program icon, and Tahoma. Call once after the
// application object exists.
void SetUpApplicationLook();

}  // namespace pivrel::app
