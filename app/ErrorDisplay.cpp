#include "app/ErrorDisplay.h"

#include <QMessageBox>

#include <exception>

namespace pivrel::app {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtBoxPresenter::ShowCritical(const QString& caption, const QString& text) {
  QMessageBox::critical(nullptr, caption, text);
}

void ErrorBoxOnScreen::ShowError(std::string_view text) {
  presenter_.ShowCritical(QString::fromLatin1(kErrorBoxCaption), FromUtf8(text));
}

std::string WithFinalPeriod(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

std::string ApplicationTitle(std::string_view executable_path) {
  const std::size_t slash = executable_path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? executable_path : executable_path.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return {};
  // Lower-case by characters, not bytes, so a non-ASCII name stays whole.
  const QString title = FromUtf8(name);
  const qsizetype first_length = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
  return (title.left(first_length) + title.mid(first_length).toLower()).toStdString();
}

void ExceptionDisplay::Show(std::string_view message) {
  presenter_.ShowCritical(FromUtf8(title_), FromUtf8(WithFinalPeriod(message)));
}

void ExceptionDisplay::ShowCurrentException() noexcept {
  try {
    std::string message;
    try {
      throw;
    } catch (const std::exception& error) {
      message = error.what();
    } catch (...) {
    }
    Show(message);
  } catch (...) {
    // The display itself failed (out of memory): nothing is left to show it.
  }
}

}  // namespace pivrel::app
