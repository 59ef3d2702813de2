#include "platform/linux/InputNodeWatch.h"

#include <libudev.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/EvdevClassify.h"

namespace pivrel::platform::gnu_linux {

void UdevFree::operator()(udev* handle) const noexcept { udev_unref(handle); }
void UdevMonitorFree::operator()(udev_monitor* monitor) const noexcept { udev_monitor_unref(monitor); }

namespace {

bool IsEventNodeName(std::string_view name) { return EventNodeNumber(name).has_value(); }

}  // namespace

std::unique_ptr<InputNodeWatch> InputNodeWatch::Create(const InputNodeWatchOptions& options, SystemFailure& failure) {
  std::unique_ptr<InputNodeWatch> watch(new InputNodeWatch());
  watch->input_dir_ = options.input_dir;
  const auto fail = [&](std::string subject, std::string call, int error_number, std::string detail = {}) {
    failure = SystemFailure{std::move(subject), std::move(call), error_number, std::move(detail)};
    return nullptr;
  };

  watch->epoll_ = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
  if (!watch->epoll_) return fail(options.input_dir, "epoll_create1", errno);
  watch->timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!watch->timer_) return fail(options.input_dir, "timerfd_create", errno);

  int source_fd = -1;
  const bool udev_runs = options.input_dir == "/dev/input" && access(options.udev_control.c_str(), F_OK) == 0;
  if (udev_runs) source_fd = watch->OpenUdevMonitor();
  // Where udev's monitor cannot be had (a sandbox without its netlink
  // socket), the directory itself still tells.
  if (source_fd < 0) {
    watch->udev_.reset();
    watch->monitor_.reset();
    watch->inotify_ = UniqueFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch->inotify_) return fail(options.input_dir, "inotify_init1", errno);
    constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
    if (inotify_add_watch(watch->inotify_.get(), options.input_dir.c_str(), kMask) < 0) {
      return fail(options.input_dir, "inotify_add_watch", errno);
    }
    source_fd = watch->inotify_.get();
  }

  for (const int fd : {source_fd, watch->timer_.get()}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(watch->epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
      return fail(options.input_dir, "epoll_ctl", errno);
    }
  }
  return watch;
}

InputNodeWatch::~InputNodeWatch() = default;

int InputNodeWatch::OpenUdevMonitor() {
  udev_.reset(udev_new());
  if (!udev_) return -1;
  monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
  if (!monitor_) return -1;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "input", nullptr) < 0) return -1;
  if (udev_monitor_enable_receiving(monitor_.get()) < 0) return -1;
  return udev_monitor_get_fd(monitor_.get());
}

bool InputNodeWatch::Drain() {
  // Every source is drained, whatever the first one said.
  const bool timer = DrainTimer();
  const bool nodes = monitor_ ? DrainUdev() : DrainInotify();
  return timer || nodes;
}

bool InputNodeWatch::DrainUdev() {
  bool news = false;
  while (udev_device* device = udev_monitor_receive_device(monitor_.get())) {
    const char* node = udev_device_get_devnode(device);
    if (node != nullptr) {
      const std::string_view path(node);
      const std::size_t slash = path.find_last_of('/');
      if (path.substr(0, slash) == input_dir_ && IsEventNodeName(path.substr(slash + 1))) news = true;
    }
    udev_device_unref(device);
  }
  return news;
}

bool InputNodeWatch::DrainInotify() {
  bool news = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = read(inotify_.get(), buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: all taken
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const std::string_view name(buffer + at + sizeof event, event.len);
      // The name is padded with NULs.
      if ((event.mask & IN_Q_OVERFLOW) != 0 || IsEventNodeName(name.substr(0, name.find('\0')))) news = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return news;
}

bool InputNodeWatch::DrainTimer() {
  std::uint64_t expirations = 0;
  return read(timer_.get(), &expirations, sizeof expirations) == static_cast<ssize_t>(sizeof expirations);
}

void InputNodeWatch::RetryAfter(std::chrono::milliseconds delay) {
  itimerspec expiry{};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  expiry.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  expiry.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  if (expiry.it_value.tv_sec == 0 && expiry.it_value.tv_nsec == 0) expiry.it_value.tv_nsec = 1;  // zero would disarm it
  timerfd_settime(timer_.get(), 0, &expiry, nullptr);
}

}  // namespace pivrel::platform::gnu_linux
