// The settings file: what Load reads from the bytes a user (or an older
// Pivrel) left, what it refuses, and what Store writes and never overwrites.
#include "platform/linux/SettingsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/StoredTexts.h"

namespace pivrel::platform::gnu_linux {
namespace {

namespace fs = std::filesystem;
using Status = core::SettingsLoad::Status;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
      if (const char* value = getenv(name)) saved_env_.emplace_back(name, value);
    }
    UseFreshDirectory();
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
  }

  // Every test, and every case of a table, has its own configuration
  // directories (the user's and the system's); none touches the real ones.
  // A fresh path also keeps Qt's process-wide cache of settings files from
  // serving an earlier case.
  void UseFreshDirectory() {
    const fs::path base = fs::path(dir_.path().toStdString()) / std::to_string(++cases_);
    config_ = base / "user";
    system_config_ = base / "system";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", system_config_.c_str(), 1);
  }

  fs::path File() const { return config_ / "Zeq Software" / "Pivrel.conf"; }

  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void WriteFile(const std::string& bytes) const { Write(File(), bytes); }

  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // What another reader finds in the file, fallbacks off.
  QVariant ValueInFile(const char* name) const {
    QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
    return check.value(name);
  }

  QTemporaryDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
  fs::path config_;
  fs::path system_config_;
  int cases_ = 0;
  SettingsFile settings_;
};

struct Values {
  std::string joy, key, mouse, device, sound;
  friend bool operator==(const Values&, const Values&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Values& v) {
    return os << "{" << v.joy << "|" << v.key << "|" << v.mouse << "|" << v.device << "|" << v.sound << "}";
  }
};

Values Of(const core::StoredValues& v) {
  return {v.controller_button, v.keyboard_key, v.mouse_button, v.target_device, v.sounds};
}

TEST_F(SettingsFileTest, LoadReadsTheFiveValuesAsText) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    Values values;
  };
  const Case cases[] = {
      {"first start", std::nullopt, {}},
      {"a keyboard binding", "[General]\nJbutton=03\nKeyboardkey=0x1d\nDefault%20device=Keyboard\nSound=true\n",
       {"03", "0x1d", "", "Keyboard", "true"}},
      {"a mouse binding among other values",
       "[General]\nMouseButton=1\nOther=x\nDefault%20device=Mouse\n\n[Section]\nJbutton=09\n",
       {"", "", "1", "Mouse", ""}},
      {"quoted texts keep their blanks", "[General]\nDefault%20device=\" Keyboard\"\nJbutton=\" 03 \"\n",
       {" 03 ", "", "", " Keyboard", ""}},
      {"a zero character ends the text", "[General]\nJbutton=\"03\\0garbage\"\nSound=\"true\\0\"\n",
       {"03", "", "", "", "true"}},
      {"empty values, an empty byte array and an empty list",
       "[General]\nJbutton=\nKeyboardkey=@ByteArray()\nMouseButton=@Invalid()\nSound=\"\"\n", {}},
      {"texts are not checked", "[General]\nJbutton=7\nSound=TRUE\nKeyboardkey=0x1g\n",
       {"7", "0x1g", "", "", "TRUE"}},
      {"huge value", "[General]\nJbutton=" + std::string(100000, '9') + "\n", {std::string(100000, '9'), "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    if (c.file) WriteFile(*c.file);
    const core::SettingsLoad load = settings_.Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.failed_value, "");
    EXPECT_EQ(Of(load.values), c.values);
    if (c.file) {
      EXPECT_EQ(ReadFile(), *c.file);  // reading writes nothing
    } else {
      EXPECT_FALSE(fs::exists(File()));
    }
  }
}

TEST_F(SettingsFileTest, AValueThatIsNotTextIsNamedAndNothingIsRead) {
  struct Case {
    const char* name;
    std::string file;
    std::string failed_value;
  };
  const Case cases[] = {
      {"a typed value", "[General]\nJbutton=03\nSound=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n", "Sound"},
      {"a list", "[General]\nKeyboardkey=0x1d, 0x2a\n", "Keyboardkey"},
      {"a byte array", "[General]\nJbutton=@ByteArray(03)\n", "Jbutton"},
      {"the first in reading order", "[General]\nSound=a, b\nDefault%20device=@ByteArray(x)\nMouseButton=1, 2\n",
       "MouseButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    WriteFile(c.file);
    const core::SettingsLoad load = settings_.Load();
    EXPECT_EQ(load.status, Status::NotText);
    EXPECT_EQ(load.failed_value, c.failed_value);
    EXPECT_EQ(Of(load.values), Values{});
    EXPECT_EQ(ReadFile(), c.file);
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsUnreadableAndNeverOverwritten) {
  // The settings file is a folder.
  fs::create_directories(File());
  // Every time: Qt keeps what it parsed for the whole process.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    const core::SettingsLoad load = SettingsFile().Load();
    EXPECT_EQ(load.status, Status::Unreadable);
    EXPECT_EQ(load.failed_value, "Jbutton");
    EXPECT_FALSE(SettingsFile().Store(core::setting::kSounds, "true"));
  }
  EXPECT_TRUE(fs::is_directory(File()));
  EXPECT_TRUE(fs::is_empty(File()));
}

TEST_F(SettingsFileTest, AFileWithoutReadPermissionIsUnreadable) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string file = "[General]\nJbutton=03\n";
  WriteFile(file);
  fs::permissions(File(), fs::perms::owner_write);
  const core::SettingsLoad load = settings_.Load();
  EXPECT_EQ(load.status, Status::Unreadable);
  EXPECT_EQ(load.failed_value, "Jbutton");
  EXPECT_FALSE(settings_.Store(core::setting::kSounds, "true"));
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(), file);
}

