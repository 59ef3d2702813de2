// The real `pivrel` program, started offscreen with a configuration folder
// of its own, as a user meets it: it ends cleanly with 0 however it is
// ended (the shipped program by signals, bursts included; its test build by
// its timed "Exit"), leaves a file it has no reason to change as it was,
// answers --help and --version without a window system and says what is
// missing when there is none, says each settings problem once and runs on,
// and hands a second start over to the first.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "e2e/PivrelRun.h"

#if !defined(PIVREL_BINARY) || !defined(PIVREL_TEST_BUILD)
#error "PIVREL_BINARY and PIVREL_TEST_BUILD must name the program and its test build"
#endif

namespace pivrel::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr seconds kStep{60};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The file's identity and time: unchanged means never written.
std::optional<std::pair<ino_t, timespec>> Stamp(const QString& path) {
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) return std::nullopt;
  return std::pair{st.st_ino, st.st_mtim};
}
bool SameStamp(const std::optional<std::pair<ino_t, timespec>>& a, const std::optional<std::pair<ino_t, timespec>>& b) {
  return a && b && a->first == b->first && a->second.tv_sec == b->second.tv_sec &&
         a->second.tv_nsec == b->second.tv_nsec;
}

QProcessEnvironment OffscreenEnvironment(const QTemporaryDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  for (const char* hook : {"PIVREL_SCREENSHOT_DIR", "PIVREL_TEST_SCRIPT", "PIVREL_QUIT_AFTER_MS"}) env.remove(hook);
  return env;
}

struct Case {
  const char* name;
  QByteArray settings;        // the file before the start; empty: none
  const char* quit_after_ms;  // the test build's timed "Exit"; null: the program, ended by signals
  int signal_number;
  int signal_count;           // more than one: a burst
  QByteArray settings_after;  // what the file holds at the end
};

TEST(ProgramBinary, StartsAndEndsCleanly) {
  const QByteArray hand_written = "; my binding\n[General]\nJbutton=03\nDefault%20device=Keyboard\nKeyboardkey=0x1d\n"
                                  "Sound=true\n\n[Mine]\nnote=kept\n";
  const Case cases[] = {
      {"first start, ended from the tray", "", "300", 0, 0, "[General]\nSound=false\n"},
      {"ended by SIGTERM", "", nullptr, SIGTERM, 1, "[General]\nSound=false\n"},
      {"ended by SIGINT", "", nullptr, SIGINT, 1, "[General]\nSound=false\n"},
      {"ended by a burst of SIGHUP", "", nullptr, SIGHUP, 40, "[General]\nSound=false\n"},
      {"a hand-written file is left byte for byte", hand_written, "300", 0, 0, hand_written},
      {"a key code that is not a number: said, and the file left as it is",
       "[General]\nDefault%20device=Keyboard\nKeyboardkey=zz\nSound=false\n", "300", 0, 0,
       "[General]\nDefault%20device=Keyboard\nKeyboardkey=zz\nSound=false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString conf = home.filePath("config/Zeq Software/Pivrel.conf");
    if (!c.settings.isEmpty()) WriteFile(conf, c.settings);
    const auto stamp_before = Stamp(conf);

    QProcess pivrel;
    QProcessEnvironment env = OffscreenEnvironment(home);
    if (c.quit_after_ms != nullptr) env.insert("PIVREL_QUIT_AFTER_MS", c.quit_after_ms);
    pivrel.setProcessEnvironment(env);
    pivrel.setProcessChannelMode(QProcess::ForwardedChannels);
    pivrel.start(c.quit_after_ms != nullptr ? PIVREL_TEST_BUILD : PIVREL_BINARY, {});
    ASSERT_TRUE(pivrel.waitForStarted(10000));

    if (c.quit_after_ms == nullptr) {
      // Up and running: its first write ("Sound") is done.
      ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(conf).contains("Sound"); }, 20000));
      QTest::qWait(200);
      // A burst keeps coming while the program ends.
      for (int i = 0; i < c.signal_count && pivrel.state() == QProcess::Running; ++i) {
        ::kill(static_cast<pid_t>(pivrel.processId()), c.signal_number);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ASSERT_TRUE(pivrel.waitForFinished(30000));
    EXPECT_EQ(pivrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pivrel.exitCode(), 0);
    EXPECT_EQ(ReadFile(conf), c.settings_after);
    if (c.settings == c.settings_after) {
      EXPECT_TRUE(SameStamp(Stamp(conf), stamp_before)) << "rewritten";
    }
  }
}

