#include "settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/RecordingNotices.h"

namespace pivrel::settings {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Radio buttons as the window has them: checking one unchecks the other and
// runs the handler of the one that became checked.
class RecordingView final : public SettingsView {
 public:
  explicit RecordingView(relay::AppState& state) : state_(state) {}
  void SetKeyLabel(std::string_view caption) override { label1 = caption; }
  void SetButtonLabel(std::string_view caption) override { label2 = caption; }
  void CheckSoundRadio(bool enable) override {
    if (checked == enable) return;
    checked = enable;
    enable ? RadioButton1Click(state_) : RadioButton2Click(state_);
  }
  std::string label1, label2;
  std::optional<bool> checked;  // nothing: neither checked

 private:
  relay::AppState& state_;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    UseFreshDirectory();
  }

  // Every test, and every case of a table, has its own configuration
  // directory; none touches the user's. (A fresh path also keeps the
  // process-wide cache of settings files from serving an earlier case.)
  void UseFreshDirectory() {
    config_ = fs::path(dir_.path().toStdString()) / std::to_string(++cases_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config_.string()));
  }

  fs::path File() const { return config_ / "Zeq Software" / "Pivrel.conf"; }

  void WriteFile(const std::string& bytes) {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << bytes;
  }

  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  QTemporaryDir dir_;
  fs::path config_;
  int cases_ = 0;
};

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // nothing: no file at all
  std::string label1, label2;
  relay::OutputParameters output;
  bool sound_enabled;
  Lines boxes = {};
};

