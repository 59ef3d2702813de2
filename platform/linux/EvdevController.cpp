#include "platform/linux/EvdevController.h"

#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/linux/EvdevClassify.h"

namespace pivrel::platform::gnu_linux {

namespace {

// A bound on the events one read takes, so that a device flooding events can
// never hold up the user-interface thread; the rest waits for the next read.
constexpr int kMaxEventsPerDrain = 4096;

EvdevController::NodeIdentity IdentityOf(const EvdevNode& node) {
  const libevdev* dev = node.Handle();
  const auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  EvdevController::NodeIdentity id;
  id.name = text(libevdev_get_name(dev));
  id.phys = text(libevdev_get_phys(dev));
  id.uniq = text(libevdev_get_uniq(dev));
  id.bustype = libevdev_get_id_bustype(dev);
  id.vendor = libevdev_get_id_vendor(dev);
  id.product = libevdev_get_id_product(dev);
  id.version = libevdev_get_id_version(dev);
  id.buttons = JoystickButtonOrder(node.Capabilities().keys);
  return id;
}

core::ControllerIdentity CoreIdentityOf(const EvdevController::NodeIdentity& id) {
  core::ControllerIdentity core;
  core.bus = static_cast<std::uint16_t>(id.bustype);
  core.vendor = static_cast<std::uint16_t>(id.vendor);
  core.product = static_cast<std::uint16_t>(id.product);
  core.version = static_cast<std::uint16_t>(id.version);
  core.name = id.name;
  core.unique_id = !id.uniq.empty() ? id.uniq : id.phys;
  return core;
}

}  // namespace

std::unique_ptr<EvdevController> EvdevController::Open(const std::string& path, SystemFailure* failure) {
  EvdevNode node;
  std::optional<SystemFailure> failed = EvdevNode::Open(path, node);
  if (!failed && !IsGameController(node.Capabilities())) failed = SystemFailure{path, "", 0, "not a game controller"};
  if (failed) {
    if (failure != nullptr) *failure = std::move(*failed);
    return nullptr;
  }
  return std::make_unique<EvdevController>(path, std::move(node));
}

EvdevController::EvdevController(std::string path, EvdevNode node, std::shared_ptr<ClaimedNodes> claimed)
    : path_(std::move(path)),
      node_(std::move(node)),
      identity_(IdentityOf(node_)),
      core_identity_(CoreIdentityOf(identity_)),
      claimed_(std::move(claimed)) {
  if (claimed_) claimed_->insert(path_);
}

EvdevController::~EvdevController() {
  if (claimed_) claimed_->erase(path_);
}

bool EvdevController::Present() {
  if (state_ == State::Gone) return false;
  if (node_) {
    pollfd fd{node_.Fd(), POLLIN, 0};
    if (poll(&fd, 1, 0) == 1 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      Lose(SystemFailure{path_, "poll", ENODEV, "the device hung up"}, true);
      return false;
    }
    return true;
  }
  struct stat info {};
  if (stat(path_.c_str(), &info) != 0 && errno == ENOENT) {
    Lose(SystemFailure{path_, "stat", ENOENT, {}}, true);
    return false;
  }
  return true;
}

core::ControllerRead EvdevController::Read() {
  core::ControllerRead read;
  read.status = core::ControllerRead::Status::NotReading;
  switch (state_) {
    case State::Gone: break;
    case State::NotReading: StartReading(); break;
    case State::Reading:
      if (!Drain()) {
        // As after a lost acquisition: start again at once, so the next
        // read already has the state.
        if (state_ != State::Gone) StartReading();
        break;
      }
      read.status = core::ControllerRead::Status::Buttons;
      read.went_down = std::exchange(went_down_, {});
      read.went_up = std::exchange(went_up_, {});
      for (std::size_t i = 0; i < identity_.buttons.size(); ++i) {
        if (libevdev_get_event_value(node_.Handle(), EV_KEY, identity_.buttons[i]) != 0) read.buttons.set(i);
      }
      break;
  }
  read.gone = state_ == State::Gone;
  return read;
}

void EvdevController::StartReading() {
  if (!node_ && !Reopen()) return;
  state_ = State::Reading;
  if (Drain()) last_failure_.reset();
  // The state is taken as it is now; how it got there is not news.
  went_down_.reset();
  went_up_.reset();
}

std::optional<int> EvdevController::ReadableDescriptor() const {
  if (!node_) return std::nullopt;
  return libevdev_get_fd(node_.Handle());
}

std::optional<int> ReadableDescriptorOf(const core::Controller& controller) {
  const auto* evdev = dynamic_cast<const EvdevController*>(&controller);
  return evdev != nullptr ? evdev->ReadableDescriptor() : std::nullopt;
}

void EvdevController::NoteEdge(const input_event& ev) {
  if (ev.type != EV_KEY || ev.value == 2) return;  // 2: autorepeat, no edge
  const auto found = std::find(identity_.buttons.begin(), identity_.buttons.end(), ev.code);
  if (found == identity_.buttons.end()) return;
  const auto index = static_cast<std::size_t>(found - identity_.buttons.begin());
  (ev.value != 0 ? went_down_ : went_up_).set(index);
}

void EvdevController::Lose(SystemFailure failure, bool gone) {
  node_.Reset();
  state_ = gone ? State::Gone : State::NotReading;
  last_failure_ = std::move(failure);
}

bool EvdevController::Drain() {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  input_event ev{};
  for (int i = 0; i < kMaxEventsPerDrain; ++i) {
    const int rc = libevdev_next_event(node_.Handle(), flags, &ev);
    if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
      NoteEdge(ev);
      continue;
    }
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
      // SYN_DROPPED itself, then each resync event: what changed while
      // events were dropped is an edge too.
      NoteEdge(ev);
      // Events were dropped (SYN_DROPPED): libevdev has asked the kernel for
      // the current state; reading its sync events applies it.
      flags = LIBEVDEV_READ_FLAG_SYNC;
      continue;
    }
    if (rc == -EAGAIN) {
      if (flags == LIBEVDEV_READ_FLAG_SYNC) {
        flags = LIBEVDEV_READ_FLAG_NORMAL;  // resynced; events after it follow
        continue;
      }
      return true;
    }
    Lose(SystemFailure{path_, "libevdev_next_event", -rc, {}}, -rc == ENODEV);
    return false;
  }
  return true;
}

bool EvdevController::Reopen() {
  EvdevNode fresh;
  if (std::optional<SystemFailure> failed = EvdevNode::Open(path_, fresh)) {
    const bool gone = IsGoneErrno(failed->error_number);
    Lose(std::move(*failed), gone);
    return false;
  }
  // Another device may have been given the node number since.
  if (IdentityOf(fresh) != identity_) {
    Lose(SystemFailure{path_, "", 0, "another device has the node now"}, true);
    return false;
  }
  node_ = std::move(fresh);
  return true;
}

}  // namespace pivrel::platform::gnu_linux
