#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>

namespace pivrel::app {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShown[] = "shown\n";

bool OwnPrivateFolder(const std::string& folder) {
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Where the lock and the socket go; empty when nowhere.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && ::access(runtime, W_OK | X_OK) == 0) return runtime;
  const std::string fallback = "/tmp/pivrel-" + std::to_string(::geteuid());
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return OwnPrivateFolder(fallback) ? fallback : std::string();
}

// The same name for every spelling of the same folder.
QString KeyOf(const std::string& settings_path) {
  const QFileInfo file(QString::fromStdString(settings_path));
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  const QString path = (folder.isEmpty() ? file.absolutePath() : folder) + "/" + file.fileName();
  return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

SingleInstance::SingleInstance(const std::string& settings_path) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return;
  const QString base = QString::fromStdString(folder) + "/pivrel-" + KeyOf(settings_path);
  socket_path_ = base + ".socket";
  const QByteArray lock_path = (base + ".lock").toLocal8Bit();
  lock_.reset(::open(lock_path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock_) return;
  if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
    another_runs_ = errno == EWOULDBLOCK;
    lock_.reset();
  }
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();  // removes the socket
}

bool SingleInstance::AskToShow(std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
      socket.write(kShowRequest);
      if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
      while (socket.bytesAvailable() < static_cast<qint64>(sizeof kShown - 1) &&
             socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      }
      return socket.readAll() == kShown;
    }
    // The running one may not listen yet: it takes the lock first.
    QThread::msleep(50);
  }
  return false;
}

void SingleInstance::Serve(std::function<void()> show) {
  if (!lock_) return;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Whatever socket is there was left by a Pivrel that is gone: the lock is ours.
  QLocalServer::removeServer(socket_path_);
  if (!server_->listen(socket_path_)) return;
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this, show = std::move(show)] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QLocalSocket::readyRead, client, [client, show] {
        if (!client->canReadLine()) return;
        if (client->readLine() == kShowRequest) {
          show();
          client->write(kShown);
        }
        client->disconnectFromServer();
      });
    }
  });
}

}  // namespace pivrel::app