TEST_F(SettingsFileTest, ADamagedFileIsReportedAndNeverOverwritten) {
  const std::string cases[] = {
      "[General",                                                // a section line without its bracket
      "[General]\nJbutton=03\n[[[\nSound=true\n",                // a broken section line later on
      std::string("\x00\xff\xfe[[[=\n\x01\x02=@Variant(\n", 22),  // binary garbage
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    UseFreshDirectory();
    WriteFile(file);
    // Every time, and through every object: Qt keeps what it parsed for the
    // whole process and would not tell of the damage again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      SCOPED_TRACE(attempt);
      const core::SettingsLoad load = SettingsFile().Load();
      EXPECT_EQ(load.status, Status::Damaged);
      EXPECT_EQ(Of(load.values), Values{});
      EXPECT_FALSE(SettingsFile().Store(core::setting::kSounds, "true"));
      EXPECT_FALSE(settings_.Store(core::setting::kControllerButton, "05"));
    }
    EXPECT_EQ(ReadFile(), file);
  }
}

TEST_F(SettingsFileTest, ADamagedFileThatIsRepairedIsUsedAgain) {
  WriteFile("[General");
  ASSERT_EQ(settings_.Load().status, Status::Damaged);
  const std::string repaired = "[General]\nJbutton=04\n";
  WriteFile(repaired);
  // Qt goes by size and time: a repair is seen even within the same second.
  const core::SettingsLoad load = settings_.Load();
  EXPECT_EQ(load.status, Status::Loaded);
  EXPECT_EQ(load.values.controller_button, "04");
  EXPECT_TRUE(settings_.Store(core::setting::kSounds, "true"));
  EXPECT_EQ(ValueInFile("Sound").toString(), "true");
}

TEST_F(SettingsFileTest, OnlyPivrelsOwnFileIsRead) {
  // Qt's fallbacks would read these too: the organization's file beside
  // the folder, and the system's files. Neither their values nor their
  // damage may count.
  const std::string fallbacks[][2] = {
      {"[General]\nJbutton=07\nSound=true\n", "[General]\nKeyboardkey=0x1d\n"},
      {"[General", "[[["},
  };
  for (const auto& [organization_file, system_file] : fallbacks) {
    SCOPED_TRACE(organization_file);
    UseFreshDirectory();
    Write(config_ / "Zeq Software.conf", organization_file);
    Write(system_config_ / "Zeq Software" / "Pivrel.conf", system_file);
    Write(system_config_ / "Zeq Software.conf", system_file);
    WriteFile("[General]\nDefault%20device=Mouse\n");
    const core::SettingsLoad load = settings_.Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(Of(load.values), (Values{"", "", "", "Mouse", ""}));

    // Nor does a write carry their values into Pivrel's file.
    ASSERT_TRUE(settings_.Store(core::setting::kSounds, "false"));
    QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
    EXPECT_EQ(check.allKeys(), (QStringList{"Default device", "Sound"}));
    EXPECT_EQ(fs::file_size(config_ / "Zeq Software.conf"), organization_file.size());
  }
}

TEST_F(SettingsFileTest, StoreReplacesOneValueAndKeepsEverythingElse) {
  WriteFile("[General]\nJbutton=03\nSomethingElse=kept\n\n[Other]\nx=1\n");
  ASSERT_TRUE(settings_.Store(core::setting::kKeyboardKey, "0x1d"));
  ASSERT_TRUE(settings_.Store(core::setting::kKeyboardKey, "0x2a"));
  ASSERT_TRUE(settings_.Store(core::setting::kTargetDevice, "Keyboard"));
  EXPECT_EQ(Of(settings_.Load().values), (Values{"03", "0x2a", "", "Keyboard", ""}));
  EXPECT_EQ(ValueInFile("SomethingElse").toString(), "kept");
  EXPECT_EQ(ValueInFile("Other/x").toString(), "1");
  QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
  EXPECT_EQ(check.allKeys().size(), 5);
}

TEST_F(SettingsFileTest, StoredTextsComeBackUnchanged) {
  // Texts that look like other types are written so that they read as text.
  for (const char* text : {"", " 03 ", "@ByteArray(x)", "a, b", "@Variant(x)", "\u00B4\u00E9", "line\nbreak"}) {
    SCOPED_TRACE(text);
    UseFreshDirectory();
    ASSERT_TRUE(settings_.Store(core::setting::kControllerButton, text));
    const core::SettingsLoad load = settings_.Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.values.controller_button, text);
  }
}

TEST_F(SettingsFileTest, FirstStoreCreatesTheFileAtItsLocation) {
  EXPECT_EQ(settings_.Location(), File().string());
  if (const char* home = getenv("HOME")) {
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_.Location(), std::string(home) + "/.config/Zeq Software/Pivrel.conf");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  ASSERT_TRUE(settings_.Store(core::setting::kSounds, "false"));
  ASSERT_TRUE(fs::is_regular_file(File()));
  EXPECT_EQ(ValueInFile("Sound").toString(), "false");
}

TEST_F(SettingsFileTest, AStoreTheFolderRefusesFails) {
  // The folder of the settings file cannot be created: a file stands there.
  Write(File().parent_path(), "in the way");
  ASSERT_TRUE(fs::is_regular_file(File().parent_path()));
  EXPECT_FALSE(settings_.Store(core::setting::kSounds, "true"));
  EXPECT_TRUE(fs::is_regular_file(File().parent_path()));
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
