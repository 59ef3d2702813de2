#include "app/TrayHostWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace pivrel::app {

struct TrayHostWatch::X11 {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_NONE;
  xcb_atom_t manager = XCB_NONE;
  xcb_atom_t selection = XCB_NONE;  // _NET_SYSTEM_TRAY_S<screen>
  xcb_window_t owner = XCB_NONE;
};

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// Adds `mask` to the events this client takes from `window`, keeping those
// the toolkit asked for.
void SelectMore(xcb_connection_t* connection, xcb_window_t window, std::uint32_t mask) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  if (attributes == nullptr) return;  // gone already
  const std::uint32_t events = attributes->your_event_mask | mask;
  std::free(attributes);
  xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
}

}  // namespace

TrayHostWatch::TrayHostWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    status_notifier_ = std::make_unique<QDBusServiceWatcher>(
        QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(status_notifier_.get(), &QDBusServiceWatcher::serviceOwnerChanged, &context_,
                     [this] { Changed(); });
  }
  auto* x11_app = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11_app == nullptr || x11_app->connection() == nullptr) return;
  x11_ = std::make_unique<X11>();
  x11_->connection = x11_app->connection();
  const xcb_setup_t* setup = xcb_get_setup(x11_->connection);
  // Qt's primary screen is the connection's default one.
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  int screen_number = 0;
  if (const char* display = std::getenv("DISPLAY"); display != nullptr) {
    const std::string text = display;
    if (const auto dot = text.rfind('.'); dot != std::string::npos && dot > text.rfind(':')) {
      screen_number = std::atoi(text.c_str() + dot + 1);
    }
  }
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0 || screens.data == nullptr) {
    x11_.reset();
    return;
  }
  x11_->root = screens.data->root;
  x11_->manager = Atom(x11_->connection, "MANAGER");
  x11_->selection = Atom(x11_->connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_number));
  // A tray announces itself to the root window's structure listeners.
  SelectMore(x11_->connection, x11_->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  WatchSelectionOwner();
  xcb_flush(x11_->connection);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayHostWatch::~TrayHostWatch() {
  if (x11_ != nullptr && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

void TrayHostWatch::WatchSelectionOwner() {
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      x11_->connection, xcb_get_selection_owner(x11_->connection, x11_->selection), nullptr);
  x11_->owner = reply != nullptr ? reply->owner : XCB_NONE;
  std::free(reply);
  if (x11_->owner != XCB_NONE) SelectMore(x11_->connection, x11_->owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

bool TrayHostWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
  if (event_type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
      const auto* client = static_cast<const xcb_client_message_event_t*>(message);
      if (client->window != x11_->root || client->type != x11_->manager || client->format != 32 ||
          client->data.data32[1] != x11_->selection) {
        return false;
      }
      WatchSelectionOwner();
      xcb_flush(x11_->connection);
      Changed();
      return false;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
      if (x11_->owner == XCB_NONE || destroyed->window != x11_->owner) return false;
      x11_->owner = XCB_NONE;
      Changed();
      return false;
    }
    default: return false;
  }
}

void TrayHostWatch::Changed() {
  // After the toolkit has seen the same event: it docks and undocks icons
  // by it.
  QTimer::singleShot(0, &context_, [this] {
    if (changed_) changed_();
  });
}

}  // namespace pivrel::app
