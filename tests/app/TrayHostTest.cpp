// The real `pivrel` program's tray icon and menu with both kinds of tray
// host, on a private X server and a private session bus:
//
// - an XEmbed tray (trayer), driven with real X pointer events (xdotool):
//   minimising hides the window, a single click leaves it hidden, a left or
//   middle double click brings it back, the right button opens the menu when
//   it is let go, and the menu's "Exit" ends the program with 0;
// - a StatusNotifier host that this test plays itself over D-Bus: the
//   program registers its item, whose icon, title and menu are what a host
//   shows; an activation brings the minimised window back; the menu read
//   through dbusmenu has the three items in order, and "clicked" on "Exit"
//   ends the program with 0.
//
// The program is driven through its script hook (PIVREL_TEST_SCRIPT), which
// only minimises the window and reports where things are; every click comes
// from outside the program.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/PivrelRun.h"
#include "resources/Pictures.h"
#include "support/ChildProcess.h"
#include "support/SessionBus.h"
#include "support/XServer.h"

#ifndef PIVREL_BINARY
#error "PIVREL_BINARY must name the program under test"
#endif

namespace pivrel::testing {
namespace {

using std::chrono::seconds;
using namespace std::chrono_literals;

// Generous: the program runs under the sanitizers on shared cores.
constexpr seconds kStep{90};
constexpr int kStepMs = 90'000;

// The first of `tools` that is not on the PATH, or an empty string.
std::string MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools) {
    if (!FindOnPath(tool)) return tool;
  }
  return {};
}

std::string Text(const QString& text) { return text.toStdString(); }

