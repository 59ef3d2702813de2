// One opened event node: the descriptor and its libevdev handle, each with
// one owner. Also lists the event nodes of a directory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/EvdevClassify.h"
#include "platform/linux/Problems.h"
#include "platform/linux/UniqueFd.h"

struct libevdev;

namespace pivrel::platform::gnu_linux {

struct LibevdevFree {
  void operator()(libevdev* dev) const noexcept;
};
// Owns a libevdev handle. The handle never owns the descriptor it reads.
using LibevdevPtr = std::unique_ptr<libevdev, LibevdevFree>;

// Whether `errnum` says the node or its device is gone.
bool IsGoneErrno(int errnum);

class EvdevNode {
 public:
  EvdevNode() = default;
  EvdevNode(EvdevNode&& other) noexcept = default;
  EvdevNode& operator=(EvdevNode&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::move(other.fd_);
      dev_ = std::move(other.dev_);
    }
    return *this;
  }
  ~EvdevNode() { Reset(); }

  // Opens `path` read-only, non-blocking and close-on-exec and wraps it in
  // libevdev, which reads the capabilities and the current key and axis
  // state. Never grabs the device: other programs keep receiving its events.
  // On failure `node` is left empty and the failure names the path, "open"
  // or "libevdev_new_from_fd" and the errno.
  static std::optional<SystemFailure> Open(const std::string& path, EvdevNode& node);

  explicit operator bool() const { return dev_ != nullptr; }
  libevdev* Handle() const { return dev_.get(); }
  // The descriptor, owned by the node; -1 when empty.
  int Fd() const { return fd_.get(); }

  EvdevCapabilities Capabilities() const;
  std::string_view DeviceName() const;

  // Drops the libevdev handle and hands over the descriptor alone.
  UniqueFd TakeFd();
  // Frees the handle, then closes the descriptor.
  void Reset();

 private:
  UniqueFd fd_;
  LibevdevPtr dev_;
};

// The event nodes of a directory, or why they could not be listed.
struct EventNodeListing {
  std::vector<std::string> paths;  // full paths of the "eventN" entries, by ascending N
  // Set when the directory could not be listed ("opendir", or "readdir"
  // part way through); `paths` is empty then.
  std::optional<SystemFailure> failure;
};
EventNodeListing ListEventNodes(const std::string& dir);

// `dir` + "/" + `name`, without doubling a trailing slash.
std::string JoinPath(const std::string& dir, std::string_view name);

}  // namespace pivrel::platform::gnu_linux
