#include "app/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/linux/UniqueFd.h"

namespace pivrel::app {

namespace {

using platform::gnu_linux::UniqueFd;

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the watcher, for the rest of the process.
struct SignalPipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// What the handler may touch: the write end, and whether a run has stopped
// watching (its signals are then dropped).
volatile std::sig_atomic_t g_write_fd = -1;
volatile std::sig_atomic_t g_dropping = 0;

extern "C" void OnQuitSignal(int signal_number) {
  const int saved_errno = errno;
  const int fd = g_write_fd;
  if (fd >= 0 && g_dropping == 0) {
    const auto byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

// Made on first use and kept until the process ends: the handlers stay.
const SignalPipe* InstalledPipe() {
  static const SignalPipe* pipe = []() -> const SignalPipe* {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    static SignalPipe made{UniqueFd(fds[0]), UniqueFd(fds[1])};
    g_write_fd = made.write_end.get();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : kSignals) ::sigaction(signal_number, &action, nullptr);
    return &made;
  }();
  return pipe;
}

void Discard(int fd) {
  unsigned char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

bool QuitSignals::CatchFromNowOn() { return InstalledPipe() != nullptr; }

QuitSignals::QuitSignals(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal)) {
  const SignalPipe* pipe = InstalledPipe();
  if (pipe == nullptr) return;
  g_dropping = 0;
  notifier_ = std::make_unique<QSocketNotifier>(pipe->read_end.get(), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  g_dropping = 1;
  notifier_.reset();
  Discard(InstalledPipe()->read_end.get());
}

void QuitSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t count = ::read(InstalledPipe()->read_end.get(), bytes, sizeof bytes);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) on_signal_(bytes[i]);
  }
}

}  // namespace pivrel::app
