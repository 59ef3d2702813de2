// A test's own client of a private sound server (see AudioStack): reads and
// sets sources' mute states and the default source, and watches every change
// of a source's mute state with the moment the server announced it. Never
// pointed at the user's server: it takes the server's address explicitly.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pivrel::testing {

class SoundServerProbe {
 public:
  using Clock = std::chrono::steady_clock;

  // Connects to `server` ("unix:/path/to/native"), waiting up to `timeout`.
  SoundServerProbe(const std::string& server, std::chrono::milliseconds timeout);
  ~SoundServerProbe();
  SoundServerProbe(const SoundServerProbe&) = delete;
  SoundServerProbe& operator=(const SoundServerProbe&) = delete;

  // Empty when connected; else what failed.
  const std::string& Error() const { return error_; }

  // The source's mute state; nothing when there is no such source.
  std::optional<bool> Muted(const std::string& source);
  bool SetMuted(const std::string& source, bool muted);
  bool SetDefaultSource(const std::string& source);
  std::optional<std::string> DefaultSource();

  // A mark in the log of mute states the server announced.
  std::size_t Mark();
  // Waits up to `timeout` for an announcement after `mark` that `source` is
  // `muted`: when the announcement came; nothing if none did.
  std::optional<Clock::time_point> WaitForMuted(std::size_t mark, const std::string& source, bool muted,
                                                std::chrono::milliseconds timeout);
  // Every mute state of `source` announced after `mark`, oldest first, as
  // "muted" and "open" joined by ", " ("muted, open, muted").
  std::string MutedSince(std::size_t mark, const std::string& source);

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::string error_;
};

}  // namespace pivrel::testing
