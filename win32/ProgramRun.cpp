#include "win32/ProgramRun.h"

#include <exception>

#include "platform/windows/UserTime.h"
#include "platform/windows/WideText.h"

namespace pivrel::win32 {

using platform::windows::Widen;

namespace {

constexpr UINT_PTR kTimerIds[] = {1, 2, 3};           // relay, controller capture, key capture
constexpr UINT kTimerIntervals[] = {33, 33, 50};      // ms

// The tray icon could not be added: said the way a failed layout read is.
constexpr const char* kTrayFailure =
    "Error reading TrayIcon1.Visible: Cannot Create System Shell Notification Icon";

void ShowBox(const std::wstring& caption, std::string_view text) {
  MessageBoxW(nullptr, Widen(text).c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

std::wstring ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

}  // namespace

std::string WithFinalPeriod(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

std::wstring ApplicationTitle(std::wstring_view executable_path) {
  const std::size_t slash = executable_path.find_last_of(L"\\/");
  std::wstring_view name = slash == std::wstring_view::npos ? executable_path : executable_path.substr(slash + 1);
  if (const std::size_t dot = name.find_last_of(L'.'); dot != std::wstring_view::npos) name = name.substr(0, dot);
  std::wstring title(name);
  if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return title;
}

void SessionWindows::ShowErrorBox(std::string_view text) { ShowBox(kErrorBoxCaption, text); }

void SessionWindows::ShowFailure(std::string_view message) { ShowBox(title_, WithFinalPeriod(message)); }

void WindowTimers::SetRunning(core::SessionTimer timer, bool running) {
  const std::size_t index = Index(timer);
  // Starting a running timer would restart its period.
  if (running_[index] == running) return;
  running_[index] = running;
  if (running) {
    SetTimer(window_, kTimerIds[index], kTimerIntervals[index], nullptr);
  } else {
    KillTimer(window_, kTimerIds[index]);
  }
}

bool WindowTimers::FromId(UINT_PTR id, core::SessionTimer& timer) {
  for (std::size_t index = 0; index < std::size(kTimerIds); ++index) {
    if (kTimerIds[index] == id) {
      timer = static_cast<core::SessionTimer>(index);
      return true;
    }
  }
  return false;
}

std::string UserClock::TimeOfDayText() { return platform::windows::UserLongTimeText(); }

ProgramRun::ProgramRun(HINSTANCE instance, const PlatformFactory& make_platform)
    : instance_(instance),
      title_(ApplicationTitle(ExecutablePath())),
      main_(instance),
      icon_(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED))),
      tray_(main_, icon_, [this] { main_.RequestClose(); }),
      platform_(make_platform(
          main_.Handle(),
          [this](const platform::windows::SoundNotPlayed& problem) {
            main_.AppendLine("Error: cannot play " + problem.file + " (" + problem.path + ")");
          })),
      prompt_(instance, main_.Handle()),
      splash_(instance, kSplashResource),
      windows_(main_, prompt_, title_),
      timers_(main_.Handle()),
      session_(core::SessionPorts{
          .view = windows_,
          .timers = timers_,
          .clock = clock_,
          .devices = *platform_.input,
          .output = *platform_.output,
          .sound = *platform_.sound,
          .settings = *platform_.settings,
          .microphone = *platform_.microphone,
          .wake = wake_,
      }) {
  main_.SetActions(MainWindowActions{
      .toggle_bound = [this] { Guard([this] { session_.ToggleBound(); }); },
      .capture_button = [this] { Guard([this] { session_.CaptureControllerButton(); }); },
      .capture_key = [this] { Guard([this] { session_.CaptureKeyOrMouseButton(); }); },
      .choose_sounds = [this](bool enabled) { Guard([this, enabled] { session_.ChooseSounds(enabled); }); },
      .close = [this] { OnClose(); },
      .timer =
          [this](UINT_PTR id) {
            core::SessionTimer timer;
            if (WindowTimers::FromId(id, timer)) Guard([this, timer] { session_.OnTimer(timer); });
          },
      .tray = [this](LPARAM event) { tray_.OnMessage(event); },
      .session_may_end = [this] { session_.ReleaseHeld(); },
      .session_ends =
          [this] {
            session_.EndAtSessionEnd();
            Terminate();
          },
      .devices_changed = [this] { Guard([this] { session_.OnControllersChanged(); }); },
  });
  prompt_.on_escape = [this] { Guard([this] { session_.CancelCapture(); }); };
}

ProgramRun::~ProgramRun() {
  // Whatever way the run ended, no key stays down.
  session_.Close();
  tray_.Remove();
}

template <class Handler>
void ProgramRun::Guard(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& error) {
    windows_.ShowFailure(error.what());
  } catch (...) {
    windows_.ShowFailure("");
  }
}

int ProgramRun::Exec() {
  if (!Start()) return 0;
  splash_.ShowUntilDone([this] { return terminating_; });
  if (terminating_) return 0;
  main_.Show();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, the arrow keys and Space work the main window's controls.
    if (IsDialogMessageW(main_.Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

bool ProgramRun::Start() {
  if (!tray_.Added()) {
    windows_.ShowFailure(kTrayFailure);
    return false;
  }
  core::Session::StartResult start;
  try {
    start = session_.Start();
  } catch (const std::exception& error) {
    // Nothing the session expects ends a start; anything else (out of
    // memory) does, with no window of the program left up behind it.
    session_.Close();
    tray_.Remove();
    windows_.ShowFailure(error.what());
    return false;
  }
  return start.outcome == core::Session::StartResult::Outcome::Started && !terminating_;
}

void ProgramRun::OnClose() {
  Guard([this] { session_.Close(); });
  // The windows go first: taking the icon away waits for the notification
  // area's answer.
  Terminate();
  tray_.Remove();
}

void ProgramRun::Terminate() {
  terminating_ = true;
  // A modal loop that is up (the splash, a message box) ends with the quit
  // message; the main loop then ends too.
  splash_.Close();
  prompt_.Hide();
  PostQuitMessage(0);
}

}  // namespace pivrel::win32
