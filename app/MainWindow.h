// The main window: the task monitor, the bound controller button and key with
// their "Set" buttons, the radio-sounds switch and the "Bind"/"Unbind"
// toggle. A view: it shows what it is told and hands the user's actions to
// whoever wired it; it owns no program state.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>
#include <string_view>

#include "app/ClassicLook.h"

namespace pivrel::app {

inline constexpr const char* kCaption = "Pivrel 1.3.1";
inline constexpr const char* kCreditLine = "(c) Pivrel developers";

// The program's icon in 16, 32 and 48 px (window, application and tray).
QIcon ProgramIcon();

// What the user does in the window. Each may be empty.
struct MainWindowActions {
  std::function<void()> toggle_bound;        // "Bind" / "Unbind"
  std::function<void()> capture_button;      // "Set Button"
  std::function<void()> capture_key;         // "Set Key"
  std::function<void(bool)> choose_sounds;   // "Enable" (true) or "Disable" became checked
  std::function<void()> close;               // close box, system menu, "Exit": once
  std::function<void()> before_first_show;   // runs (the splash) before the window first appears
  std::function<bool()> tray_icon_shown;     // minimising hides into the tray only when true
};

class MainWindow final : public QWidget {
 public:
  MainWindow();

  void SetActions(MainWindowActions actions) { actions_ = std::move(actions); }

  void AppendLine(std::string_view line);
  void ShowControllerButtonLabel(std::string_view text);
  void ShowKeyLabel(std::string_view text);
  void ShowBound(bool bound);
  void EnableCommands(bool enabled);
  // Checks one radio button without running the choice.
  void ShowSoundsEnabled(bool enabled);

  // Shows the window from the tray: un-minimised, in front. Nothing before
  // its first showing or after it closed.
  void RestoreFromTray();
  // The window has been put on the screen once (after the splash).
  bool ShownOnce() const { return shown_once_; }
  // The close sequence has run.
  bool Closed() const { return closed_; }
  // The window system destroyed the window: it counts as closed, without a
  // close event (there is no window left to ask).
  void MarkGone() { closed_ = true; }

  // The first showing runs before_first_show first; a close meanwhile
  // leaves the window hidden.
  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateLayout();

  MainWindowActions actions_;
  QPlainTextEdit* task_monitor_;
  QPushButton* set_button_;
  AutoSizeLabel* button_label_;
  QPushButton* set_key_;
  AutoSizeLabel* key_label_;
  QRadioButton* sounds_on_;
  QRadioButton* sounds_off_;
  QPushButton* bind_;
  QLabel* bound_mark_;  // hidden: "1" while bound, for accessibility tools
  bool first_show_ = true;
  bool shown_once_ = false;
  bool closed_ = false;
};

}  // namespace pivrel::app
