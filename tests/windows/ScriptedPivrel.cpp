// A test build of the Windows program: the real windows, keyboard, mouse,
// output, sounds and registry, with a scripted game controller in place of
// DirectInput's (the machines that run the tests have none). Never shipped.
//
// The controller has 12 buttons; the buttons held are the numbers listed in
// the file named by PIVREL_TEST_CONTROLLER, read at every poll. Without that
// variable there is no controller.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/windows/DirectInputDevices.h"
#include "platform/windows/WideText.h"
#include "win32/ProgramRun.h"

namespace {

using namespace pivrel;

class FileController final : public core::Controller {
 public:
  explicit FileController(std::wstring path) : path_(std::move(path)) {}

  core::ControllerRead Read() override {
    core::ControllerRead read;
    // Like a device that is not acquired yet: the first poll only starts it.
    if (!reading_) {
      reading_ = true;
      read.status = core::ControllerRead::Status::NotReading;
      return read;
    }
    std::ifstream file(platform::windows::Narrow(path_));
    int button = 0;
    while (file >> button) {
      if (button >= 0 && button < kButtons) read.buttons.set(static_cast<std::size_t>(button));
    }
    return read;
  }

  const core::ControllerIdentity& Identity() const override { return identity_; }
  std::optional<int> ButtonCount() const override { return kButtons; }
  bool Present() override { return true; }

  static constexpr int kButtons = 12;

 private:
  std::wstring path_;
  core::ControllerIdentity identity_{.vendor = 0x1234, .product = 0x5678, .name = "Scripted pad", .unique_id = "file"};
  bool reading_ = false;
};

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const HRESULT com = CoInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  const std::wstring controller_file = Environment(L"PIVREL_TEST_CONTROLLER");
  int status = 0;
  {
    win32::ProgramRun run(instance, [&](HWND main_window, platform::windows::ProblemSink sink) {
      platform::windows::WindowsPlatform platform =
          platform::windows::CreateWindowsPlatform(instance, main_window, std::move(sink));
      platform::windows::DirectInputDevices::ControllerStandIn stand_in;
      if (!controller_file.empty()) {
        stand_in = [&controller_file] {
          return platform::windows::DirectInputDevices::StandInController{
              std::make_unique<FileController>(controller_file)};
        };
      }
      platform.input = std::make_unique<platform::windows::DirectInputDevices>(instance, main_window, stand_in);
      return platform;
    });
    status = run.Exec();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
