// The settings in the user's configuration file, through QSettings in
// its native format: organization "Zeq Software", application "Pivrel",
// that is $XDG_CONFIG_HOME/Zeq Software/Pivrel.conf (~/.config when unset).
// Only that file is ever read: never Qt's fallbacks (the organization's
// file, those in /etc/xdg). Nothing is kept between calls: every call opens
// the file, does its reads or its one write, and closes it.
#pragma once

#include <string>
#include <string_view>

#include "core/ports/SettingsBackend.h"

namespace pivrel::platform::gnu_linux {

// For the user-interface thread only.
class SettingsFile final : public core::SettingsBackend {
 public:
  // Reads the values (the five of the binding, then "Microphone gate"):
  // - Loaded: each as text (missing: empty); text is cut at its first NUL;
  //   an empty list or byte array reads as empty text.
  // - Unreadable, failed_value "Jbutton" (the first value read): the file
  //   exists but cannot be read (permissions, a folder in its place).
  // - Damaged: the file cannot be parsed.
  // - NotText, failed_value naming the first value in the order above that
  //   is not plain text (a list, "@ByteArray(...)", "@Variant(...)").
  core::SettingsLoad Load() override;

  // Writes one value as text, replacing an earlier one, and syncs it to disk
  // (atomically: the old file stays whole until the new one is in place).
  // Refused (false) when the file cannot be read or parsed, so that a file
  // is never rewritten from what little was understood of it, and when it
  // cannot be written.
  bool Store(std::string_view name, std::string_view text) override;

  // The file's path.
  std::string Location() const override;
};

}  // namespace pivrel::platform::gnu_linux
