#include "AppTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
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

void AppTest::TearDown() {
  run_.reset();
  // A run told to end outside its message loop may leave the application's
  // quit request standing, which would end the next test's modal windows
  // at once; one short loop finishes what is pending and clears it.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  QApplication::exec();
}

void AppTest::Reset() {
  TearDown();
  owned_devices_ = std::make_unique<platform::fake::ScriptedInputDevices>();
  owned_devices_->controller->button_count = 12;
  owned_settings_ = std::make_unique<platform::fake::MemorySettings>();
  devices_ = owned_devices_.get();
  settings_ = owned_settings_.get();
  output = std::make_shared<platform::fake::OutputLog>();
  feed = std::make_shared<RecordingFeed>();
  boxes = RecordingBoxes();
  startup_lines = {"- Output: recorder"};
  problems = std::make_shared<app::PendingLines>();
  wrap_input = nullptr;
  controller_watch = nullptr;
}

void AppTest::StoreSettings(const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) settings_->values[name] = value;
}

std::string AppTest::StoredSetting(const std::string& name) const {
  const auto found = settings_->values.find(name);
  return found == settings_->values.end() ? "<none>" : found->second;
}

app::ProgramRun& AppTest::CreateRun() {
  if (!owned_devices_ || !owned_settings_) throw std::logic_error("one run per Reset()");
  app::ProgramPlatform platform;
  std::unique_ptr<core::InputDevices> input = std::move(owned_devices_);
  platform.input = wrap_input ? wrap_input(std::move(input)) : std::move(input);
  platform.output = std::make_unique<platform::fake::RecordingOutput>(output);
  platform.sound = std::make_unique<platform::fake::RecordingSound>(output);
  platform.settings = std::move(owned_settings_);
  platform.microphone = std::make_unique<platform::fake::RecordingMicrophone>(output);
  platform.window_feed = feed;
  platform.startup_lines = startup_lines;
  platform.problems = problems;
  platform.controller_watch = std::move(controller_watch);
  run_ = std::make_unique<app::ProgramRun>(boxes, "pivrel", std::move(platform));
  return *run_;
}

app::ProgramRun& AppTest::Start() {
  CreateRun();
  if (!run_->Start()) ADD_FAILURE() << "the start did not go on";
  return *run_;
}

app::ProgramRun& AppTest::StartWithQuickSplash(int splash_ms) {
  Start();
  run_->Splash().SetDuration(splash_ms);
  return *run_;
}

Lines AppTest::MemoLines() {
  Lines lines;
  const QTextDocument* document = Control<QPlainTextEdit>("Memo1").document();
  for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
    lines.push_back(block.text().toStdString());
  }
  return lines;
}

void AppTest::ExitFromTray() {
  for (QAction* action : run_->Tray().Menu().actions()) {
    if (action->objectName() == u"Exit1") {
      action->trigger();
      return;
    }
  }
  ADD_FAILURE() << "the tray menu has no Exit1";
}

void AppTest::RunWithWatchdog(int limit_ms) {
  QObject guard;
  bool fired = false;
  QTimer::singleShot(limit_ms, &guard, [this, &fired] {
    fired = true;
    run_->Terminate();
  });
  run_->Run();
  EXPECT_FALSE(fired) << "the run did not end by itself within " << limit_ms << " ms";
}

bool AppTest::WaitFor(const std::function<bool()>& done, int timeout_ms) { return QTest::qWaitFor(done, timeout_ms); }

}  // namespace pivrel::testing
