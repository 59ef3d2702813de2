// The settings file: what Load reads from the bytes a user (or an older
// Pivrel, which wrote through QSettings) left, what it refuses, what Store
// writes (that one value, every other byte kept) and never overwrites.
#include "platform/linux/SettingsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>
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

  // What QSettings, which wrote the file before, finds in it.
  QVariant ValueInFile(const char* name) const {
    QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
    return check.value(name);
  }

  // The settings file of the current case.
  SettingsFile Settings() const { return SettingsFile(File().string()); }

  QTemporaryDir dir_;
  std::vector<std::pair<std::string, std::string>> saved_env_;
  fs::path config_;
  fs::path system_config_;
  int cases_ = 0;
};

struct Values {
  std::string joy, key, mouse, device, sound, controller = {};
  friend bool operator==(const Values&, const Values&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Values& v) {
    return os << "{" << v.joy << "|" << v.key << "|" << v.mouse << "|" << v.device << "|" << v.sound << "|"
              << v.controller << "}";
  }
};

Values Of(const core::StoredValues& v) {
  return {v.controller_button, v.keyboard_key, v.mouse_button, v.target_device, v.sounds, v.controller};
}

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  friend bool operator==(const FileId& a, const FileId& b) {
    return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
  }
};
FileId IdOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_dev, st.st_ino, st.st_mtim};
}

// Everything in `folder` but what is listed.
std::vector<std::string> Leftovers(const fs::path& folder, std::vector<std::string> expected) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) found.push_back(name);
  }
  return found;
}

TEST_F(SettingsFileTest, LoadReadsEveryValueAsText) {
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
      {"comments, blanks, no [General] line, CRLF",
       "; mine\r\n  Jbutton = 03 ; the red one\r\n\r\n;Sound=true\r\nSound=false\r\n", {"03", "", "", "", "false"}},
      {"the last of two wins", "[General]\nJbutton=03\n[x]\na=1\n[general]\nJbutton=05\n", {"05", "", "", "", ""}},
      {"quoted texts keep their blanks", "[General]\nDefault%20device=\" Keyboard\"\nJbutton=\" 03 \"\n",
       {" 03 ", "", "", " Keyboard", ""}},
      {"a zero character ends the text", "[General]\nJbutton=\"03\\0garbage\"\nSound=\"true\\0\"\n",
       {"03", "", "", "", "true"}},
      {"empty values, an empty byte array and an empty list",
       "[General]\nJbutton=\nKeyboardkey=@ByteArray()\nMouseButton=@Invalid()\nSound=\"\"\n", {}},
      {"texts are not checked", "[General]\nJbutton=7\nSound=TRUE\nKeyboardkey=0x1g\n",
       {"7", "0x1g", "", "", "TRUE"}},
      {"huge value", "[General]\nJbutton=" + std::string(100000, '9') + "\n", {std::string(100000, '9'), "", "", "", ""}},
      {"the controller \"Set Button\" bound",
       "[General]\nJbutton=01\nController=\"0005:054c:0ce6:8100 \\\"Wireless Controller\\\" a0:5a:5c:11:22:33\"\n",
       {"01", "", "", "", "", "0005:054c:0ce6:8100 \"Wireless Controller\" a0:5a:5c:11:22:33"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    if (c.file) WriteFile(*c.file);
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.unusable, std::vector<std::string>{});
    EXPECT_EQ(Of(load.values), c.values);
    if (c.file) {
      EXPECT_EQ(ReadFile(), *c.file);  // reading writes nothing
    } else {
      EXPECT_FALSE(fs::exists(File()));
    }
  }
}

// Files QSettings wrote (or a user wrote for it) read as they always did:
// each value line is read here and by QSettings, and must agree.
TEST_F(SettingsFileTest, ValuesReadAsQSettingsReadsThem) {
  const std::string lines[] = {
      "Jbutton=03", "Jbutton=  spaced  ", "Jbutton=\" quoted \"", "Jbutton=a\\tb\\\\c\\\"d", "Jbutton=\\x41\\101B",
      "Jbutton=\\x3bx", "Jbutton=@@at", "Jbutton=@String(a\\0b)", "Jbutton=@Foo(x)", "Jbutton=\"semi;colon\"",
      "Jbutton=\"x=y\"", "Jbutton=\xC2\xB4\xC3\xA9", "Jbutton=\\u00e9", "Jbutton=0\\\n3", "Jbutton=\"0\n3\"",
      "Jbutton=\"a\" b \"c\"", "Jbutton=end\\", "Jbutton=@Rect(1 2 3)", "Default device=Keyboard",
      "Default%20device=Mouse", "Jbutton=#hash",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    UseFreshDirectory();
    WriteFile("[General]\n" + line + "\n");
    const QVariant expected = line.starts_with("Default") ? ValueInFile("Default device") : ValueInFile("Jbutton");
    ASSERT_EQ(expected.typeId(), QMetaType::QString);
    QString text = expected.toString();
    if (const qsizetype zero = text.indexOf(QChar(u'\0')); zero >= 0) text.truncate(zero);
    const core::SettingsLoad load = Settings().Load();
    ASSERT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(line.starts_with("Default") ? load.values.target_device : load.values.controller_button,
              text.toStdString());
  }
}

