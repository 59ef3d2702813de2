#include "platform/linux/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <optional>
#include <string>

#include "core/StoredTexts.h"
#include "platform/linux/IniText.h"
#include "platform/linux/UniqueFd.h"

namespace pivrel::platform::gnu_linux {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write must replace: `path`, or where its symbolic links lead.
// A dangling link leads to the file it names, which the write creates.
std::string LinkTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  return path;
}

// What reading the file found.
struct FileBytes {
  enum class Status { Read, Missing, NotRegular, Unreadable };
  Status status = Status::Missing;
  std::string bytes;
  mode_t mode = 0;  // Read: the permission bits
  uid_t owner = 0;
  gid_t group = 0;
  SystemFailure failure;  // Unreadable
};

// Reads a regular file without ever blocking: anything else is looked at
// (stat) but never opened, and the open cannot wait for a writer.
FileBytes ReadRegularFile(const std::string& path) {
  FileBytes file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return file;  // Missing
    file.status = FileBytes::Status::Unreadable;
    file.failure = {path, "stat", errno, {}};
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    file.status = FileBytes::Status::NotRegular;
    return file;
  }
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    file.status = FileBytes::Status::Unreadable;
    file.failure = {path, "open", errno, {}};
    return file;
  }
  // Replaced between the look and the open: judge what was opened.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    file.status = FileBytes::Status::NotRegular;
    return file;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      file.status = FileBytes::Status::Unreadable;
      file.failure = {path, "read", errno, {}};
      return file;
    }
    file.bytes.append(buffer, static_cast<std::size_t>(count));
  }
  file.status = FileBytes::Status::Read;
  file.mode = st.st_mode & 07777;
  file.owner = st.st_uid;
  file.group = st.st_gid;
  return file;
}

// Creates the folders on the way to `folder` that are missing.
std::optional<SystemFailure> MakeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return SystemFailure{folder, "mkdir", ENOTDIR, {}};
  }
  if (folder != "/" && folder != ".") {
    if (auto failure = MakeFolders(FolderOf(folder))) return failure;
  }
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return SystemFailure{folder, "mkdir", errno, {}};
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// Replaces `path` by a file holding `bytes`, so that a crash or a full disk
// leaves either the old file or the new one: a new file in the same folder,
// written and synced, renamed over the old one, and the folder synced. The
// new file gets the old one's permissions (and owner, where allowed); a new
// file the usual ones (0666 less the umask).
std::optional<SystemFailure> ReplaceAtomically(const std::string& path, std::string_view bytes,
                                               const FileBytes* old) {
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temporary = folder + "/." + base + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno != EEXIST) return SystemFailure{temporary, "open", errno, {}};
  }
  if (!fd) return SystemFailure{temporary, "open", EEXIST, {}};
  const auto fail = [&](const char* call) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemFailure{temporary, call, error, {}};
  };
  if (old != nullptr) {
    if (::fchmod(fd.get(), old->mode) != 0) return fail("fchmod");
    // Only root may give a file away; anyone else keeps it as their own.
    [[maybe_unused]] const int ignored = ::fchown(fd.get(), old->owner, old->group);
  }
  if (!WriteAll(fd.get(), bytes)) return fail("write");
  if (::fsync(fd.get()) != 0) return fail("fsync");
  fd.reset();
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename");
  const UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd && ::fsync(folder_fd.get()) != 0 && errno != EINVAL) {
    return SystemFailure{folder, "fsync", errno, {}};
  }
  return std::nullopt;
}

}  // namespace

std::string DefaultSettingsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/Zeq Software/Pivrel.conf";
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

core::SettingsLoad SettingsFile::Load() {
  using Status = core::SettingsLoad::Status;
  const FileBytes file = ReadRegularFile(path_);
  switch (file.status) {
    case FileBytes::Status::Missing: return {};
    case FileBytes::Status::NotRegular: return {Status::Damaged, {}, {}, {}};
    case FileBytes::Status::Unreadable:
      return {Status::Unreadable, std::string(core::kStoredValueSlots[0].name), {}, {}};
    case FileBytes::Status::Read: break;
  }
  const IniText text(file.bytes);
  if (text.Damaged()) return {Status::Damaged, {}, {}, {}};
  core::SettingsLoad load;
  for (const core::StoredValueSlot& slot : core::kStoredValueSlots) {
    IniValue value = text.Value(slot.name);
    if (value.kind == IniValue::Kind::NotText) {
      load.unusable.emplace_back(slot.name);
    } else {
      load.values.*slot.text = std::move(value.text);
    }
  }
  return load;
}

bool SettingsFile::Store(std::string_view name, std::string_view text) {
  const std::string target = LinkTarget(path_);
  const FileBytes file = ReadRegularFile(target);
  switch (file.status) {
    case FileBytes::Status::Missing:
    case FileBytes::Status::Read: break;
    case FileBytes::Status::NotRegular: last_failure_ = {target, "stat", 0, "not a regular file"}; return false;
    case FileBytes::Status::Unreadable: last_failure_ = file.failure; return false;
  }
  const IniText ini(file.bytes);
  if (ini.Damaged()) {
    last_failure_ = {target, {}, 0, "cannot be parsed"};
    return false;
  }
  const bool exists = file.status == FileBytes::Status::Read;
  if (const IniValue stored = ini.Value(name); exists && stored.kind == IniValue::Kind::Text && stored.text == text) {
    return true;  // already so: the file keeps its bytes and its time
  }
  const std::string changed = ini.WithValue(name, text);
  if (!exists) {
    if (auto failure = MakeFolders(FolderOf(target))) {
      last_failure_ = *failure;
      return false;
    }
  }
  if (auto failure = ReplaceAtomically(target, changed, exists ? &file : nullptr)) {
    last_failure_ = *failure;
    return false;
  }
  return true;
}

}  // namespace pivrel::platform::gnu_linux
