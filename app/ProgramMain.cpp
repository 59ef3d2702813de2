#include "app/ProgramMain.h"

#include <QCoreApplication>

#include <clocale>

#include "app/ErrorDisplay.h"
#include "app/LinuxProgramPlatform.h"
#include "app/PivrelApplication.h"
#include "app/ProgramRun.h"

namespace pivrel::app {

int RunPivrel(int& argc, char** argv, const RunAttachment& before_start, const PlatformAdjustment& adjust_platform) {
  PivrelApplication application(argc, argv);
  // The engine's time stamps follow the user's time format.
  std::setlocale(LC_TIME, "");
  SetUpApplicationLook();

  QtBoxPresenter boxes;
  ProgramPlatform platform = CreateLinuxProgramPlatform();
  if (adjust_platform) adjust_platform(platform);
  ProgramRun run(boxes, ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()), std::move(platform));
  application.SetExceptionDisplay(&run.Exceptions());
  std::shared_ptr<void> attachment = before_start ? before_start(run) : nullptr;
  const int status = run.Exec();
  attachment.reset();
  application.SetExceptionDisplay(nullptr);
  return status;
}

}  // namespace pivrel::app
