#include "app/ProgramMain.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ErrorDisplay.h"
#include "app/GraphicalSession.h"
#include "app/LinuxProgramPlatform.h"
#include "app/PivrelApplication.h"
#include "app/ProgramRun.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "platform/linux/SettingsFile.h"

namespace pivrel::app {

namespace {

// How long a later start waits for the running Pivrel to answer.
constexpr std::chrono::seconds kHandOverTimeout{10};

}  // namespace

int RunPivrel(int& argc, char** argv, const RunAttachment& before_start, const PlatformAdjustment& adjust_platform) {
  // From the first moment on, a quit signal ends the run as a close does.
  QuitSignals::CatchFromNowOn();

  const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (command.action) {
    case CommandLine::Action::Help: std::fputs(Usage().c_str(), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(VersionLine().c_str(), stdout); return 0;
    case CommandLine::Action::Refused: std::fputs(command.refusal.c_str(), stderr); return 2;
    case CommandLine::Action::Run: break;
  }
  if (const auto missing = MissingGraphicalSession(command)) {
    std::fprintf(stderr, "%s\n", missing->c_str());
    return 1;
  }

  PivrelApplication application(argc, argv);
  // Before any device exists: a later start only hands over to the first.
  SingleInstance instance(platform::gnu_linux::DefaultSettingsPath());
  if (instance.AnotherRuns()) {
    instance.AskToShow(kHandOverTimeout);
    return 0;
  }

  // The engine's time stamps follow the user's time format.
  std::setlocale(LC_TIME, "");
  SetUpApplicationLook();

  QtBoxPresenter boxes;
  ProgramPlatform platform = CreateLinuxProgramPlatform();
  if (adjust_platform) adjust_platform(platform);
  ProgramRun run(boxes, ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()), std::move(platform));
  instance.Serve([&run] { run.Main().RestoreFromTray(); });
  application.SetExceptionDisplay(&run.Exceptions());
  std::shared_ptr<void> attachment = before_start ? before_start(run) : nullptr;
  const int status = run.Exec();
  attachment.reset();
  application.SetExceptionDisplay(nullptr);
  return status;
}

}  // namespace pivrel::app
