// Where the radio sounds are looked for. The player is given a bare file name
// ("mikestart.wav"); these directories are tried in order and the first one
// holding a regular file of that name wins:
//   1. the current directory,
//   2. the directory of the running executable (the build tree keeps the
//      default sounds there),
//   3. $XDG_DATA_HOME/pivrel/sounds (default ~/.local/share/pivrel/sounds),
//   4. each $XDG_DATA_DIRS entry + /pivrel/sounds (default
//      /usr/local/share:/usr/share), where installed sounds go.
// The list is a pure function of the values below, so it can be tested
// without touching the process environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pivrel::platform::gnu_linux {

// The inputs of the search. Empty means unknown or unset; such a directory is
// left out rather than guessed.
struct SoundSearchEnvironment {
  std::filesystem::path current_directory;
  std::filesystem::path executable_directory;
  std::string xdg_data_home;  // $XDG_DATA_HOME as set
  std::string home;           // the user's home directory
  std::string xdg_data_dirs;  // $XDG_DATA_DIRS as set, ':'-separated
};

// The directories to search, in order. Following the XDG base-directory
// rules, relative entries are ignored: a relative or empty $XDG_DATA_HOME
// falls back to <home>/.local/share, and an $XDG_DATA_DIRS with no absolute
// entry falls back to /usr/local/share:/usr/share.
std::vector<std::filesystem::path> SoundSearchDirectories(const SoundSearchEnvironment& env);

// The values of this process: getcwd, /proc/self/exe, the environment, and
// the password database when $HOME is unset.
SoundSearchEnvironment ProcessSoundSearchEnvironment();

// SoundSearchDirectories(ProcessSoundSearchEnvironment()).
std::vector<std::filesystem::path> DefaultSoundSearchDirectories();

// Whether `name` names a file inside a directory: not empty, no '/', no NUL,
// not "." or "..". Anything else could reach outside the sound directories.
bool IsBareFileName(std::string_view name);

// Whether `path` is a regular file, following symbolic links; errors count as
// "no".
bool IsRegularFile(const std::filesystem::path& path);

using FileExistsPredicate = std::function<bool(const std::filesystem::path&)>;

// The first `directory / name` for which `exists` holds, or nothing. A name
// that is not bare is never looked up.
std::optional<std::filesystem::path> FindSoundFile(
    std::string_view name, std::span<const std::filesystem::path> directories,
    const FileExistsPredicate& exists = IsRegularFile);

}  // namespace pivrel::platform::gnu_linux