// A value that is not plain text is named and read as empty; the others
// are read as usual.
TEST_F(SettingsFileTest, EachValueThatIsNotTextIsNamedAndTheOthersAreRead) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> unusable;
    Values values;
  };
  const Case cases[] = {
      {"a typed value", "[General]\nJbutton=03\nSound=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)\n", {"Sound"},
       {"03", "", "", "", ""}},
      {"garbage in a typed value", "[General]\nKeyboardkey=@Variant(garbage)\nSound=true\n", {"Keyboardkey"},
       {"", "", "", "", "true"}},
      {"a list", "[General]\nKeyboardkey=0x1d, 0x2a\nDefault%20device=Keyboard\n", {"Keyboardkey"},
       {"", "", "", "Keyboard", ""}},
      {"a byte array and a geometry", "[General]\nJbutton=@ByteArray(03)\nMouseButton=@Size(1 2)\nSound=false\n",
       {"Jbutton", "MouseButton"}, {"", "", "", "", "false"}},
      {"a group", "[Keyboardkey]\nx=1\n[General]\nJbutton=04\n", {"Keyboardkey"}, {"04", "", "", "", ""}},
      {"the controller as a list", "[General]\nJbutton=04\nController=a, b\n", {"Controller"},
       {"04", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    WriteFile(c.file);
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.unusable, c.unusable);
    EXPECT_EQ(Of(load.values), c.values);
    EXPECT_EQ(ReadFile(), c.file);
  }
}

// A settings path that is not a regular file counts as damaged, is never
// opened (a FIFO would block the open) and never replaced.
TEST_F(SettingsFileTest, APathThatIsNoRegularFileIsDamagedAndLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, fs::file_type::directory},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a socket",
       [](const fs::path& p) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(p.string().size(), sizeof address.sun_path);
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       fs::file_type::socket},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, fs::file_type::character},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    fs::create_directories(File().parent_path());
    // Short: a socket's path has a length limit.
    const fs::path short_path = fs::temp_directory_path() / ("pivrel-conf-" + std::to_string(::getpid()));
    fs::remove(short_path);
    c.make(short_path);
    fs::rename(short_path, File());
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Damaged);
    SettingsFile settings = Settings();
    EXPECT_FALSE(settings.Store(core::setting::kSounds, "false"));
    EXPECT_EQ(settings.LastFailure().detail, "not a regular file");
    EXPECT_EQ(fs::status(File()).type(), c.type);
    EXPECT_EQ(Leftovers(File().parent_path(), {"Pivrel.conf"}), std::vector<std::string>{});
    fs::remove_all(File());
  }
}

TEST_F(SettingsFileTest, AFileWithoutReadPermissionIsUnreadable) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string file = "[General]\nJbutton=03\n";
  WriteFile(file);
  fs::permissions(File(), fs::perms::owner_write);
  const core::SettingsLoad load = Settings().Load();
  EXPECT_EQ(load.status, Status::Unreadable);
  EXPECT_EQ(load.failed_value, "Jbutton");
  EXPECT_FALSE(Settings().Store(core::setting::kSounds, "true"));
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(), file);
}

TEST_F(SettingsFileTest, ADamagedFileIsReportedAndNeverOverwritten) {
  const std::string cases[] = {
      "[General",                                                // a section line without its bracket
      "[General]\nJbutton=03\n[[[\nSound=true\n",                // a broken section line later on
      "# a comment as other formats write it\n[General]\n",      // a line that is no value
      std::string("\x00\xff\xfe[[[=\n\x01\x02=@Variant(\n", 22),  // binary garbage
  };
  for (const std::string& file : cases) {
    SCOPED_TRACE(file);
    UseFreshDirectory();
    WriteFile(file);
    // QSettings, which wrote the file before, finds it damaged too (once
    // it has parsed every section).
    QSettings check(QString::fromStdString(File().string()), QSettings::IniFormat);
    check.allKeys();
    EXPECT_EQ(check.status(), QSettings::FormatError);
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Damaged);
    EXPECT_EQ(Of(load.values), Values{});
    EXPECT_FALSE(Settings().Store(core::setting::kSounds, "true"));
    EXPECT_FALSE(Settings().Store(core::setting::kControllerButton, "05"));
    EXPECT_EQ(ReadFile(), file);
  }
}

