// The notification-area icon and its menu ("Visit us", "Report a bug",
// "Microphone gate", "Exit"). The icon shows an open microphone while the
// gate lets sound through. A double click restores the main window; letting the right button
// go opens the menu. Works with StatusNotifier hosts and X11 embedding trays,
// and with none: the icon appears as soon as a host is there.
#pragma once

#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/TrayHostWatch.h"

namespace pivrel::app {

class MainWindow;

// The maker's addresses, opened from the menu.
inline constexpr const char* kWebAddress = "pivrel.example.org";  // a host name alone
inline constexpr const char* kMailAddress = "mailto:bugs@pivrel.example.org";

// The tray icon while the microphone gate has the microphone open.
QIcon OpenMicrophoneIcon();

// Whether an activation of the icon restores the window: a double click
// always; a single activation only on StatusNotifier hosts, which report no
// double clicks.
bool RestoresWindow(QSystemTrayIcon::ActivationReason reason, bool status_notifier_host);

// What a mouse event on the icon does in an X11 embedding tray, where the
// program sees the clicks itself: the menu opens when the right button is
// let go (Qt alone opens it on the press), and a double click of the left,
// right or middle button restores the window (Qt alone counts the left one).
enum class TrayMouseAction { PassOn, Swallow, OpenMenu, Restore };
TrayMouseAction TrayMouseActionFor(QEvent::Type type, Qt::MouseButton button);

class TrayIcon final : public QObject {
 public:
  // `window` must outlive the icon. `exit` runs when "Exit" is chosen.
  TrayIcon(MainWindow& window, std::function<void()> exit);
  ~TrayIcon() override;

  // Runs with the new state when the user switches "Microphone gate".
  void SetMicrophoneGateChoice(std::function<void(bool on)> choose) { choose_gate_ = std::move(choose); }
  // Checks "Microphone gate" without choosing it.
  void ShowMicrophoneGate(bool on);
  // The open-microphone icon while `open`, the program's icon otherwise.
  void ShowMicrophoneOpen(bool open);
  bool ShowsMicrophoneOpen() const { return microphone_open_; }

  // The icon is on the screen in a tray.
  bool Shown() const;
  // The program is ending: no menu opens any more and no host is looked for.
  void Retire();

  // For tools that drive the icon from outside (tests, accessibility).
  QSystemTrayIcon& Icon() { return *icon_; }
  QMenu& Menu() { return *menu_; }

 protected:
  // Watches the embedded icon's mouse events (see TrayMouseActionFor).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CheckHost();

  MainWindow& window_;
  std::function<void()> exit_;
  std::function<void(bool)> choose_gate_;
  QAction* gate_item_ = nullptr;
  bool microphone_open_ = false;
  // A popup of its own, never blocked by a modal window.
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<TrayHostWatch> host_watch_;
  // A host that announced itself may take a moment to accept icons.
  QTimer host_settle_;
  bool host_ = false;
  bool status_notifier_host_ = false;
  bool retired_ = false;
};

}  // namespace pivrel::app
