// The settings in the user's configuration file,
// $XDG_CONFIG_HOME/Zeq Software/Pivrel.conf (~/.config when unset), in the
// INI dialect it has always had (QSettings' native format: top-level values
// under [General], "Default device" stored as "Default%20device"). Only that
// file is ever read, never fallbacks (the organization's file, /etc/xdg).
//
// Nothing is kept between calls: every call reads the file afresh. A write
// changes the one value's text and keeps every other byte of the file; it
// lands atomically (a new file beside the old one, synced, renamed over it,
// the folder synced) with the old file's permissions, and through a
// symbolic link into the file the link points to. The file is never opened
// in a way that could block: anything but a regular file is not opened.
#pragma once

#include <string>
#include <string_view>

#include "core/ports/SettingsBackend.h"
#include "platform/linux/Problems.h"

namespace pivrel::platform::gnu_linux {

// Where the settings file is for this user, from the environment.
std::string DefaultSettingsPath();

// For the user-interface thread only.
class SettingsFile final : public core::SettingsBackend {
 public:
  explicit SettingsFile(std::string path = DefaultSettingsPath());

  // Reads the values:
  // - Loaded: each as text (missing: empty; also when a folder on the way is
  //   missing or is a file); text is cut at its first NUL; "@Invalid()", an
  //   empty byte array and an empty list read as empty text. `unusable`
  //   names, in reading order, the values that are not plain text (a list,
  //   "@ByteArray(...)", "@Variant(...)", a group), each read as empty.
  // - Unreadable, failed_value "Jbutton" (the first value read): the file
  //   exists but cannot be read (permissions, I/O).
  // - Damaged: the file cannot be parsed, or is not a regular file (a
  //   folder, a FIFO, a socket, a device).
  core::SettingsLoad Load() override;

  // Sets one value's text and syncs it to disk; a text already stored
  // writes nothing. Refused (false, LastFailure() says why) when the file
  // cannot be read, parsed or written, or is not a regular file, so that a
  // file is never rewritten from what little was understood of it.
  bool Store(std::string_view name, std::string_view text) override;

  std::string Location() const override { return path_; }

  // Why the last refused Store was refused.
  const SystemFailure& LastFailure() const { return last_failure_; }

 private:
  std::string path_;
  SystemFailure last_failure_;
};

}  // namespace pivrel::platform::gnu_linux
