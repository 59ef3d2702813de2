#include "platform/native/EvdevNode.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>

#include <cerrno>

namespace pivrel::platform::native {

void LibevdevFree::operator()(libevdev* dev) const noexcept { libevdev_free(dev); }

DiResult ResultForErrno(const char* call, int errnum) {
  switch (errnum) {
    case EACCES:
    case EPERM: return {DIERR_ACCESSDENIED, call, errnum};
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
    case ENOTTY:  // not an event node
    case EINVAL: return {DIERR_DEVICENOTREG, call, errnum};
    case ENOMEM: return {DIERR_OUTOFMEMORY, call, errnum};
    default: return {DIERR_GENERIC, call, errnum};
  }
}

bool IsGoneErrno(int errnum) { return errnum == ENODEV || errnum == ENOENT || errnum == ENXIO; }

DiResult EvdevNode::Open(const std::string& path, EvdevNode& node) {
  node.Reset();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return ResultForErrno("open", errno);
  libevdev* dev = nullptr;
  if (const int rc = libevdev_new_from_fd(fd.get(), &dev); rc < 0) {
    return ResultForErrno("libevdev_new_from_fd", -rc);
  }
  node.fd_ = std::move(fd);
  node.dev_.reset(dev);
  return DI_OK;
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

DiResult ListEventNodes(const std::string& dir, std::vector<std::string>& paths) {
  struct CloseDir {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> listing(::opendir(dir.c_str()));
  if (!listing) {
    const int errnum = errno;
    return {errnum == EACCES || errnum == EPERM ? DIERR_ACCESSDENIED : DIERR_GENERIC, "opendir", errnum};
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) {
      if (errno != 0) return {DIERR_GENERIC, "readdir", errno};
      break;
    }
    names.emplace_back(entry->d_name);
  }
  paths.clear();
  for (const std::string& name : EventNodesInOrder(std::move(names))) paths.push_back(JoinPath(dir, name));
  return DI_OK;
}

}  // namespace pivrel::platform::native
