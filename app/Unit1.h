// The main window Form1: the task monitor, the bound controller button and
// key with their "Set" buttons, the radio-sounds switch and the
// "Bind"/"Unbind" toggle, the relay and capture timers, and the
// notification-area icon with its menu.
//
// Its construction is the program's start: layout (the tray icon is added
// then), settings, native window, input devices. Closing it switches the
// relay off, releases the devices and ends the program.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ClassicLook.h"
#include "app/ErrorDisplay.h"
#include "platform/DeviceLayer.h"
#include "platform/EventSink.h"
#include "platform/SoundPlayer.h"
#include "relay/AppState.h"
#include "relay/Capture.h"
#include "relay/MainWindowControls.h"
#include "relay/Notices.h"
#include "relay/RelayEngine.h"
#include "settings/SettingsStore.h"

namespace pivrel::app {

class TForm3;
class TForm2;

// The maker's addresses, opened from the tray menu, and the credit line.
inline constexpr const char* kWebAddress = "pivrel.example.org";  // a host name alone
inline constexpr const char* kMailAddress = "mailto:bugs@pivrel.example.org";
inline constexpr const char* kCreditLine = "(c) Pivrel developers";

inline constexpr const char* kCaption = "Pivrel 1.3.1";

// The program's icon in 16, 32 and 48 px (window, application and tray).
QIcon ProgramIcon();

// Whether an activation of the tray icon restores the window: a double click
// always; a single activation only on StatusNotifier hosts, which report no
// double clicks.
bool RestoresWindow(QSystemTrayIcon::ActivationReason reason, bool status_notifier_host);

// What a mouse event on the icon does in an X11 embedding tray, where the
// program sees the clicks itself: the menu opens when the right button is
// let go (Qt alone opens it on the press), and a double click of the left,
// right or middle button restores the window (Qt alone counts the left one).
enum class TrayMouseAction { PassOn, Swallow, OpenMenu, Restore };
TrayMouseAction TrayMouseActionFor(QEvent::Type type, Qt::MouseButton button);

// What the main window is given by the run that owns it. Everything must
// outlive the window.
struct Form1Context {
  relay::AppState& state;
  platform::InputRootFactory create_input_root;
  platform::EventSink& sink;
  platform::SoundPlayer& sound;
  // Task monitor lines about the output method, logged after the device lines.
  std::vector<std::string> startup_lines;
  ExceptionDisplay& exceptions;  // the application's exception display
  relay::ErrorBox& errors;       // the "Pivrel" boxes
  // Tells the application to terminate; called once, after FormClose.
  std::function<void()> terminate;
};

class TForm1 final : public QWidget,
                     public relay::MainWindowControls,
                     public relay::TaskMonitor,
                     public settings::SettingsView,
                     public relay::CaptureWindows {
 public:
  // Lays the window out, loads the settings, creates the native window and
  // starts the input devices. Throws what LoadSettings throws (SettingsError,
  // relay::ConvertError); the window is then gone and nothing was started.
  explicit TForm1(Form1Context context);
  ~TForm1() override;

  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Controls and components, named as in the layout; owned by the window.
  BevelPanel* Panel1;
  QPlainTextEdit* Memo1;  // the task monitor
  ClassicGroupBox* GroupBox2;
  BevelPanel* Panel5;
  QPushButton* Button2;  // "Set Button"
  BevelPanel* Panel6;
  BevelPanel* Panel3;
  AutoSizeLabel* Label2;  // the bound controller button
  ClassicGroupBox* GroupBox1;
  BevelPanel* Panel7;
  QPushButton* Button3;  // "Set Key"
  BevelPanel* Panel4;
  BevelPanel* Panel8;
  AutoSizeLabel* Label1;  // the bound key or mouse button
  ClassicGroupBox* GroupBox3;
  QRadioButton* RadioButton1;  // "Enable"
  QRadioButton* RadioButton2;  // "Disable"
  BevelPanel* Panel2;
  QPushButton* Button1;  // "Bind" / "Unbind"
  QLabel* Label4;        // hidden: "1" while the relay is switched on
  QLabel* Label3;        // the credit line
  QTimer* Timer1;        // the relay, 33 ms
  QTimer* SetTimer1;     // the controller-button capture, 33 ms
  QTimer* SetTimer2;     // the key or mouse-button capture, 50 ms
  QSystemTrayIcon* TrayIcon1;
  QMenu* PopupMenu1;
  QAction* Visitus1;
  QAction* Info1;
  QAction* Exit1;

  // The splash shown by the first showing; set once after it is created.
  void AttachSplash(TForm3* splash) { splash_ = splash; }
  // The prompt of the capture; set once after it is created (nullptr
  // before it is destroyed).
  void AttachPrompt(TForm2* prompt);

  // Event handlers.
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void SetTimer1Timer();
  void SetTimer2Timer();
  void Visitus1Click();
  void Info1Click();
  void Exit1Click();
  void Timer1Timer();
  void FormShow();
  void FormClose();

  // relay::TaskMonitor
  void AppendLogLine(std::string_view line) override;
  // relay::MainWindowControls
  void SetButtonEnabled(relay::CommandButton button, bool enabled) override;
  void SetTimerEnabled(relay::WindowTimer timer, bool enabled) override;
  bool IsTimerEnabled(relay::WindowTimer timer) const override;
  // settings::SettingsView
  void SetKeyLabel(std::string_view caption) override;
  void SetButtonLabel(std::string_view caption) override;
  void CheckSoundRadio(bool enable) override;
  // relay::CaptureWindows (with SetKeyLabel and SetButtonLabel above)
  std::string Label4Caption() const override;
  void SetPromptText(std::string_view text) override;
  bool PromptShowing() const override;
  void ShowPromptModal() override;
  void ClosePrompt() override;

  // The user's session ends or a quit signal came: the relay stops and lets
  // go of what it holds, without FormClose and without a log line.
  void StopRelayAtSessionEnd();

  relay::RelayEngine& Engine() { return engine_; }
  // FormClose has run.
  bool Closed() const { return closed_; }
  // The window has been put on the screen once (after the splash).
  bool ShownOnce() const { return shown_once_; }

  // Shows the window from the tray: un-minimised, in front.
  void RestoreFromTray();

  // The first showing runs FormShow (the splash) before the window is put on
  // the screen; a close meanwhile leaves it hidden.
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Watches the embedded tray icon's mouse events (see TrayMouseActionFor).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer* TimerOf(relay::WindowTimer timer) const;
  void CreateLayout();
  void CreateTray();
  void CheckTrayHost();
  // Runs an event handler. What escapes it is shown by the exception display
  // or, while the settings load, kept for the constructor to throw.
  template <class Handler>
  void Handle(Handler&& handler) noexcept {
    try {
      handler();
    } catch (...) {
      if (loading_) {
        if (!load_failure_) load_failure_ = std::current_exception();
      } else {
        context_.exceptions.ShowCurrentException();
      }
    }
  }

  Form1Context context_;
  relay::AppState& state_;
  relay::RelayEngine engine_;
  relay::Capture capture_;
  TForm2* prompt_ = nullptr;
  int ticks_in_progress_[2] = {0, 0};  // of SetTimer1, SetTimer2
  std::unique_ptr<QMenu> menu_;  // a popup of its own, never blocked by a modal window
  QTimer* tray_check_;
  TForm3* splash_ = nullptr;
  bool tray_host_ = false;
  bool status_notifier_host_ = false;
  bool loading_ = false;
  std::exception_ptr load_failure_;
  bool first_show_ = true;
  bool shown_once_ = false;
  bool closed_ = false;
};

}  // namespace pivrel::app