// What both tests share: a work folder (settings, runtime folder, script),
// a private X server and a private session bus that knows no services of
// this machine, so that nothing of the user's desktop takes part.
class TraySession : public ::testing::Test {
 protected:
  void StartServers() {
    ASSERT_TRUE(work_.isValid());
    ASSERT_TRUE(QDir(work_.path()).mkpath("config"));
    const std::filesystem::path work = Text(work_.path());

    auto xvfb = XServer::Start({.screen = "1024x768x24", .start_timeout = 30s, .log = work / "xvfb.log"});
    ASSERT_TRUE(xvfb) << "Xvfb did not start: " << xvfb.Failure().message;
    xvfb_ = std::move(xvfb).Take();
    display_ = xvfb_->Display();

    // A bus of the test's own: no activatable services, no session of the user.
    auto bus = StartSessionBus(work, work / "bus", EnvironmentWith({"DISPLAY=" + display_}), 30s);
    ASSERT_TRUE(bus) << "dbus-daemon did not start: " << bus.Failure().message;
    bus_ = std::move(bus).Take();
    environment_ = EnvironmentWith({"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + bus_->address});
  }

  // Starts pivrel on the X server and the bus, with an empty configuration.
  // No controller is expected here; should there be one, the start simply
  // shows no "Joystick not found." box.
  // `more` adds to the environment.
  std::unique_ptr<PivrelRun> StartPivrel(std::function<void()> while_waiting = {},
                                         const std::vector<std::string>& more = {}) {
    PivrelRunOptions options;
    options.platform = "xcb";
    options.environment = {
        "DISPLAY=" + display_,
        "XDG_RUNTIME_DIR=" + Text(work_.path()),
        "DBUS_SESSION_BUS_ADDRESS=" + bus_->address,
    };
    options.environment.insert(options.environment.end(), more.begin(), more.end());
    options.while_waiting = std::move(while_waiting);
    auto run = std::make_unique<PivrelRun>(PIVREL_BINARY, Text(work_.filePath("config")),
                                           Text(work_.filePath("script.txt")), std::move(options));
    run->AllowBox("Joystick not found.");
    return run;
  }

  // Runs xdotool to its end: its stdout, or nothing when it failed.
  std::optional<QString> Xdotool(const QStringList& arguments) {
    ChildLaunch launch;
    launch.argv = {"xdotool"};
    for (const QString& argument : arguments) launch.argv.push_back(Text(argument));
    launch.environment = environment_;
    launch.stdout_to = ChildLaunch::Stdout::Pipe;
    const auto done = RunToEnd(std::move(launch), 30s);
    if (!done || done->status != 0) return std::nullopt;
    return QString::fromStdString(done->output);
  }

  QTemporaryDir work_;
  std::optional<XServer> xvfb_;
  std::optional<SessionBus> bus_;
  std::string display_;
  // This process's environment with the session's display and bus.
  std::vector<std::string> environment_;
};

// "X Y W H" as reported by the program; an empty rectangle if malformed.
QRect ParseRect(const std::string& text) {
  const QStringList parts = QString::fromStdString(text).split(' ');
  if (parts.size() != 4) return {};
  return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// ---------------------------------------------------------------- XEmbed --

class TrayXEmbed : public TraySession {
 protected:
  // trayer's panel, the window the icons are docked into.
  QRect PanelGeometry() {
    const auto ids = Xdotool({"search", "--classname", "^panel$"});
    if (!ids) return {};
    const QString id = ids->split('\n', Qt::SkipEmptyParts).value(0);
    const auto shell = Xdotool({"getwindowgeometry", "--shell", id});
    if (!shell) return {};
    QRect panel;
    for (const QString& line : shell->split('\n', Qt::SkipEmptyParts)) {
      const QString name = line.section('=', 0, 0);
      const int value = line.section('=', 1).toInt();
      if (name == "X") panel.moveLeft(value);
      if (name == "Y") panel.moveTop(value);
      if (name == "WIDTH") panel.setWidth(value);
      if (name == "HEIGHT") panel.setHeight(value);
    }
    return panel;
  }

  // Whether the X server shows the main window (mapped and viewable), as
  // opposed to what Qt believes.
  bool MainWindowViewable() {
    return Xdotool({"search", "--onlyvisible", "--name", "^Pivrel 1\\.3\\.1$"}).has_value();
  }

  // Real pointer input at `at`: `count` clicks of `button` (1 left, 2 middle,
  // 3 right).
  // The X server handles the move before the clicks; no "--sync", which
  // hangs when the pointer is already there.
  ::testing::AssertionResult Click(const QPoint& at, int button, int count = 1) {
    const QStringList arguments{"mousemove", QString::number(at.x()), QString::number(at.y()),
                                "click", "--repeat", QString::number(count), "--delay", "120",
                                QString::number(button)};
    if (Xdotool(arguments)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xdotool " << Text(arguments.join(' ')) << " failed";
  }

  // Real pointer input: only the press ("mousedown") or the release
  // ("mouseup") of `button` at `at`.
  ::testing::AssertionResult Half(const QPoint& at, int button, const char* half) {
    const QStringList arguments{"mousemove", QString::number(at.x()), QString::number(at.y()),
                                QString::fromLatin1(half), QString::number(button)};
    if (Xdotool(arguments)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "xdotool " << Text(arguments.join(' ')) << " failed";
  }
};

TEST_F(TrayXEmbed, RealClicksRestoreTheWindowAndExitFromTheMenu) {
  if (const std::string tool = MissingTool({"Xvfb", "dbus-daemon", "trayer", "xdotool"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (scripts/bootstrap.sh installs it)";
  }
  ASSERT_NO_FATAL_FAILURE(StartServers());
  auto run = StartPivrel();
  ASSERT_TRUE(run->Do("wait main-shown", kStep)) << run->Error();

  // The host comes after the program, as when the desktop's panel starts
  // late: the icon must dock all the same.
  auto trayer = StartTrayHost(environment_, Text(work_.filePath("trayer.log")));
  ASSERT_TRUE(trayer) << trayer.Failure().message;
  QRect icon;
  // Waits until the icon is docked in the tray; `icon` is its place.
  const auto wait_docked = [&] {
    ASSERT_TRUE(run->Do("wait tray-icon", kStep)) << run->Error();
    QRect panel;
    bool lost = false;  // the program stopped answering
    const bool docked = QTest::qWaitFor(
        [&] {
          const auto shown = run->Show("TrayIcon1", kStep);
          lost = !shown;
          if (lost) return true;
          icon = ParseRect(*shown);
          panel = PanelGeometry();
          return !icon.isEmpty() && panel.contains(icon);
        },
        kStepMs);
    ASSERT_FALSE(lost) << run->Error();
    ASSERT_TRUE(docked) << "the icon at " << icon.x() << "," << icon.y() << " " << icon.width() << "x"
                        << icon.height() << " is not in the tray at " << panel.x() << "," << panel.y() << " "
                        << panel.width() << "x" << panel.height();
  };
  ASSERT_NO_FATAL_FAILURE(wait_docked());
  ASSERT_TRUE(MainWindowViewable());

  // Minimising puts the window into the tray: off the screen, no taskbar button.
  ASSERT_TRUE(run->Do("minimise", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait main-hidden", kStep)) << run->Error();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !MainWindowViewable(); }, kStepMs));

  // A single left click does nothing. Pressing the right button opens no
  // menu yet; letting it go does, which also proves the clicks before have
  // been handled by then.
  ASSERT_TRUE(Click(icon.center(), 1));
  ASSERT_TRUE(Half(icon.center(), 3, "mousedown"));
  QTest::qWait(700);
  EXPECT_EQ(run->Show("Form1", kStep), "hidden") << run->Error();
  ASSERT_TRUE(run->Do("wait menu-hidden", kStep)) << run->Error();
  ASSERT_TRUE(Half(icon.center(), 3, "mouseup"));
  ASSERT_TRUE(run->Do("wait menu-shown", kStep)) << run->Error();
  EXPECT_EQ(run->Show("Form1", kStep), "hidden") << run->Error();
  // The program looks at the tray host again a moment after the host
  // announced itself: that must leave the open menu alone.
  QTest::qWait(2500);
  ASSERT_TRUE(run->Do("wait menu-shown", kStep)) << run->Error();
  // A click beside the menu closes it.
  ASSERT_TRUE(Click(QPoint(20, 700), 1));
  ASSERT_TRUE(run->Do("wait menu-hidden", kStep)) << run->Error();

  // A double click on the icon brings the window back.
  ASSERT_TRUE(Click(icon.center(), 1, 2));
  ASSERT_TRUE(run->Do("wait main-restored", kStep)) << run->Error();
  EXPECT_EQ(run->Show("Form1", kStep), "shown") << run->Error();
  EXPECT_TRUE(QTest::qWaitFor([&] { return MainWindowViewable(); }, kStepMs));

  // So does a double click of the middle button.
  ASSERT_TRUE(run->Do("minimise", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait main-hidden", kStep)) << run->Error();
  ASSERT_TRUE(Click(icon.center(), 2, 2));
  ASSERT_TRUE(run->Do("wait main-restored", kStep)) << run->Error();
  EXPECT_EQ(run->Show("Form1", kStep), "shown") << run->Error();

  // The tray goes away while the window is in it: told by the end of the
  // tray's window, the program brings the window back to the taskbar,
  // minimised. A tray that comes again docks the icon again.
  ASSERT_TRUE(run->Do("minimise", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait main-hidden", kStep)) << run->Error();
  trayer->Stop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return run->Show("Form1", kStep) == "minimised"; }, kStepMs))
      << "the window stayed hidden without a tray: " << run->Error();
  trayer = StartTrayHost(environment_, Text(work_.filePath("trayer-again.log")));
  ASSERT_TRUE(trayer) << trayer.Failure().message;
  ASSERT_NO_FATAL_FAILURE(wait_docked());

  // A right click opens the menu; its items are in order, and "Exit" ends
  // the program by itself, with 0.
  ASSERT_TRUE(Click(icon.center(), 3));
  ASSERT_TRUE(run->Do("wait menu-shown", kStep)) << run->Error();
  std::vector<QRect> items;
  for (const char* name : {"Visitus1", "Info1", "Exit1"}) {
    const auto shown = run->Show(name, kStep);
    ASSERT_TRUE(shown) << run->Error();
    items.push_back(ParseRect(*shown));
    ASSERT_FALSE(items.back().isEmpty()) << name << " at " << *shown;
  }
  EXPECT_LT(items[0].top(), items[1].top());
  EXPECT_LT(items[1].top(), items[2].top());
  ASSERT_TRUE(Click(items[2].center(), 1));
  EXPECT_EQ(run->WaitForExit(kStep), 0) << run->Error();
}

// The mean colour of a picture, as "how red, how green".
struct MeanColour {
  double red = 0;
  double green = 0;
};

MeanColour MeanOf(const QImage& picture) {
  MeanColour mean;
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  const double pixels = static_cast<double>(image.width()) * image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      mean.red += qRed(image.pixel(x, y)) / pixels;
      mean.green += qGreen(image.pixel(x, y)) / pixels;
    }
  }
  return mean;
}

// The microphone gate with the bound button held: the tray shows the
// open-microphone icon (red), and the program's own (green) again once it
// is let go. The pictures are kept in tests/app/tray-microphone/ of the build.
TEST_F(TrayXEmbed, TheIconShowsAnOpenMicrophoneWhileTheButtonIsHeld) {
  if (const std::string tool = MissingTool({"Xvfb", "dbus-daemon", "trayer"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (scripts/bootstrap.sh installs it)";
  }
  ASSERT_NO_FATAL_FAILURE(StartServers());
  ASSERT_TRUE(QDir(work_.path()).mkpath("config/Zeq Software"));
  {
    QFile settings(work_.filePath("config/Zeq Software/Pivrel.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nJbutton=00\nSound=false\nMicrophone%20gate=true\n");
  }
  const QString pictures = QStringLiteral(PIVREL_TRAY_PICTURES_DIR);
  ASSERT_TRUE(QDir().mkpath(pictures));
  auto trayer = StartTrayHost(environment_, Text(work_.filePath("trayer.log")));
  ASSERT_TRUE(trayer) << trayer.Failure().message;
  // A scripted controller; a sound server that is not there (never the
  // user's): the icon follows the gate, not the server.
  auto run = StartPivrel({}, {"PIVREL_TEST_CONTROLLER=scripted", "PULSE_SERVER=unix:" + Text(work_.filePath("none")),
                              "XDG_STATE_HOME=" + Text(work_.filePath("state"))});
  ASSERT_TRUE(run->Do("wait tray-icon", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait MicrophoneGate1 checked", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("click Button1", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait Button1 Unbind", kStep)) << run->Error();

  // Each picture once the host has had time to paint it.
  const auto picture = [&](const char* name) {
    QTest::qWait(700);
    const QString file = pictures + "/" + name;
    EXPECT_TRUE(run->Do("save TrayIcon1 " + Text(file), kStep)) << run->Error();
    return QImage(file);
  };
  const QImage closed = picture("closed.png");
  ASSERT_TRUE(run->Do("hold 0", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait tray-microphone open", kStep)) << run->Error();
  const QImage open = picture("open.png");
  ASSERT_TRUE(run->Do("hold none", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait tray-microphone closed", kStep)) << run->Error();
  const QImage closed_again = picture("closed-again.png");
  // The missing server, tried again and again meanwhile, was told once.
  EXPECT_EQ(run->Show("log-count Microphone gate: the sound server cannot be reached (", kStep), "1") << run->Error();
  ASSERT_TRUE(run->Do("quit", kStep)) << run->Error();
  EXPECT_EQ(run->WaitForExit(kStep), 0) << run->Error();

  ASSERT_FALSE(open.isNull());
  ASSERT_FALSE(closed.isNull());
  ASSERT_FALSE(closed_again.isNull());
  const MeanColour held = MeanOf(open);
  for (const QImage* idle : {&closed, &closed_again}) {
    const MeanColour mean = MeanOf(*idle);
    EXPECT_GT(mean.green, mean.red) << "the program's icon is green";
  }
  EXPECT_GT(held.red, held.green + 40) << "the open microphone is red";
  EXPECT_EQ(closed, closed_again);
}

// ------------------------------------------------------ window destroyed --

// Another X client destroys the main window (a window manager's kill, or
// xdotool windowclose): the run ends as a close does, with 0, instead of
// going on with no window and no way to end it but a signal.
using WindowDestroyed = TraySession;

TEST_F(WindowDestroyed, FromOutsideEndsTheRunAsACloseDoes) {
  if (const std::string tool = MissingTool({"Xvfb", "dbus-daemon", "xdotool"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (scripts/bootstrap.sh installs it)";
  }
  StartServers();
  auto run = StartPivrel();
  ASSERT_TRUE(run->Do("wait main-shown", kStep)) << run->Error();
  const auto windows = Xdotool({"search", "--onlyvisible", "--name", "^Pivrel 1\\.3\\.1$"});
  ASSERT_TRUE(windows.has_value());
  const QStringList ids = windows->split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(ids.size(), 1) << Text(*windows);
  ASSERT_TRUE(Xdotool({"windowclose", ids.front()}).has_value());
  EXPECT_EQ(run->WaitForExit(kStep), 0) << run->Error();
}

// -------------------------------------------------------- StatusNotifier --

// The host's side of the StatusNotifier protocol: the watcher that items
// register with. It reports a host as present, which is what makes Qt
// offer its icon over D-Bus.
class StatusNotifierWatcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  struct Item {
    QString service;
    QString path;
  };

  const std::vector<Item>& Items() const { return items_; }
  QStringList RegisteredStatusNotifierItems() const {
    QStringList names;
    for (const Item& item : items_) names << item.service + item.path;
    return names;
  }
  bool IsStatusNotifierHostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }

 public slots:
  // `name` is the item's bus name (its object at /StatusNotifierItem) or an
  // object path on the caller's connection.
  void RegisterStatusNotifierItem(const QString& name) {
    Item item;
    if (name.startsWith('/')) {
      item = {message().service(), name};
    } else {
      item = {name, QStringLiteral("/StatusNotifierItem")};
    }
    items_.push_back(item);
    emit StatusNotifierItemRegistered(item.service + item.path);
  }
  void RegisterStatusNotifierHost(const QString& /*name*/) { emit StatusNotifierHostRegistered(); }

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  std::vector<Item> items_;
};

// Calls and waits for the reply while the event loop runs, so that the
// program may call this process meanwhile (it asks the watcher about the
// host whenever it checks for one).
QDBusMessage Call(const QDBusConnection& bus, const QDBusMessage& message) {
  QDBusPendingCall pending = bus.asyncCall(message, kStepMs);
  if (!pending.isFinished()) {
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished()) loop.exec();
  }
  return pending.reply();
}

// An image of an item's pixmap list: ARGB32, network byte order.
struct ItemImage {
  int width = 0;
  int height = 0;
  QByteArray argb;
};

// Reads an array of images from where `argument` stands.
std::vector<ItemImage> ReadImages(const QDBusArgument& argument) {
  std::vector<ItemImage> images;
  argument.beginArray();
  while (!argument.atEnd()) {
    ItemImage image;
    argument.beginStructure();
    argument >> image.width >> image.height >> image.argb;
    argument.endStructure();
    images.push_back(image);
  }
  argument.endArray();
  return images;
}

// The program's icon picture at `size` as an item offers it.
QByteArray ExpectedIconBytes(int size) {
  const QImage picture = QImage(resources::IconPicture(size)).convertToFormat(QImage::Format_ARGB32);
  QByteArray bytes;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      bytes.append(static_cast<char>(qAlpha(pixel)));
      bytes.append(static_cast<char>(qRed(pixel)));
      bytes.append(static_cast<char>(qGreen(pixel)));
      bytes.append(static_cast<char>(qBlue(pixel)));
    }
  }
  return bytes;
}

// One entry of a dbusmenu layout, with its children.
struct MenuEntry {
  int id = 0;
  QVariantMap properties;
  std::vector<MenuEntry> children;
};

MenuEntry ReadLayout(const QDBusArgument& argument) {
  MenuEntry entry;
  argument.beginStructure();
  argument >> entry.id >> entry.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    entry.children.push_back(ReadLayout(child.variant().value<QDBusArgument>()));
  }
  argument.endArray();
  argument.endStructure();
  return entry;
}

class TrayStatusNotifier : public TraySession {
 protected:
  void TearDown() override {
    watcher_.reset();
    if (connected_) QDBusConnection::disconnectFromBus(kConnection);
  }

  // Becomes the tray host on the session's bus.
  void BecomeHost() {
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(bus_->address), kConnection);
    connected_ = true;
    ASSERT_TRUE(bus.isConnected()) << Text(bus.lastError().message());
    ServeWatcher();
  }

  // A new watcher, with no items yet, takes the watcher's name.
  void ServeWatcher() {
    QDBusConnection bus = Bus();
    watcher_ = std::make_unique<StatusNotifierWatcher>();
    ASSERT_TRUE(bus.registerObject("/StatusNotifierWatcher", watcher_.get(),
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService("org.kde.StatusNotifierWatcher")) << Text(bus.lastError().message());
  }

  // The host goes away, as a panel that crashed: its name leaves the bus.
  void LeaveBus() {
    QDBusConnection bus = Bus();
    ASSERT_TRUE(bus.unregisterService("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject("/StatusNotifierWatcher");
    watcher_.reset();
  }

  QDBusConnection Bus() const { return QDBusConnection(kConnection); }

  static inline const QString kConnection = QStringLiteral("pivrel-tray-host");
  std::unique_ptr<StatusNotifierWatcher> watcher_;
  bool connected_ = false;
};

TEST_F(TrayStatusNotifier, ItemShowsTheIconRestoresTheWindowAndExitsFromTheMenu) {
  if (const std::string tool = MissingTool({"Xvfb", "dbus-daemon"}); !tool.empty()) {
    GTEST_SKIP() << tool << " is not installed (scripts/bootstrap.sh installs it)";
  }
  ASSERT_NO_FATAL_FAILURE(StartServers());
  ASSERT_NO_FATAL_FAILURE(BecomeHost());
  // The host lives on this thread: keep serving it while the program is awaited.
  auto run = StartPivrel([] { QCoreApplication::processEvents(); });
  ASSERT_TRUE(run->Do("wait main-shown", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait tray-icon", kStep)) << run->Error();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_->Items().empty(); }, kStepMs))
      << "the program registered no StatusNotifierItem";
  ASSERT_EQ(watcher_->Items().size(), 1u) << "one icon, registered once";
  StatusNotifierWatcher::Item item = watcher_->Items().front();

  // What a host shows of the item.
  QDBusMessage get_all = QDBusMessage::createMethodCall(item.service, item.path, "org.freedesktop.DBus.Properties",
                                                        "GetAll");
  get_all << QStringLiteral("org.kde.StatusNotifierItem");
  const QDBusMessage properties_reply = Call(Bus(), get_all);
  ASSERT_EQ(properties_reply.type(), QDBusMessage::ReplyMessage) << Text(properties_reply.errorMessage());
  const auto properties = qdbus_cast<QVariantMap>(properties_reply.arguments().value(0));
  EXPECT_EQ(Text(properties.value("Status").toString()), "Active") << "a passive item is hidden by hosts";
  EXPECT_EQ(Text(properties.value("Title").toString()), "pivrel");
  EXPECT_FALSE(properties.value("ItemIsMenu").toBool()) << "the host must send activations, not only the menu";
  {
    // No tooltip: its title is empty.
    const auto tooltip = properties.value("ToolTip").value<QDBusArgument>();
    QString icon_name;
    QString title;
    QString subtitle;
    tooltip.beginStructure();
    tooltip >> icon_name;
    ReadImages(tooltip);
    tooltip >> title >> subtitle;
    tooltip.endStructure();
    EXPECT_EQ(Text(title), "");
  }
  // The program's own icon, in each of its sizes.
  const std::vector<ItemImage> images = ReadImages(properties.value("IconPixmap").value<QDBusArgument>());
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    const QByteArray expected = ExpectedIconBytes(size);
    ASSERT_EQ(expected.size(), size * size * 4) << "the program's icon picture is missing";
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&](const ItemImage& image) { return image.width == size; });
    ASSERT_NE(found, images.end()) << "no " << size << " px icon offered";
    EXPECT_EQ(found->height, size);
    EXPECT_TRUE(found->argb == expected) << "the offered picture is not the program's icon";
  }
  QString menu_path = properties.value("Menu").value<QDBusObjectPath>().path();
  ASSERT_FALSE(menu_path.isEmpty()) << "no menu offered";

  // Minimised into the tray, the window comes back on the host's activation
  // (a single click: StatusNotifier hosts report no double clicks).
  ASSERT_TRUE(run->Do("minimise", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait main-hidden", kStep)) << run->Error();
  QDBusMessage activate =
      QDBusMessage::createMethodCall(item.service, item.path, "org.kde.StatusNotifierItem", "Activate");
  activate << 1000 << 10;
  const QDBusMessage activated = Call(Bus(), activate);
  ASSERT_EQ(activated.type(), QDBusMessage::ReplyMessage) << Text(activated.errorMessage());
  ASSERT_TRUE(run->Do("wait main-restored", kStep)) << run->Error();
  EXPECT_EQ(run->Show("Form1", kStep), "shown") << run->Error();

  // The menu as a host reads it before showing it.
  QDBusMessage about_to_show =
      QDBusMessage::createMethodCall(item.service, menu_path, "com.canonical.dbusmenu", "AboutToShow");
  about_to_show << 0;
  const QDBusMessage shown = Call(Bus(), about_to_show);
  ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << Text(shown.errorMessage());
  QDBusMessage get_layout =
      QDBusMessage::createMethodCall(item.service, menu_path, "com.canonical.dbusmenu", "GetLayout");
  get_layout << 0 << -1 << QStringList();
  const QDBusMessage layout_reply = Call(Bus(), get_layout);
  ASSERT_EQ(layout_reply.type(), QDBusMessage::ReplyMessage) << Text(layout_reply.errorMessage());
  ASSERT_EQ(layout_reply.arguments().size(), 2);
  const MenuEntry root = ReadLayout(layout_reply.arguments().at(1).value<QDBusArgument>());
  QStringList labels;
  int exit_id = -1;
  for (const MenuEntry& entry : root.children) {
    if (entry.properties.value("type").toString() == "separator") continue;
    EXPECT_TRUE(entry.properties.value("visible", true).toBool()) << Text(entry.properties.value("label").toString());
    EXPECT_TRUE(entry.properties.value("enabled", true).toBool()) << Text(entry.properties.value("label").toString());
    labels << entry.properties.value("label").toString();
    if (labels.back() == "Exit") exit_id = entry.id;
  }
  EXPECT_EQ(Text(labels.join('|')), "Visit us|Report a bug|Microphone gate|Exit");
  ASSERT_GT(exit_id, 0);

  // The host goes away while the window is in the tray: told by the
  // watcher's name leaving the bus, the program brings the window back to
  // the taskbar, minimised, so that it is never lost. When the host comes
  // back, the icon is offered to it again.
  ASSERT_TRUE(run->Do("minimise", kStep)) << run->Error();
  ASSERT_TRUE(run->Do("wait main-hidden", kStep)) << run->Error();
  ASSERT_NO_FATAL_FAILURE(LeaveBus());
  EXPECT_TRUE(QTest::qWaitFor([&] { return run->Show("Form1", kStep) == "minimised"; }, kStepMs))
      << "the window stayed hidden without a tray: " << run->Error();
  ASSERT_NO_FATAL_FAILURE(ServeWatcher());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher_->Items().empty(); }, kStepMs))
      << "the icon was not offered to the host that came back";
  // Qt offers it again by itself, and so does the program once it has seen
  // the host (from a new connection): once that has settled, the item the
  // host can still reach is the program's.
  QTest::qWait(1500);
  QDBusMessage menu_reply;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        item = watcher_->Items().back();
        QDBusMessage get =
            QDBusMessage::createMethodCall(item.service, item.path, "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        menu_reply = Call(Bus(), get);
        return menu_reply.type() == QDBusMessage::ReplyMessage;
      },
      kStepMs))
      << Text(menu_reply.errorMessage());
  menu_path = qdbus_cast<QDBusVariant>(menu_reply.arguments().value(0)).variant().value<QDBusObjectPath>().path();
  ASSERT_FALSE(menu_path.isEmpty());

  // "Exit" clicked in the host's menu ends the program by itself, with 0.
  QDBusMessage event = QDBusMessage::createMethodCall(item.service, menu_path, "com.canonical.dbusmenu", "Event");
  event << exit_id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
        << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
  EXPECT_TRUE(Bus().send(event));  // no waiting for the reply: the program may be gone first
  EXPECT_EQ(run->WaitForExit(kStep), 0) << run->Error();
}

}  // namespace
}  // namespace pivrel::testing

// Every test skipped (a tool is missing) is a skip for ctest, not a pass.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (result == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count()) {
    return 77;
  }
  return result;
}

#include "TrayHostTest.moc"