TEST_F(SettingsFileTest, ADamagedFileThatIsRepairedIsUsedAgain) {
  WriteFile("[General");
  ASSERT_EQ(Settings().Load().status, Status::Damaged);
  const std::string repaired = "[General]\nJbutton=04\n";
  WriteFile(repaired);
  const core::SettingsLoad load = Settings().Load();
  EXPECT_EQ(load.status, Status::Loaded);
  EXPECT_EQ(load.values.controller_button, "04");
  EXPECT_TRUE(Settings().Store(core::setting::kSounds, "true"));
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
    SettingsFile settings;  // where the program finds it
    ASSERT_EQ(settings.Location(), File().string());
    const core::SettingsLoad load = settings.Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(Of(load.values), (Values{"", "", "", "Mouse", ""}));

    // Nor does a write carry their values into Pivrel's file.
    ASSERT_TRUE(settings.Store(core::setting::kSounds, "false"));
    EXPECT_EQ(ReadFile(), "[General]\nDefault%20device=Mouse\nSound=false\n");
    EXPECT_EQ(fs::file_size(config_ / "Zeq Software.conf"), organization_file.size());
  }
}

// A write changes that one value and keeps every other byte: comments, blank
// lines, values it does not know, their order, the line endings.
TEST_F(SettingsFileTest, StoreChangesOneValueAndKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;
    const char* value_name;
    const char* text;
    std::string after;
  };
  const Case cases[] = {
      {"the first start", "", "Sound", "false", "[General]\nSound=false\n"},
      {"a value in place, its comment and blanks kept",
       "; my pad\n[General]\n  Jbutton = 03 ; the red one\n\nUnknown=x\n", "Jbutton", "07",
       "; my pad\n[General]\n  Jbutton = 07 ; the red one\n\nUnknown=x\n"},
      {"a missing value ends the [General] part",
       "[General]\nJbutton=03\n; end of general\n\n[Other]\nb=2\n", "Default device", "Keyboard",
       "[General]\nJbutton=03\nDefault%20device=Keyboard\n; end of general\n\n[Other]\nb=2\n"},
      {"values before any section are [General]", "Jbutton=03\n[Other]\nb=2\n", "Sound", "true",
       "Jbutton=03\nSound=true\n[Other]\nb=2\n"},
      {"no [General] part: a new section at the end", "; hand-made\n[Other]\nb=2", "Sound", "false",
       "; hand-made\n[Other]\nb=2\n\n[General]\nSound=false\n"},
      {"CRLF line endings", "[General]\r\nJbutton=03\r\n", "Sound", "false",
       "[General]\r\nJbutton=03\r\nSound=false\r\n"},
      {"the occurrence that is read", "[General]\nJbutton=03\n[general]\nJbutton=05\n", "Jbutton", "09",
       "[General]\nJbutton=03\n[general]\nJbutton=09\n"},
      {"a value that was not text", "[General]\nKeyboardkey=0x1d, 0x2a\n", "Keyboardkey", "0x2a",
       "[General]\nKeyboardkey=0x2a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFreshDirectory();
    if (!c.before.empty()) WriteFile(c.before);
    ASSERT_TRUE(Settings().Store(c.value_name, c.text));
    EXPECT_EQ(ReadFile(), c.after);
    EXPECT_EQ(ValueInFile(c.value_name).toString().toStdString(), c.text);  // as QSettings reads it
    EXPECT_EQ(Leftovers(File().parent_path(), {"Pivrel.conf"}), std::vector<std::string>{});
  }
}

TEST_F(SettingsFileTest, StoringTheTextAlreadyStoredWritesNothing) {
  WriteFile("[General]\nSound = true ; as I like it\n");
  const FileId before = IdOf(File());
  ASSERT_TRUE(Settings().Store(core::setting::kSounds, "true"));
  EXPECT_EQ(IdOf(File()), before);
  EXPECT_EQ(ReadFile(), "[General]\nSound = true ; as I like it\n");
}

