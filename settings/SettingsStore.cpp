#include "settings/SettingsStore.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include "relay/BindingTables.h"

namespace pivrel::settings {

namespace {

std::string Message(const char* format_start, std::string_view name) {
  return std::string(format_start) + " '" + std::string(name) + "'";
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The store: the native configuration file of organization "Zeq Software",
// application "Pivrel". One object per call.
QSettings OpenStore() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Zeq Software", "Pivrel"); }

std::string ReadFrom(QSettings& store, std::string_view name) {
  // The file is parsed on first access, so the status is known only after it.
  const QVariant value = store.value(ToQString(name));
  if (store.status() != QSettings::NoError) throw SettingsError(Message("Failed to get data for", name));
  if (!value.isValid()) return {};
  if (value.typeId() != QMetaType::QString) {
    // A list, "@ByteArray(...)" or "@Variant(...)" is not plain text. An
    // empty one carries no data and reads as empty text.
    const bool empty = (value.typeId() == QMetaType::QStringList && value.toStringList().isEmpty()) ||
                       (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty());
    if (empty) return {};
    throw SettingsError(Message("Invalid data type for", name));
  }
  QString text = value.toString();
  if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0) text.truncate(zero);
  return text.toStdString();
}

}  // namespace

std::string ReadSetting(std::string_view name) {
  QSettings store = OpenStore();
  return ReadFrom(store, name);
}

void StoreSetting(std::string_view name, std::string_view value) {
  QSettings store = OpenStore();
  // A store that could not be read or parsed would be rewritten from what
  // little was understood, losing the rest: refuse instead.
  store.contains(ToQString(name));  // parses the file
  if (store.status() == QSettings::NoError) {
    store.setValue(ToQString(name), ToQString(value));
    store.sync();
  }
  if (store.status() != QSettings::NoError) throw SettingsError(Message("Failed to set data for", name));
}

void LoadSettings(relay::AppState& state, SettingsView& view, relay::ErrorBox& errors) {
  std::string sound;
  {
    QSettings store = OpenStore();
    std::string joy = ReadFrom(store, kJbutton);
    std::string key = ReadFrom(store, kKeyboardkey);
    std::string mouse = ReadFrom(store, kMouseButton);
    std::string device = ReadFrom(store, kDefaultDevice);
    sound = ReadFrom(store, kSound);
    state.BoundJoyButton = std::move(joy);
    state.BoundKeyCode = std::move(key);
    state.BoundMouseButton = std::move(mouse);
    state.TargetDevice = std::move(device);
  }

  if (state.TargetDevice.starts_with("Keyboard") && !state.BoundKeyCode.empty()) {
    view.SetKeyLabel("Key " + state.BoundKeyCode);
    relay::ApplyBinding(state.TargetDevice, state.BoundKeyCode, state.Output, errors);
  }
  if (state.TargetDevice.starts_with("Mouse") && !state.BoundMouseButton.empty()) {
    view.SetKeyLabel("Mouse 0" + state.BoundMouseButton);
    relay::ApplyBinding(state.TargetDevice, state.BoundMouseButton, state.Output, errors);
  }
  if (!state.BoundJoyButton.empty()) view.SetButtonLabel("Joy " + state.BoundJoyButton);
  view.CheckSoundRadio(sound == "true");
}

void RadioButton1Click(relay::AppState& state) {
  state.SoundOn = 1;
  StoreSetting(kSound, "true");
}

void RadioButton2Click(relay::AppState& state) {
  state.SoundOn = 0;
  StoreSetting(kSound, "false");
}

}  // namespace pivrel::settings