// The two options answer before anything else, with or without a window
// system; an unknown one is named; without a window system the program says
// what is missing and writes nothing.
TEST(ProgramBinary, OptionsAndAMissingWindowSystem) {
  struct OptionCase {
    const char* name;
    QStringList arguments;
    std::function<void(QProcessEnvironment&)> environment;
    int status;
    QByteArray out;  // the start of what it prints on stdout
    QByteArray err;  // exactly what it prints on stderr
  };
  const auto no_display = [](QProcessEnvironment& env) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  };
  const OptionCase cases[] = {
      {"--version without a display", {"--version"}, no_display, 0, "Pivrel 1.3.1\n", ""},
      {"--help without a display", {"--help"}, no_display, 0, "Usage: pivrel [OPTION]...", ""},
      {"--version offscreen", {"--version"}, nullptr, 0, "Pivrel 1.3.1\n", ""},
      {"an unknown option", {"--frobnicate"}, nullptr, 2, "",
       "pivrel: unknown option '--frobnicate'\nTry 'pivrel --help' for more information.\n"},
      {"no display at all", {}, no_display, 1, "",
       "Pivrel needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"},
      {"an X display that refuses", {},
       [&](QProcessEnvironment& env) {
         no_display(env);
         env.insert("DISPLAY", ":97");
       },
       1, "", "Pivrel needs a graphical session: the X display :97 refused the connection.\n"},
      {"Wayland chosen without its display", {},
       [&](QProcessEnvironment& env) {
         no_display(env);
         env.insert("QT_QPA_PLATFORM", "wayland");
       },
       1, "", "Pivrel needs a graphical session: WAYLAND_DISPLAY is not set.\n"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = OffscreenEnvironment(home);
    if (c.environment) c.environment(env);
    QProcess pivrel;
    pivrel.setProcessEnvironment(env);
    pivrel.start(PIVREL_BINARY, c.arguments);
    ASSERT_TRUE(pivrel.waitForFinished(30000));
    EXPECT_EQ(pivrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pivrel.exitCode(), c.status);
    EXPECT_TRUE(pivrel.readAllStandardOutput().startsWith(c.out));
    EXPECT_EQ(pivrel.readAllStandardError(), c.err);
    EXPECT_FALSE(QDir(home.filePath("config")).exists());  // nothing written
  }
}

