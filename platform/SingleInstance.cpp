#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifndef _WIN32
#include "RegistryHive.h"
#endif

namespace platform {

namespace {

// What a second start sends.
constexpr char ToFrontRequest[] = "front\n";
constexpr int ConnectWaitMs = 2000;

// One socket name per lock file, so that clocks on different stores (a test's
// own XDG_CONFIG_HOME, say) do not meet.
QString ServerName(const QString& lockPath)
{
    const QByteArray digest = QCryptographicHash::hash(QFileInfo(lockPath).absoluteFilePath().toUtf8(),
                                                       QCryptographicHash::Sha1);
    return QStringLiteral("tockabelle-") + QString::fromLatin1(digest.toHex().left(20));
}

void AskToComeToFront(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ConnectWaitMs)) return;
    socket.write(ToFrontRequest);
    socket.waitForBytesWritten(ConnectWaitMs);
    socket.disconnectFromServer();
}

}  // namespace

struct SingleInstance::Parts {
    explicit Parts(const QString& path) : lock(path) {}
    QLockFile lock;
    QLocalServer server;
};

SingleInstance::SingleInstance(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SingleInstance::~SingleInstance()
{
    if (!parts_) return;
    parts_->server.close();
    parts_->lock.unlock();
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& lockPath, std::function<void()> toFront)
{
    const QString path = QString::fromStdString(lockPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto parts = std::make_unique<Parts>(path);
    // Only a dead holder makes a lock stale, never its age: a clock runs for weeks.
    parts->lock.setStaleLockTime(0);
    const QString name = ServerName(path);
    if (!parts->lock.tryLock(0)) {
        if (parts->lock.error() == QLockFile::LockFailedError) {
            AskToComeToFront(name);
            return nullptr;
        }
        // No lock can be written there (the folder is a file, say): the clock
        // runs, and the store reports what is wrong with that place.
        return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(parts)));
    }
    // The lock is ours, so a socket left under this name belongs to a clock
    // that was killed.
    QLocalServer::removeServer(name);
    parts->server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer& server = parts->server;
    if (server.listen(name)) {
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, toFront = std::move(toFront)] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                const auto take = [socket, toFront] {
                    if (!socket->canReadLine()) return;
                    if (socket->readLine() == ToFrontRequest && toFront) toFront();
                };
                QObject::connect(socket, &QLocalSocket::readyRead, socket, take);
                QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, take] {
                    take();
                    socket->deleteLater();
                });
                take();
            }
        });
    }
    // Without the socket the clock still runs alone; a second start then only ends.
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(parts)));
}

std::string SingleInstance::DefaultLockPath()
{
#ifdef _WIN32
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Ruvo/Tockabelle.lock").toStdString();
#else
    const QString store = QString::fromStdString(RegistryHive::DefaultPath());
    return (QFileInfo(store).absolutePath() + "/Tockabelle.lock").toStdString();
#endif
}

}  // namespace platform
