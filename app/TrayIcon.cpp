#include "app/TrayIcon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "app/MainWindow.h"
#include "resources/Pictures.h"

namespace pivrel::app {

namespace {

// A StatusNotifier host registers with the watcher a little after the
// watcher's name appears; one more look then finds it.
constexpr int kHostSettleMilliseconds = 1000;

// Whether the tray host speaks StatusNotifierItem (over D-Bus) rather than
// the X11 embedding protocol; such hosts report single activations only.
bool StatusNotifierHostRunning() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return false;
  return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

}  // namespace

QIcon OpenMicrophoneIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(resources::OpenMicrophonePicture(size), QSize(size, size));
  return icon;
}

bool RestoresWindow(QSystemTrayIcon::ActivationReason reason, bool status_notifier_host) {
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: return true;
    case QSystemTrayIcon::Trigger: return status_notifier_host;
    default: return false;
  }
}

TrayMouseAction TrayMouseActionFor(QEvent::Type type, Qt::MouseButton button) {
  const bool counted = button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
  switch (type) {
    case QEvent::MouseButtonPress: return button == Qt::RightButton ? TrayMouseAction::Swallow : TrayMouseAction::PassOn;
    case QEvent::MouseButtonRelease:
      return button == Qt::RightButton ? TrayMouseAction::OpenMenu : TrayMouseAction::PassOn;
    case QEvent::MouseButtonDblClick: return counted ? TrayMouseAction::Restore : TrayMouseAction::PassOn;
    default: return TrayMouseAction::PassOn;
  }
}

TrayIcon::TrayIcon(MainWindow& window, std::function<void()> exit) : window_(window), exit_(std::move(exit)) {
  menu_ = std::make_unique<QMenu>();
  menu_->setObjectName("PopupMenu1");
  QAction* visit = menu_->addAction("Visit us");
  visit->setObjectName("Visitus1");
  QAction* report = menu_->addAction("Report a bug");
  report->setObjectName("Info1");
  gate_item_ = menu_->addAction("Microphone gate");
  gate_item_->setObjectName("MicrophoneGate1");
  gate_item_->setCheckable(true);
  QAction* exit_item = menu_->addAction("Exit");
  exit_item->setObjectName("Exit1");
  QObject::connect(visit, &QAction::triggered, this, [] {
    // The address is kept as a host name; the desktop needs a scheme to open it.
    QDesktopServices::openUrl(QUrl(QStringLiteral("https://") + QString::fromLatin1(kWebAddress)));
  });
  QObject::connect(report, &QAction::triggered, this,
                   [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMailAddress))); });
  // Only the user's choice: showing the state checks it without triggering.
  QObject::connect(gate_item_, &QAction::triggered, this, [this](bool checked) {
    if (choose_gate_) choose_gate_(checked);
  });
  QObject::connect(exit_item, &QAction::triggered, this, [this] {
    if (exit_) exit_();
  });
  // The program's active window comes to the front before the menu opens.
  // It already has the focus; asking for it again would race the menu's
  // own grab and could close the menu as it opens.
  QObject::connect(menu_.get(), &QMenu::aboutToShow, this, [] {
    if (QWidget* active = QApplication::activeWindow()) active->raise();
  });

  icon_ = std::make_unique<QSystemTrayIcon>(ProgramIcon());
  icon_->setObjectName("TrayIcon1");
  icon_->setContextMenu(menu_.get());
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (RestoresWindow(reason, status_notifier_host_)) window_.RestoreFromTray();
  });
  host_ = QSystemTrayIcon::isSystemTrayAvailable();
  status_notifier_host_ = host_ && StatusNotifierHostRunning();
  icon_->show();
  // Qt embeds the icon as a widget of its own, created and re-created as
  // hosts come and go; watching the application finds it every time.
  qApp->installEventFilter(this);

  // A tray host may start after the program (or go away): look again when
  // one says so; the icon appears as soon as there is one.
  host_settle_.setSingleShot(true);
  host_settle_.setInterval(kHostSettleMilliseconds);
  QObject::connect(&host_settle_, &QTimer::timeout, this, [this] { CheckHost(); });
  host_watch_ = std::make_unique<TrayHostWatch>([this] {
    if (retired_) return;
    CheckHost();
    host_settle_.start();
  });
}

TrayIcon::~TrayIcon() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  icon_.reset();  // before the menu it shows
}

void TrayIcon::ShowMicrophoneGate(bool on) { gate_item_->setChecked(on); }

void TrayIcon::ShowMicrophoneOpen(bool open) {
  if (open == microphone_open_) return;
  microphone_open_ = open;
  icon_->setIcon(open ? OpenMicrophoneIcon() : ProgramIcon());
}

bool TrayIcon::Shown() const { return icon_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::Retire() {
  retired_ = true;
  host_watch_.reset();
  host_settle_.stop();
}

void TrayIcon::CheckHost() {
  const bool available = QSystemTrayIcon::isSystemTrayAvailable();
  if (available && !host_) {
    status_notifier_host_ = StatusNotifierHostRunning();
    // Qt docks an embedded icon by itself (it then has a place on the
    // screen); one offered over D-Bus must be offered again to a host that
    // came later. Offering it again closes an open menu: wait for that.
    if (icon_->geometry().isEmpty()) {
      if (menu_->isVisible()) {
        host_settle_.start();  // again once the menu may have closed
        return;
      }
      icon_->hide();
      icon_->show();
    }
  }
  if (!available && host_ && window_.ShownOnce() && !window_.Closed() && window_.isHidden()) {
    // The host went away with the window in it: bring the window back to
    // the taskbar so it is never lost.
    window_.showMinimized();
  }
  host_ = available;
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
    return false;
  }
  // The icon Qt embeds into an X11 tray; StatusNotifier hosts handle clicks
  // themselves and never send these.
  if (!watched->isWidgetType() || watched->objectName() != u"QSystemTrayIconSys") return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (TrayMouseActionFor(type, mouse->button())) {
    case TrayMouseAction::PassOn: return false;
    case TrayMouseAction::Swallow: return true;
    case TrayMouseAction::OpenMenu: {
      // Once the release has been delivered: a popup opened inside the
      // delivery of a mouse event can be closed again by it.
      const QPoint at = mouse->globalPosition().toPoint();
      QTimer::singleShot(0, this, [this, at] {
        if (!retired_) menu_->popup(at);
      });
      return true;
    }
    case TrayMouseAction::Restore: window_.RestoreFromTray(); return true;
  }
  return false;
}

}  // namespace pivrel::app
