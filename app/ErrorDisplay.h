// The program's message boxes: the "Pivrel" error box the session raises, and
// the application's exception display, which shows an error that escaped an
// event handler or the start-up.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <utility>


namespace pivrel::app {

// Puts a modal message box with the error icon and one OK button on the
// screen, owned by no window, and returns when the user has closed it. Timers
// keep ticking meanwhile. Tests record instead.
class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  virtual void ShowCritical(const QString& caption, const QString& text) = 0;
};

// The real boxes: QMessageBox::critical.
class QtBoxPresenter final : public BoxPresenter {
 public:
  void ShowCritical(const QString& caption, const QString& text) override;
};

inline constexpr const char* kErrorBoxCaption = "Pivrel";

// The program's own error box: caption "Pivrel".
class ErrorBoxOnScreen final {
 public:
  explicit ErrorBoxOnScreen(BoxPresenter& presenter) : presenter_(presenter) {}
  void ShowError(std::string_view text);

 private:
  BoxPresenter& presenter_;
};

// The exception message as the display shows it: a "." is appended when the
// last byte sorts after "." (0x2E); an empty message stays empty.
std::string WithFinalPeriod(std::string_view message);

// The application title: the executable's file name without folder and
// extension, its first character unchanged and the later ones lower-cased.
std::string ApplicationTitle(std::string_view executable_path);

// The application's exception display: a box captioned with the application
// title showing the error's message.
class ExceptionDisplay {
 public:
  ExceptionDisplay(BoxPresenter& presenter, std::string title)
      : presenter_(presenter), title_(std::move(title)) {}

  void Show(std::string_view message);

  // Shows the exception being handled: a std::exception's what(), any other
  // type with an empty message. Call only inside a catch block.
  void ShowCurrentException() noexcept;

  // Runs `handler`; an exception escaping it is shown and goes no further,
  // since none may pass through the event loop.
  template <class Handler>
  void Guard(Handler&& handler) noexcept {
    try {
      handler();
    } catch (...) {
      ShowCurrentException();
    }
  }

  const std::string& Title() const { return title_; }

 private:
  BoxPresenter& presenter_;
  std::string title_;
};

}  // namespace pivrel::app