// The file is replaced as a whole by rename, with its permissions; a
// symbolic link stays a link, and the file it points to gets the value.
TEST_F(SettingsFileTest, AWriteReplacesTheFileAtomicallyWithItsPermissionsAndThroughLinks) {
  const fs::path target = config_ / "elsewhere" / "mine.conf";
  Write(target, "[General]\nJbutton=03\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_directories(File().parent_path());
  fs::create_symlink("../elsewhere/mine.conf", File());
  const FileId before = IdOf(target);

  ASSERT_TRUE(Settings().Store(core::setting::kSounds, "false"));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadFile(), "[General]\nJbutton=03\nSound=false\n");
  EXPECT_NE(IdOf(target).inode, before.inode);  // a new file, renamed into place
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Leftovers(target.parent_path(), {"mine.conf"}), std::vector<std::string>{});

  // A link whose file is not there yet: the write creates that file.
  UseFreshDirectory();
  fs::create_directories(File().parent_path());
  fs::create_symlink("later.conf", File());
  ASSERT_TRUE(Settings().Store(core::setting::kSounds, "true"));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadFile(), "[General]\nSound=true\n");
}

TEST_F(SettingsFileTest, StoredTextsComeBackUnchanged) {
  // Texts that look like other types are written so that they read as text,
  // here and through QSettings.
  for (const char* text : {"", " 03 ", "@ByteArray(x)", "a, b", "@Variant(x)", "\u00B4\u00E9", "line\nbreak",
                           "semi;colon", "tab\t1", "quote\"back\\slash", "@@"}) {
    SCOPED_TRACE(text);
    UseFreshDirectory();
    ASSERT_TRUE(Settings().Store(core::setting::kControllerButton, text));
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.values.controller_button, text);
    EXPECT_EQ(ValueInFile("Jbutton").toString().toStdString(), text);
  }
  // A controller's text: quotes, blanks, colons, slashes, commas.
  const std::string controller = "0003:054c:0ce6:8111 \"Pad \\\"2\\\", left\" usb-0000:00:14.0-2/input0";
  UseFreshDirectory();
  ASSERT_TRUE(Settings().Store(core::setting::kController, controller));
  EXPECT_EQ(Settings().Load().values.controller, controller);
  EXPECT_EQ(ValueInFile("Controller").toString().toStdString(), controller);
}

TEST_F(SettingsFileTest, TheLocationFollowsTheEnvironment) {
  EXPECT_EQ(SettingsFile().Location(), File().string());
  EXPECT_EQ(DefaultSettingsPath(), File().string());
  if (const char* home = getenv("HOME")) {
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFile().Location(), std::string(home) + "/.config/Zeq Software/Pivrel.conf");
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
}

// A location that cannot be written refuses the write, and nothing is
// written anywhere else instead.
TEST_F(SettingsFileTest, AStoreTheLocationRefusesFails) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool as_root;  // root may write where permissions say no
  };
  const Case cases[] = {
      {"the settings folder is a file", [this] { Write(File().parent_path(), "in the way"); }, true},
      {"the configuration folder is a file", [this] { Write(config_, "in the way"); }, true},
      {"a read-only folder",
       [this] {
         fs::create_directories(File().parent_path());
         fs::permissions(File().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       false},
      {"a read-only file in a read-only folder",
       [this] {
         WriteFile("[General]\nSound=true\n");
         fs::permissions(File(), fs::perms::owner_read);
         fs::permissions(File().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.as_root && geteuid() == 0) continue;
    UseFreshDirectory();
    fs::create_directories(system_config_);
    c.prepare();
    const auto before = fs::exists(File()) ? std::optional(ReadFile()) : std::nullopt;
    const core::SettingsLoad load = Settings().Load();
    EXPECT_EQ(load.status, Status::Loaded);
    SettingsFile settings = Settings();
    EXPECT_FALSE(settings.Store(core::setting::kSounds, "false"));
    EXPECT_NE(settings.LastFailure().error_number, 0) << settings.LastFailure().call;
    EXPECT_EQ(fs::exists(File()) ? std::optional(ReadFile()) : std::nullopt, before);
    EXPECT_TRUE(fs::is_empty(system_config_));
    if (fs::is_directory(File().parent_path())) {
      EXPECT_EQ(Leftovers(File().parent_path(), {"Pivrel.conf"}), std::vector<std::string>{});
      fs::permissions(File().parent_path(), fs::perms::owner_all);
    }
  }
}

}  // namespace
}  // namespace pivrel::platform::gnu_linux
