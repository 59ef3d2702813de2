#include "AppTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

namespace pivrel::testing {

int VisibleTopLevelWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && !widget->inherits("QMenu")) ++count;
  }
  return count;
}

void RecordingBoxes::ShowCritical(const QString& caption, const QString& text) {
  shown.push_back({caption.toStdString(), text.toStdString(), VisibleTopLevelWindows()});
  if (on_show) on_show();
}

void RecordingFeed::KeyFromWindow(std::uint32_t native_scan_code, bool down) {
  events.push_back("key " + std::to_string(native_scan_code) + (down ? " down" : " up"));
}

void RecordingFeed::MouseButtonFromWindow(int index, bool down) {
  events.push_back("mouse " + std::to_string(index) + (down ? " down" : " up"));
}

void RecordingFeed::WindowFocusLost() { events.push_back("focus lost"); }

void AppTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  // A folder of its own per test: the user's settings are never touched and
  // the settings cache cannot serve another test's file.
  static int serial = 0;
  config_ = dir_.path() + QStringLiteral("/config%1").arg(++serial);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_);
}

void AppTest::TearDown() {
  program_.reset();
  // A run that ended without its message loop leaves the application's quit
  // request standing, which would end the next test's modal windows at
  // once; one short loop finishes what is pending and clears it.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QApplication::exec();
}

std::shared_ptr<platform::fake::DeviceScript> AppTest::AddPad() { return devices.AddController("pad", 12); }

void AppTest::StoreSettings(const std::map<std::string, std::string>& values) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Zeq Software", "Pivrel");
  for (const auto& [name, value] : values) store.setValue(QString::fromStdString(name), QString::fromStdString(value));
  store.sync();
  ASSERT_EQ(store.status(), QSettings::NoError);
}

std::string AppTest::StoredSetting(const std::string& name) const {
  // Read the file itself, not through the store's cache.
  QSettings file(config_ + "/Zeq Software/Pivrel.conf", QSettings::IniFormat);
  const QVariant value = file.value(QString::fromStdString(name));
  return value.isValid() ? value.toString().toStdString() : "<none>";
}

app::Program& AppTest::Start() {
  program_ = std::make_unique<app::Program>(boxes, "pivrel");
  app::PlatformServices services;
  services.create_input_root = wrap_factory ? wrap_factory(devices.Factory()) : devices.Factory();
  services.sink = std::make_unique<platform::fake::RecordingEventSink>(output);
  services.sound = std::make_unique<platform::fake::RecordingSoundPlayer>(output);
  services.window_feed = feed;
  services.startup_lines = startup_lines;
  program_->CreateWindows(std::move(services));
  return *program_;
}

app::Program& AppTest::StartWithQuickSplash(int splash_ms) {
  Start();
  program_->Form3()->Timer1->setInterval(splash_ms);
  return *program_;
}

void AppTest::RunWithWatchdog(int limit_ms) {
  QObject guard;
  bool fired = false;
  QTimer::singleShot(limit_ms, &guard, [this, &fired] {
    fired = true;
    program_->Terminate();
  });
  program_->Run();
  EXPECT_FALSE(fired) << "the run did not end by itself within " << limit_ms << " ms";
}

Lines AppTest::MemoLines() const {
  Lines lines;
  for (QTextBlock block = program_->Form1()->Memo1->document()->firstBlock(); block.isValid(); block = block.next()) {
    lines.push_back(block.text().toStdString());
  }
  return lines;
}

bool AppTest::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  return QTest::qWaitFor(done, timeout_ms);
}

}  // namespace pivrel::testing
