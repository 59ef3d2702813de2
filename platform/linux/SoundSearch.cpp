#include "platform/linux/SoundSearch.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace pivrel::platform::gnu_linux {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSoundsSubdirectory = "pivrel/sounds";
constexpr const char* kDefaultDataDirs = "/usr/local/share:/usr/share";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFromPasswordDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

std::vector<fs::path> AbsoluteEntries(std::string_view list) {
  std::vector<fs::path> entries;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') entries.emplace_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return entries;
}

}  // namespace

std::vector<fs::path> SoundSearchDirectories(const SoundSearchEnvironment& env) {
  std::vector<fs::path> dirs;
  const auto add = [&dirs](const fs::path& dir) {
    if (!dir.empty()) dirs.push_back(dir.lexically_normal());
  };

  add(env.current_directory);
  add(env.executable_directory);

  if (!env.xdg_data_home.empty() && env.xdg_data_home.front() == '/') {
    add(fs::path(env.xdg_data_home) / kSoundsSubdirectory);
  } else if (!env.home.empty() && env.home.front() == '/') {
    add(fs::path(env.home) / ".local/share" / kSoundsSubdirectory);
  }

  auto data_dirs = AbsoluteEntries(env.xdg_data_dirs);
  if (data_dirs.empty()) data_dirs = AbsoluteEntries(kDefaultDataDirs);
  for (const auto& dir : data_dirs) add(dir / kSoundsSubdirectory);
  return dirs;
}

SoundSearchEnvironment ProcessSoundSearchEnvironment() {
  SoundSearchEnvironment env;
  std::error_code error;
  env.current_directory = fs::current_path(error);
  if (error) env.current_directory.clear();
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) env.executable_directory = exe.parent_path();
  env.xdg_data_home = Environment("XDG_DATA_HOME");
  env.home = Environment("HOME");
  if (env.home.empty()) env.home = HomeFromPasswordDatabase();
  env.xdg_data_dirs = Environment("XDG_DATA_DIRS");
  return env;
}

std::vector<fs::path> DefaultSoundSearchDirectories() {
  return SoundSearchDirectories(ProcessSoundSearchEnvironment());
}

bool IsBareFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::optional<fs::path> FindSoundFile(std::string_view name, std::span<const fs::path> directories,
                                      const FileExistsPredicate& exists) {
  if (!IsBareFileName(name)) return std::nullopt;
  for (const auto& dir : directories) {
    fs::path candidate = dir / name;
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace pivrel::platform::gnu_linux
