// The entry routine: the application object, the look, then the run
// (Form1 with the settings and devices, Form2, Form3, the splash, the
// message loop). Returns 0 in every case, also after a failed start.
#include <QCoreApplication>
#include <QString>

#include <clocale>
#include <memory>

#include "app/ErrorDisplay.h"
#include "app/NativePlatform.h"
#include "app/PivrelApplication.h"
#include "app/Program.h"
#include "app/TestHooks.h"

int main(int argc, char** argv) {
  pivrel::app::PivrelApplication application(argc, argv);
  // The engine's time stamps follow the user's time format.
  std::setlocale(LC_TIME, "");
  pivrel::app::SetUpApplicationLook();

  pivrel::app::QtBoxPresenter boxes;
  pivrel::app::Program program(
      boxes, pivrel::app::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
  application.SetExceptionDisplay(&program.Exceptions());

  // Automated tests of the real program only.
  std::unique_ptr<pivrel::app::QuitAfter> quit_after;
  std::unique_ptr<pivrel::app::ScreenshotTour> screenshots;
  std::unique_ptr<pivrel::app::ScriptRunner> script;
  bool quit_given = false;
  const int quit_ms = qEnvironmentVariableIntValue("PIVREL_QUIT_AFTER_MS", &quit_given);
  if (quit_given && quit_ms >= 0) quit_after = std::make_unique<pivrel::app::QuitAfter>(program, quit_ms);
  const QString screenshot_folder = qEnvironmentVariable("PIVREL_SCREENSHOT_DIR");
  if (!screenshot_folder.isEmpty()) {
    screenshots = std::make_unique<pivrel::app::ScreenshotTour>(program, screenshot_folder);
  }
  const QString script_file = qEnvironmentVariable("PIVREL_TEST_SCRIPT");
  if (!script_file.isEmpty()) script = std::make_unique<pivrel::app::ScriptRunner>(program, script_file);

  const int result = pivrel::app::RunProject1(program, pivrel::app::CreateNativePlatform);
  application.SetExceptionDisplay(nullptr);
  return result;
}
