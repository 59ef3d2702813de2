// Where an armed microphone gate remembers the source it muted and that
// source's mute state from before, so that a start after a crash can give it
// back: a small text file, written atomically, removed when the gate has
// given the source back.
//
//   source=alsa_input.pci-0000_00_1f.3.analog-stereo
//   muted=no
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

struct RememberedSource {
  std::string name;
  bool muted = false;
  friend bool operator==(const RememberedSource&, const RememberedSource&) = default;
};

// $XDG_STATE_HOME/pivrel/microphone-gate, or ~/.local/state/... when unset;
// empty when neither it nor $HOME is set.
std::filesystem::path DefaultGateStateFile();

// What the file holds; nothing when it is missing or not a state this
// program wrote.
std::optional<RememberedSource> ReadGateState(const std::filesystem::path& file);

// Replaces the file (and makes its folder) atomically: a new file synced,
// then renamed over the old one. The failure, if any.
std::optional<SystemFailure> WriteGateState(const std::filesystem::path& file, const RememberedSource& state);

// Removes the file; a missing file is fine. The failure, if any.
std::optional<SystemFailure> RemoveGateState(const std::filesystem::path& file);

}  // namespace pivrel::platform::gnu_linux
