#include "platform/linux/EvdevNode.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>

#include <cerrno>

namespace pivrel::platform::gnu_linux {

void LibevdevFree::operator()(libevdev* dev) const noexcept { libevdev_free(dev); }

bool IsGoneErrno(int errnum) { return errnum == ENODEV || errnum == ENOENT || errnum == ENXIO; }

std::optional<SystemFailure> EvdevNode::Open(const std::string& path, EvdevNode& node) {
  node.Reset();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return SystemFailure{path, "open", errno, {}};
  libevdev* dev = nullptr;
  if (const int rc = libevdev_new_from_fd(fd.get(), &dev); rc < 0) {
    return SystemFailure{path, "libevdev_new_from_fd", -rc, {}};
  }
  node.fd_ = std::move(fd);
  node.dev_.reset(dev);
  return std::nullopt;
}

EvdevCapabilities EvdevNode::Capabilities() const {
  EvdevCapabilities caps;
  const libevdev* dev = dev_.get();
  if (dev == nullptr) return caps;
  for (unsigned type = 0; type < EV_CNT; ++type) {
    if (libevdev_has_event_type(dev, type)) caps.types.set(type);
  }
  for (unsigned code = 0; code < KEY_CNT; ++code) {
    if (libevdev_has_event_code(dev, EV_KEY, code)) caps.keys.set(code);
  }
  for (unsigned code = 0; code < ABS_CNT; ++code) {
    if (libevdev_has_event_code(dev, EV_ABS, code)) caps.abs.set(code);
  }
  for (unsigned code = 0; code < REL_CNT; ++code) {
    if (libevdev_has_event_code(dev, EV_REL, code)) caps.rel.set(code);
  }
  for (unsigned prop = 0; prop < INPUT_PROP_CNT; ++prop) {
    if (libevdev_has_property(dev, prop)) caps.props.set(prop);
  }
  return caps;
}

std::string_view EvdevNode::DeviceName() const {
  const char* name = dev_ ? libevdev_get_name(dev_.get()) : nullptr;
  return name != nullptr ? name : "";
}

UniqueFd EvdevNode::TakeFd() {
  dev_.reset();
  return std::move(fd_);
}

void EvdevNode::Reset() {
  dev_.reset();
  fd_.reset();
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

EventNodeListing ListEventNodes(const std::string& dir) {
  struct CloseDir {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
  };
  EventNodeListing listing;
  std::unique_ptr<DIR, CloseDir> entries(::opendir(dir.c_str()));
  if (!entries) {
    listing.failure = SystemFailure{dir, "opendir", errno, {}};
    return listing;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(entries.get());
    if (entry == nullptr) {
      if (errno != 0) {
        listing.failure = SystemFailure{dir, "readdir", errno, {}};
        return listing;
      }
      break;
    }
    names.emplace_back(entry->d_name);
  }
  for (const std::string& name : EventNodesInOrder(std::move(names))) listing.paths.push_back(JoinPath(dir, name));
  return listing;
}

}  // namespace pivrel::platform::gnu_linux
