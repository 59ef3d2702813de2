// A game controller on one event node, read as snapshots of its buttons.
//
// The node stays open from Open until destruction; it is read-only and
// never grabbed, so every other program keeps receiving its events. Reading
// starts with the first Read, which brings libevdev's copy of the state up
// to date and answers NotReading; each later Read takes the pending events
// (resyncing after the kernel dropped some) and answers the buttons held,
// with the buttons that went down or up in those events.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <linux/input.h>

#include "core/ports/InputDevices.h"
#include "platform/linux/EvdevNode.h"
#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

// The nodes whose controllers are open: each EvdevController given the set
// keeps its path in it while it lives, so that a search for new
// controllers passes over it.
using ClaimedNodes = std::set<std::string>;

class EvdevController final : public core::Controller {
 public:
  // Opens the controller at `path`. Null when the node cannot be opened
  // (`failure`, when given, names the call and errno) or is no game
  // controller (detail "not a game controller").
  static std::unique_ptr<EvdevController> Open(const std::string& path, SystemFailure* failure = nullptr);
  // Takes `node`, opened from `path` and judged a game controller.
  // `claimed`, when given, holds the path until destruction.
  EvdevController(std::string path, EvdevNode node, std::shared_ptr<ClaimedNodes> claimed = nullptr);
  ~EvdevController() override;
  EvdevController(const EvdevController&) = delete;
  EvdevController& operator=(const EvdevController&) = delete;

  // Buttons: the state after the pending events, and the buttons that went
  // down or up in them (or in libevdev's resync after dropped events).
  // NotReading: reading starts now (the first read, or after a read failed;
  // then the node is opened again and must still be the same controller).
  // gone: the node is gone (ENODEV on a read, the node missing on a reopen,
  // or another device has it now); from then on every read says so, and
  // nothing is opened again. The snapshot is taken from libevdev's copy, so
  // a read never answers ReadFailed.
  core::ControllerRead Read() override;

  // Bus, ids and name as the kernel reports them; the unique id is the
  // device's "uniq" (serial number, Bluetooth address), else its "phys".
  const core::ControllerIdentity& Identity() const override { return core_identity_; }
  std::optional<int> ButtonCount() const override { return static_cast<int>(identity_.buttons.size()); }
  // Asks the open node (a device that is gone hangs up its readers), or,
  // while it is closed after a failed read, whether the node still exists.
  // Once false, the controller is gone as after a read that found it gone.
  bool Present() override;

  const std::string& Path() const { return path_; }
  // The descriptor that becomes readable when the controller has events to
  // read; nothing while no node is open. A read may close it or open
  // another one. Owned by the controller: watch it, never close it.
  std::optional<int> ReadableDescriptor() const;
  // What stopped the last read or reopen, for diagnostics; nothing while
  // reading goes well.
  const std::optional<SystemFailure>& LastFailure() const { return last_failure_; }

  // What tells this controller from another one that later gets its node.
  struct NodeIdentity {
    std::string name, phys, uniq;
    int bustype = 0, vendor = 0, product = 0, version = 0;
    std::vector<std::uint16_t> buttons;  // in joystick order
    friend bool operator==(const NodeIdentity&, const NodeIdentity&) = default;
  };

 private:
  enum class State { NotReading, Reading, Gone };

  void StartReading();
  // Notes a button's edge in `ev` for the next read.
  void NoteEdge(const input_event& ev);
  // Reads every pending event into the libevdev state. False when the read
  // failed; the node is closed then.
  bool Drain();
  // Opens the node again; false when it cannot be (or is gone).
  bool Reopen();
  void Lose(SystemFailure failure, bool gone);

  std::string path_;
  EvdevNode node_;  // empty after a failed read until it is opened again
  core::ButtonSnapshot went_down_;  // since the last read
  core::ButtonSnapshot went_up_;
  NodeIdentity identity_;
  core::ControllerIdentity core_identity_;
  std::shared_ptr<ClaimedNodes> claimed_;
  State state_ = State::NotReading;
  std::optional<SystemFailure> last_failure_;
};

// The readable descriptor of `controller` when it is an EvdevController,
// nothing otherwise (or while it has no node open).
std::optional<int> ReadableDescriptorOf(const core::Controller& controller);

}  // namespace pivrel::platform::gnu_linux
