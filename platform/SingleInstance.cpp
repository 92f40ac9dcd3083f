#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/store/RegistryHive.h"
#endif

namespace platform {

namespace {

// What a second start sends.
constexpr char ToFrontRequest[] = "front\n";
constexpr int ConnectWaitMs = 2000;
// How long a start whose lock is held by a live process waits for a clock to
// answer: a clock that has just taken its lock listens a moment later.
constexpr int AnswerWaitMs = 1500;
constexpr int AskAgainMs = 50;

// One socket per lock file, so that clocks on different stores (a test's
// own XDG_CONFIG_HOME, say) do not meet.
QString SocketBaseName(const QString& lockPath)
{
    const QByteArray digest = QCryptographicHash::hash(QFileInfo(lockPath).absoluteFilePath().toUtf8(),
                                                       QCryptographicHash::Sha1);
    return QStringLiteral("tockabelle-") + QString::fromLatin1(digest.toHex().left(20));
}

#ifndef _WIN32

// A folder in which nobody but this user can make, replace or remove an
// entry: a folder itself (a link is not followed: it could lead anywhere),
// the user's own, writable by no one else.
bool IsOwnPrivateFolder(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder for the socket. Another local user can squat any name in the
// shared temporary folder (a file, a folder or a socket of theirs), so a
// folder there is used only when it is this user's own.
QString SocketFolder(const QString& lockFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsOwnPrivateFolder(runtime)) return QFile::decodeName(runtime);
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/tockabelle-" + QByteArray::number(::geteuid());
    if ((::mkdir(own.constData(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(own))
        return QFile::decodeName(own);
    return lockFolder;
}

#endif

// Whether a running clock answers at `name`; if so, it has been asked to
// come to the front. Asks again until `waitMs` has passed.
bool AskToComeToFront(const QString& name, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(ConnectWaitMs)) {
            socket.write(ToFrontRequest);
            socket.waitForBytesWritten(ConnectWaitMs);
            socket.disconnectFromServer();
            return true;
        }
        if (deadline.hasExpired()) return false;
        QThread::msleep(AskAgainMs);
    }
}

void Listen(QLocalServer& server, const QString& name, std::function<void()> toFront)
{
    // No clock answered, so a socket left under this name belongs to one
    // that was killed.
    QLocalServer::removeServer(name);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket the clock still runs; a later start then finds no
    // clock that answers and runs too.
    if (!server.listen(name)) return;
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
    if (parts_->lock.isLocked()) parts_->lock.unlock();
}

std::unique_ptr<SingleInstance> SingleInstance::Claim(const std::string& lockPath, std::function<void()> toFront)
{
    const QString path = QString::fromStdString(lockPath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = QString::fromStdString(SocketName(lockPath));
    // A clock that answers is the running one, whatever the lock says, or
    // if the lock has gone.
    if (AskToComeToFront(name, 0)) return nullptr;
    auto parts = std::make_unique<Parts>(path);
    // Only a dead holder makes a lock stale, never its age: a clock runs for weeks.
    parts->lock.setStaleLockTime(0);
    if (!parts->lock.tryLock(0) && parts->lock.error() == QLockFile::LockFailedError) {
        // No clock answered, so the lock is stale whatever it holds: it is
        // taken over. A holder that is alive keeps its lock (the lock file's
        // own lock): a clock that has just taken it and is about to answer,
        // as it then does.
        const bool takenOver = parts->lock.removeStaleLockFile() && parts->lock.tryLock(0);
        if (!takenOver && AskToComeToFront(name, AnswerWaitMs)) return nullptr;
    }
    // Where no lock could be taken (the place is a folder, or not writable),
    // the clock runs without one; the socket still finds it.
    Listen(parts->server, name, std::move(toFront));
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

std::string SingleInstance::SocketName(const std::string& lockPath)
{
    const QString path = QString::fromStdString(lockPath);
#ifdef _WIN32
    // A named pipe of the user's session; QLocalServer limits it to the user.
    return SocketBaseName(path).toStdString();
#else
    return (SocketFolder(QFileInfo(path).absolutePath()) + QLatin1Char('/') + SocketBaseName(path)).toStdString();
#endif
}

}  // namespace platform
