// One opened event node: the descriptor and its libevdev handle, each with
// one owner. Also lists the event nodes of a directory and turns errno values
// into device-layer results.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DeviceLayer.h"
#include "platform/native/EvdevClassify.h"
#include "platform/native/UniqueFd.h"

struct libevdev;

namespace pivrel::platform::native {

struct LibevdevFree {
  void operator()(libevdev* dev) const noexcept;
};
// Owns a libevdev handle. The handle never owns the descriptor it reads.
using LibevdevPtr = std::unique_ptr<libevdev, LibevdevFree>;

// The result for an operating-system failure of `call` with `errnum`:
// permissions give DIERR_ACCESSDENIED; a missing node or a file that is no
// event node DIERR_DEVICENOTREG; no memory DIERR_OUTOFMEMORY; the rest
// DIERR_GENERIC.
DiResult ResultForErrno(const char* call, int errnum);

// Whether `errnum` says the node or its device is gone.
bool IsGoneErrno(int errnum);

class EvdevNode {
 public:
  EvdevNode() = default;
  EvdevNode(EvdevNode&&) noexcept = default;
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
  // On failure `node` is left empty and the result names "open" or
  // "libevdev_new_from_fd" with its errno.
  static DiResult Open(const std::string& path, EvdevNode& node);

  explicit operator bool() const { return dev_ != nullptr; }
  libevdev* Handle() const { return dev_.get(); }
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

// The full paths of the "eventN" entries of `dir`, by ascending N. Fails
// (call "opendir" or "readdir", with errno) only when `dir` cannot be listed.
DiResult ListEventNodes(const std::string& dir, std::vector<std::string>& paths);

// `dir` + "/" + `name`, without doubling a trailing slash.
std::string JoinPath(const std::string& dir, std::string_view name);

}  // namespace pivrel::platform::native