TEST_F(SettingsStoreTest, LoadShowsAppliesAndWritesSoundBack) {
  const LoadCase cases[] = {
      {"first start", std::nullopt, "", "", {}, false},
      {"keyboard binding with sounds",
       "[General]\nJbutton=03\nKeyboardkey=0x1d\nDefault%20device=Keyboard\nSound=true\n",
       "Key 0x1d", "Joy 03", {0x1D, 0x11, 0, 0, 0}, true},
      {"mouse binding", "[General]\nMouseButton=1\nDefault%20device=Mouse\nKeyboardkey=0x1d\n", "Mouse 01", "",
       {0, 0, 0x0008, 0x0010, 0}, false},
      {"keyboard chosen but no key stored", "[General]\nDefault%20device=Keyboard\nMouseButton=2\n", "", "", {},
       false},
      {"device text in lower case", "[General]\nDefault%20device=keyboard\nKeyboardkey=0x1d\n", "", "", {}, false},
      {"device text after a blank", "[General]\nDefault%20device=\" Keyboard\"\nKeyboardkey=0x1d\n", "", "", {},
       false},
      {"Keyboard followed by more counts", "[General]\nDefault%20device=Keyboards\nKeyboardkey=0x1e\n",
       "Key 0x1e", "", {0x1E, 0x41, 0, 0, 0}, false},
      {"one-digit button is used as read", "[General]\nJbutton=7\n", "", "Joy 7", {}, false},
      {"Sound in capitals", "[General]\nSound=TRUE\n", "", "", {}, false},
      {"Sound 1", "[General]\nSound=1\n", "", "", {}, false},
      {"a zero character ends the text", "[General]\nJbutton=\"03\\0garbage\"\nSound=\"true\\0\"\n", "", "Joy 03",
       {}, true},
      {"empty values", "[General]\nJbutton=\nKeyboardkey=\nDefault%20device=Keyboard\n", "", "", {}, false},
      {"unsupported key: shown, label still set", "[General]\nDefault%20device=Keyboard\nKeyboardkey=0x2b\n",
       "Key 0x2b", "", {}, false, {"This key isn\u00B4t supported yet !"}},
      {"huge value", "[General]\nJbutton=" + std::string(100000, '9') + "\n", "", "Joy " + std::string(100000, '9'),
       {}, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    if (c.file) WriteFile(*c.file);
    relay::AppState state;
    RecordingView view(state);
    testing::RecordingErrorBox errors;
    LoadSettings(state, view, errors);

    EXPECT_EQ(view.label1, c.label1);
    EXPECT_EQ(view.label2, c.label2);
    EXPECT_EQ(state.Output, c.output);
    EXPECT_EQ(view.checked, c.sound_enabled);
    EXPECT_EQ(state.SoundOn, c.sound_enabled ? 1 : 0);
    EXPECT_EQ(errors.shown, c.boxes);
    EXPECT_EQ(ReadSetting(kSound), c.sound_enabled ? "true" : "false");
  }
}

TEST_F(SettingsStoreTest, FirstStartCreatesTheFileWithOnlySound) {
  relay::AppState state;
  RecordingView view(state);
  testing::RecordingErrorBox errors;
  LoadSettings(state, view, errors);
  EXPECT_EQ(state.BoundJoyButton, "");
  EXPECT_EQ(state.TargetDevice, "");
  QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
  EXPECT_EQ(check.allKeys(), QStringList{"Sound"});
  EXPECT_EQ(check.value("Sound").toString(), "false");
}

TEST_F(SettingsStoreTest, FailedLoadsChangeAndWriteNothing) {
  struct Case {
    const char* name;
    std::string file;
    std::string error;
    std::string label1 = "";  // shown before the conversion failed
  };
  const Case cases[] = {
      {"Sound as a typed value", "[General]\nJbutton=03\nSound=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n",
       "Invalid data type for 'Sound'"},
      {"a list", "[General]\nKeyboardkey=0x1d, 0x2a\n", "Invalid data type for 'Keyboardkey'"},
      {"a byte array", "[General]\nJbutton=@ByteArray(03)\n", "Invalid data type for 'Jbutton'"},
      {"code that is not a number", "[General]\nDefault%20device=Keyboard\nKeyboardkey=0x1g\nJbutton=03\n",
       "'0x1g' is not a valid integer value", "Key 0x1g"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    WriteFile(c.file);
    relay::AppState state;
    RecordingView view(state);
    testing::RecordingErrorBox errors;
    std::string error = "<none>";
    try {
      LoadSettings(state, view, errors);
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(view.label1, c.label1);
    EXPECT_EQ(view.label2, "");
    EXPECT_FALSE(view.checked.has_value());
    EXPECT_EQ(ReadFile(), c.file);  // nothing written
  }
}

TEST_F(SettingsStoreTest, AStoreThatCannotBeReadFailsTheLoadAndIsNeverOverwritten) {
  // The settings file is a directory.
  fs::create_directories(File());
  relay::AppState state;
  RecordingView view(state);
  testing::RecordingErrorBox errors;
  EXPECT_THROW(
      {
        try {
          LoadSettings(state, view, errors);
        } catch (const SettingsError& e) {
          EXPECT_STREQ(e.what(), "Failed to get data for 'Jbutton'");
          throw;
        }
      },
      SettingsError);
  EXPECT_THROW(StoreSetting(kSound, "true"), SettingsError);
  EXPECT_TRUE(fs::is_directory(File()));
}

TEST_F(SettingsStoreTest, DamagedFilesAreRefusedAndNeverOverwritten) {
  const std::string cases[] = {
      "[General]\nJbutton=03\n[[[\nSound=true\n",                    // a broken section line
      std::string("\x00\xff\xfe[[[=\n\x01\x02=@Variant(\n", 22),  // binary garbage
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    UseFreshDirectory();
    WriteFile(file);
    EXPECT_THROW(StoreSetting(kSound, "true"), SettingsError);
    EXPECT_EQ(ReadFile(), file);

    UseFreshDirectory();
    WriteFile(file);
    relay::AppState state;
    RecordingView view(state);
    testing::RecordingErrorBox errors;
    std::string error;
    try {
      LoadSettings(state, view, errors);
    } catch (const SettingsError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Failed to get data for 'Jbutton'");
    EXPECT_EQ(ReadFile(), file);
  }
}

TEST_F(SettingsStoreTest, ValuesOfOthersSurviveWrites) {
  WriteFile("[General]\nJbutton=03\nSomethingElse=kept\n\n[Other]\nx=1\n");
  StoreSetting(kSound, "true");
  QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
  EXPECT_EQ(check.value("SomethingElse").toString(), "kept");
  EXPECT_EQ(check.value("Other/x").toString(), "1");
  EXPECT_EQ(check.value("Jbutton").toString(), "03");
  EXPECT_EQ(check.value("Sound").toString(), "true");
}

TEST_F(SettingsStoreTest, StoreReplacesOneValueAndKeepsTheOthers) {
  StoreSetting(kKeyboardkey, "0x1d");
  StoreSetting(kJbutton, "03");
  StoreSetting(kKeyboardkey, "0x2a");
  StoreSetting(kDefaultDevice, "Keyboard");
  EXPECT_EQ(ReadSetting(kKeyboardkey), "0x2a");
  EXPECT_EQ(ReadSetting(kJbutton), "03");
  EXPECT_EQ(ReadSetting(kDefaultDevice), "Keyboard");
  QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
  EXPECT_EQ(check.allKeys().size(), 3);
  // Texts the store carries are not checked or changed.
  for (const char* text : {"", " 03 ", "@ByteArray(x)", "a, b", "\u00B4\u00E9", "line\nbreak"}) {
    SCOPED_TRACE(text);
    UseFreshDirectory();
    StoreSetting(kJbutton, text);
    EXPECT_EQ(ReadSetting(kJbutton), text);
  }
}

TEST_F(SettingsStoreTest, WriteRefusedReportsTheValueName) {
  // The folder of the settings file cannot be created: a file stands there.
  fs::create_directories(config_);
  std::ofstream(File().parent_path()) << "in the way";
  ASSERT_TRUE(fs::is_regular_file(File().parent_path()));
  relay::AppState state;
  std::string error = "<none>";
  try {
    RadioButton1Click(state);
  } catch (const SettingsError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "Failed to set data for 'Sound'");
  EXPECT_EQ(state.SoundOn, 1);  // the switch works for the rest of the run
}

TEST_F(SettingsStoreTest, UnreadableFileFailsTheLoad) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteFile("[General]\nJbutton=03\n");
  fs::permissions(File(), fs::perms::none);
  relay::AppState state;
  RecordingView view(state);
  testing::RecordingErrorBox errors;
  EXPECT_THROW(LoadSettings(state, view, errors), SettingsError);
}

}  // namespace
}  // namespace pivrel::settings
