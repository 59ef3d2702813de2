// The real `pivrel` program, started offscreen with a configuration folder
// of its own, ends cleanly with 0 however it is ended: the shipped program
// by signals, its test build (the same program with its test drivers) by
// its timed "Exit".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#if !defined(PIVREL_BINARY) || !defined(PIVREL_TEST_BUILD)
#error "PIVREL_BINARY and PIVREL_TEST_BUILD must name the program and its test build"
#endif

namespace pivrel::testing {
namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Case {
  const char* name;
  QByteArray settings;  // the file before the start; empty: none
  const char* quit_after_ms;  // the test build's timed "Exit"; null: the program, ended by `signal_number`
  int signal_number;
  QByteArray settings_after;  // what the file holds at the end
};

TEST(ProgramBinary, StartsAndEndsCleanly) {
  const Case cases[] = {
      {"first start, ended from the tray", "", "300", 0, "[General]\nSound=false\n"},
      {"ended by SIGTERM", "", nullptr, SIGTERM, "[General]\nSound=false\n"},
      {"ended by SIGINT", "", nullptr, SIGINT, "[General]\nSound=false\n"},
      {"failed start: a key code that is not a number",
       "[General]\nDefault%20device=Keyboard\nKeyboardkey=zz\n", "300", 0,
       "[General]\nDefault%20device=Keyboard\nKeyboardkey=zz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString conf = home.filePath("config/Zeq Software/Pivrel.conf");
    if (!c.settings.isEmpty()) {
      ASSERT_TRUE(QDir().mkpath(home.filePath("config/Zeq Software")));
      QFile file(conf);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.settings);
    }

    QProcess pivrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    env.remove("PIVREL_SCREENSHOT_DIR");
    if (c.quit_after_ms != nullptr) env.insert("PIVREL_QUIT_AFTER_MS", c.quit_after_ms);
    pivrel.setProcessEnvironment(env);
    pivrel.setProcessChannelMode(QProcess::ForwardedChannels);
    pivrel.start(c.quit_after_ms != nullptr ? PIVREL_TEST_BUILD : PIVREL_BINARY, {});
    ASSERT_TRUE(pivrel.waitForStarted(10000));

    if (c.quit_after_ms == nullptr) {
      // Up and running: its first write ("Sound") is done.
      ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(conf).contains("Sound"); }, 20000));
      QTest::qWait(200);
      ::kill(static_cast<pid_t>(pivrel.processId()), c.signal_number);
    }
    ASSERT_TRUE(pivrel.waitForFinished(30000));
    EXPECT_EQ(pivrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pivrel.exitCode(), 0);
    EXPECT_EQ(ReadFile(conf), c.settings_after);
  }
}

}  // namespace
}  // namespace pivrel::testing

int main(int argc, char** argv) {
  // QProcess and the waits need an event loop; no window is shown here.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
