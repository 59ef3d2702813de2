#include "platform/linux/SettingsFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

#include "core/StoredTexts.h"

namespace pivrel::platform::gnu_linux {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where QSettings keeps organization "Zeq Software", application "Pivrel"
// in its native format for the user.
QString FilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zeq Software/Pivrel.conf";
}

// One object per call: the file may have changed since the last. Opened by
// its name, QSettings reads that file alone: opened by organization and
// application it would also parse the fallback files (the organization's
// file, those in /etc/xdg) even with fallbacks off, and their damage would
// show in its status.
std::unique_ptr<QSettings> OpenFile() { return std::make_unique<QSettings>(FilePath(), QSettings::NativeFormat); }

// Qt keeps every settings file it parsed for the rest of the process and
// parses it again only when its size or time changed. A later QSettings on an
// unchanged damaged file therefore reports no error, and a write through it
// would replace the file with what was understood of it. The files found
// damaged are remembered here, with the size and time Qt goes by.
class DamagedFiles {
 public:
  // `file` has been parsed (or taken from Qt's cache): its status, with a
  // damage found by an earlier parse of the unchanged file counted in.
  QSettings::Status StatusOf(const QSettings& file) {
    const QString path = file.fileName();
    const QSettings::Status status = file.status();
    if (status == QSettings::FormatError) {
      damaged_[path] = StampOf(path);
      return status;
    }
    const auto found = damaged_.find(path);
    if (found == damaged_.end()) return status;
    if (found->second == StampOf(path)) return QSettings::FormatError;
    damaged_.erase(found);  // changed since: Qt parsed it again
    return status;
  }

 private:
  struct Stamp {
    qint64 size = 0;
    QDateTime modified;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static Stamp StampOf(const QString& path) {
    const QFileInfo info(path);
    return {info.size(), info.lastModified()};
  }

  std::map<QString, Stamp> damaged_;
};

DamagedFiles& KnownDamage() {
  static DamagedFiles files;
  return files;
}

// The value as text; nothing when it is not plain text.
std::optional<std::string> TextOf(const QVariant& value) {
  if (!value.isValid()) return std::string();
  if (value.typeId() != QMetaType::QString) {
    // An empty list or byte array carries no data and reads as empty text.
    const bool empty = (value.typeId() == QMetaType::QStringList && value.toStringList().isEmpty()) ||
                       (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty());
    if (empty) return std::string();
    return std::nullopt;
  }
  QString text = value.toString();
  if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0) text.truncate(zero);
  return text.toStdString();
}

}  // namespace

core::SettingsLoad SettingsFile::Load() {
  using Status = core::SettingsLoad::Status;
  const auto file = OpenFile();
  struct Slot {
    std::string_view name;
    std::string core::StoredValues::*value;
  };
  static constexpr Slot kSlots[] = {
      {core::setting::kControllerButton, &core::StoredValues::controller_button},
      {core::setting::kKeyboardKey, &core::StoredValues::keyboard_key},
      {core::setting::kMouseButton, &core::StoredValues::mouse_button},
      {core::setting::kTargetDevice, &core::StoredValues::target_device},
      {core::setting::kSounds, &core::StoredValues::sounds},
      {core::setting::kMicrophoneGate, &core::StoredValues::microphone_gate},
  };
  core::StoredValues values;
  for (const Slot& slot : kSlots) {
    const QVariant value = file->value(ToQString(slot.name));
    // The file is parsed on the first access, so its status is known only after it.
    switch (KnownDamage().StatusOf(*file)) {
      case QSettings::NoError: break;
      case QSettings::AccessError: return {Status::Unreadable, std::string(slot.name), {}};
      case QSettings::FormatError: return {Status::Damaged, {}, {}};
    }
    std::optional<std::string> text = TextOf(value);
    if (!text) return {Status::NotText, std::string(slot.name), {}};
    values.*slot.value = std::move(*text);
  }
  return {Status::Loaded, {}, std::move(values)};
}

bool SettingsFile::Store(std::string_view name, std::string_view text) {
  const auto file = OpenFile();
  file->contains(ToQString(name));  // parses the file
  if (KnownDamage().StatusOf(*file) != QSettings::NoError) return false;
  file->setValue(ToQString(name), ToQString(text));
  file->sync();
  return file->status() == QSettings::NoError;
}

std::string SettingsFile::Location() const { return FilePath().toStdString(); }

}  // namespace pivrel::platform::gnu_linux