// A settings location or value that cannot be used is said once, and the
// program runs on: it still answers, and ends with 0 when told to.
TEST(ProgramBinary, SettingsProblemsAreSaidOnceAndTheRunGoesOn) {
  struct ProblemCase {
    const char* name;
    std::function<void(const fs::path& config_home)> prepare;
    std::function<std::string(const fs::path& settings_file)> box;
    const char* key_label;
  };
  const auto file = [](const char* bytes) {
    return [bytes](const fs::path& config_home) {
      fs::create_directories(config_home / "Zeq Software");
      std::ofstream(config_home / "Zeq Software" / "Pivrel.conf", std::ios::binary) << bytes;
    };
  };
  const ProblemCase cases[] = {
      {"the configuration folder is a file",
       [](const fs::path& config_home) { std::ofstream(config_home) << "in the way"; },
       [](const fs::path&) { return std::string("Failed to set data for 'Sound'"); }, ""},
      {"a key code that is no number", file("[General]\nDefault%20device=Keyboard\nKeyboardkey=abc\nJbutton=03\nSound=false\n"),
       [](const fs::path&) { return std::string("'abc' is not a valid integer value."); }, ""},
      {"a list", file("[General]\nDefault%20device=Keyboard\nKeyboardkey=0x1d, 0x2a\nSound=true\n"),
       [](const fs::path&) { return std::string("Invalid data type for 'Keyboardkey'"); }, ""},
      {"a FIFO in the settings file's place",
       [](const fs::path& config_home) {
         fs::create_directories(config_home / "Zeq Software");
         ASSERT_EQ(::mkfifo((config_home / "Zeq Software" / "Pivrel.conf").c_str(), 0600), 0);
       },
       [](const fs::path& settings_file) {
         return "The settings file " + settings_file.string() +
                " is damaged and cannot be read. It is left as it is: Pivrel runs with the default settings and "
                "changes nothing in it until it is closed.";
       },
       ""},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const fs::path config_home = fs::path(home.path().toStdString()) / "config";
    const fs::path settings_file = config_home / "Zeq Software" / "Pivrel.conf";
    c.prepare(config_home);
    if (HasFatalFailure()) return;
    const QString conf = QString::fromStdString(settings_file.string());
    const auto type_before = fs::symlink_status(settings_file).type();
    // Only a regular file is read here: opening a FIFO would block.
    const QByteArray bytes_before = type_before == fs::file_type::regular ? ReadFile(conf) : QByteArray();
    const auto stamp_before = Stamp(conf);

    PivrelRunOptions options;
    options.environment = {"XDG_RUNTIME_DIR=" + home.path().toStdString()};
    PivrelRun run(PIVREL_TEST_BUILD, config_home, fs::path(home.path().toStdString()) / "script.txt", options);
    const std::string box = c.box(settings_file);
    run.AllowBox(box);
    ASSERT_TRUE(run.Expect("box " + box, kStep)) << run.Error();
    run.ForbidBoxes();  // once
    run.AllowBox("Joystick not found.");  // no controller here
    EXPECT_EQ(run.Show("Label1", kStep), std::optional<std::string>(c.key_label)) << run.Error();
    ASSERT_TRUE(run.Do("wait main-shown", kStep)) << run.Error();
    ASSERT_TRUE(run.Do("quit", kStep)) << run.Error();
    EXPECT_EQ(run.WaitForExit(kStep), 0) << run.Error();

    // Nothing written, there or anywhere else.
    EXPECT_EQ(fs::symlink_status(settings_file).type(), type_before);
    if (type_before == fs::file_type::regular) {
      EXPECT_EQ(ReadFile(conf), bytes_before);
      EXPECT_TRUE(SameStamp(Stamp(conf), stamp_before)) << "rewritten";
    }
    if (fs::is_regular_file(config_home)) {
      EXPECT_EQ(ReadFile(QString::fromStdString(config_home.string())), "in the way");
    }
  }
}

// One Pivrel per settings file: a second start brings the first one's
// window back and ends with 0; the first goes on. A Pivrel that was killed
// leaves its socket behind, which keeps no later start out.
TEST(ProgramBinary, ASecondStartHandsOverToTheFirst) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const fs::path config_home = fs::path(home.path().toStdString()) / "config";
  const fs::path dir = home.path().toStdString();
  PivrelRunOptions options;
  options.environment = {"XDG_RUNTIME_DIR=" + home.path().toStdString()};

  {
    PivrelRun killed(PIVREL_TEST_BUILD, config_home, dir / "killed.txt", options);
    killed.AllowBox("Joystick not found.");  // no controller here
    ASSERT_TRUE(killed.Do("wait main-shown", kStep)) << killed.Error();
  }  // killed with SIGKILL

  PivrelRun first(PIVREL_TEST_BUILD, config_home, dir / "first.txt", options);
  first.AllowBox("Joystick not found.");
  ASSERT_TRUE(first.Do("wait main-shown", kStep)) << first.Error();
  ASSERT_TRUE(first.Do("minimise", kStep)) << first.Error();
  ASSERT_EQ(first.Show("Form1", kStep), "minimised");

  QProcess second;
  second.setProcessEnvironment(OffscreenEnvironment(home));
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(PIVREL_BINARY, {});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);

  ASSERT_TRUE(first.Do("wait main-restored", kStep)) << first.Error();
  ASSERT_TRUE(first.Do("quit", kStep)) << first.Error();
  EXPECT_EQ(first.WaitForExit(kStep), 0) << first.Error();
}

}  // namespace
}  // namespace pivrel::testing

int main(int argc, char** argv) {
  // QProcess and the waits need an event loop; no window is shown here.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
