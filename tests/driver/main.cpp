// The test build of the program: the real program, plus the drivers that
// automated tests switch on through the environment (a script of user
// actions, a tour of screenshots, a timed quit, a scripted controller in
// place of the event nodes). Never installed.
#include <QString>

#include <memory>

#include "app/ProgramMain.h"
#include "app/ProgramRun.h"
#include "driver/ScriptDriver.h"
#include "platform/fake/ScriptedDevices.h"

namespace {

using namespace pivrel::testing;

struct Drivers {
  std::unique_ptr<QuitAfter> quit_after;
  std::unique_ptr<ScreenshotTour> screenshots;
  std::unique_ptr<ScriptRunner> script;
};

// The scripted controller's buttons, when PIVREL_TEST_CONTROLLER=scripted.
std::shared_ptr<pivrel::platform::fake::ControllerScript> scripted_controller;

void ReplaceDevices(pivrel::app::ProgramPlatform& platform) {
  if (qEnvironmentVariable("PIVREL_TEST_CONTROLLER") != u"scripted") return;
  auto devices = std::make_unique<pivrel::platform::fake::ScriptedInputDevices>();
  devices->controller->button_count = 16;
  devices->keyboard_and_mouse_present = false;
  scripted_controller = devices->controller;
  // The watch belongs to the input it replaces.
  platform.controller_watch.reset();
  platform.input = std::move(devices);
}

std::shared_ptr<void> AttachDrivers(pivrel::app::ProgramRun& run) {
  auto drivers = std::make_shared<Drivers>();
  bool quit_given = false;
  const int quit_ms = qEnvironmentVariableIntValue("PIVREL_QUIT_AFTER_MS", &quit_given);
  if (quit_given && quit_ms >= 0) drivers->quit_after = std::make_unique<QuitAfter>(run, quit_ms);
  const QString screenshot_folder = qEnvironmentVariable("PIVREL_SCREENSHOT_DIR");
  if (!screenshot_folder.isEmpty()) drivers->screenshots = std::make_unique<ScreenshotTour>(run, screenshot_folder);
  const QString script_file = qEnvironmentVariable("PIVREL_TEST_SCRIPT");
  if (!script_file.isEmpty()) drivers->script = std::make_unique<ScriptRunner>(run, script_file, scripted_controller);
  // The relay reads at its tick only, as before the controller could wake
  // it: the benchmarks measure both paths in one run.
  if (qEnvironmentVariableIntValue("PIVREL_TEST_TICK_ONLY") == 1) run.ControllerWake().TurnOff();
  return drivers;
}

}  // namespace

int main(int argc, char** argv) { return pivrel::app::RunPivrel(argc, argv, AttachDrivers, ReplaceDevices); }
