#include "platform/linux/GateStateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/linux/UniqueFd.h"

namespace pivrel::platform::gnu_linux {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSourceKey = "source=";
constexpr std::string_view kMutedKey = "muted=";

SystemFailure Failed(const fs::path& subject, const char* call, int error_number) {
  return SystemFailure{subject.string(), call, error_number, {}};
}

}  // namespace

fs::path DefaultGateStateFile() {
  const char* state_home = std::getenv("XDG_STATE_HOME");
  fs::path base;
  if (state_home != nullptr && state_home[0] == '/') {
    base = state_home;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".local/state";
  } else {
    return {};
  }
  return base / "pivrel" / "microphone-gate";
}

std::optional<RememberedSource> ReadGateState(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::optional<std::string> name;
  std::optional<bool> muted;
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(kSourceKey)) {
      name = line.substr(kSourceKey.size());
    } else if (line.starts_with(kMutedKey)) {
      const std::string value = line.substr(kMutedKey.size());
      if (value == "yes") muted = true;
      if (value == "no") muted = false;
    }
  }
  if (!name || name->empty() || !muted) return std::nullopt;
  return RememberedSource{*name, *muted};
}

std::optional<SystemFailure> WriteGateState(const fs::path& file, const RememberedSource& state) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Failed(file.parent_path(), "mkdir", ec.value());

  const fs::path temporary = file.string() + ".new";
  const std::string text = "source=" + state.name + "\nmuted=" + (state.muted ? "yes" : "no") + "\n";
  {
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return Failed(temporary, "open", errno);
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Failed(temporary, "write", errno);
      written += static_cast<std::size_t>(n);
    }
    // On disk before it replaces the old one: a crash leaves one whole file.
    if (::fsync(fd.get()) != 0) return Failed(temporary, "fsync", errno);
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) return Failed(file, "rename", errno);
  return std::nullopt;
}

std::optional<SystemFailure> RemoveGateState(const fs::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Failed(file, "unlink", errno);
  return std::nullopt;
}

}  // namespace pivrel::platform::gnu_linux
