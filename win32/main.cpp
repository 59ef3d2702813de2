// The Windows program's entry routine.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "win32/ProgramRun.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The splash picture is decoded by OLE; the tooltips come from the common controls.
  const HRESULT com = CoInitialize(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  int status = 0;
  {
    pivrel::win32::ProgramRun run(instance, [instance](HWND main_window, pivrel::platform::windows::ProblemSink sink) {
      return pivrel::platform::windows::CreateWindowsPlatform(instance, main_window, std::move(sink));
    });
    status = run.Exec();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
