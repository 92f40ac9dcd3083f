#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/store/HiveFile.h"
#include "core/store/RegistryHive.h"
#include "core/text/Translation.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What a later start sends, and what the running clock answers at once.
constexpr char FrontRequest[] = "front\n";
constexpr char RunningReply[] = "running\n";
constexpr char ClosingReply[] = "closing\n";
// The longest line either side sends, with room to spare: a peer that sends
// more without an end of line is no start of the clock, and is dropped.
constexpr std::size_t LongestLine = 64;
// A peer that says nothing for this long is dropped too.
constexpr int PeerPatienceMs = 2000;
// Peers read at one time; more are answered at once and let go.
constexpr int MostPeers = 8;
// Out of descriptors with no spare left: the clock looks again after this.
constexpr int AcceptAgainMs = 200;

// How long a start waits while a live clock holds the lock: for one that
// nobody listens for (a clock that has just taken its lock listens a moment
// later), for one that listens but does not answer (its loop is busy, as in
// a save on a slow disk), and for one that answered "closing" to end (its
// "cannot save" box may wait for the user).
constexpr auto ListenerPatience = 2s;
constexpr auto AnswerPatience = 10s;
constexpr auto ClosingPatience = 30s;
constexpr auto AskAgain = 50ms;

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The lock's path with its folder's links resolved: a config folder reached
// through a link and the folder itself are one store, and one lock.
std::string RealLockPath(const std::string& lockPath)
{
    const QFileInfo lock(QString::fromStdString(lockPath));
    const QString folder = QFileInfo(lock.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return lock.absoluteFilePath().toStdString();
    return (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')).toStdString() +
           lock.fileName().toStdString();
}

// One socket name per store, so that clocks on different stores (a test's
// own XDG_CONFIG_HOME, say) do not meet.
std::string SocketBaseName(const std::string& realLockPath)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(realLockPath), QCryptographicHash::Sha1);
    return "tockabelle-" + digest.toHex().left(20).toStdString();
}

// A folder in which nobody but this user can make, replace or remove an
// entry: a folder itself (a link is not followed: it could lead anywhere),
// the user's own, writable by no one else.
bool IsOwnPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folders for the socket, the first choice first. Another local user
// can squat any name in the shared temporary folder (a file, a folder or a
// socket of theirs), so a folder there is used only when it is this user's own.
std::vector<std::string> SocketFolders(const std::string& lockFolder)
{
    std::vector<std::string> folders;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsOwnPrivateFolder(runtime.toStdString())) folders.push_back(runtime.toStdString());
    const std::string own = QFile::encodeName(QDir::tempPath()).toStdString() + "/tockabelle-" + std::to_string(::geteuid());
    if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnPrivateFolder(own)) folders.push_back(own);
    folders.push_back(lockFolder);
    return folders;
}

// The address of the socket at `path`. A path longer than an address holds
// (a deep runtime folder) is reached through a descriptor of its folder,
// /proc/self/fd/N/name, which the address keeps open while it is used.
struct SocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
    Descriptor folder;

    bool Make(const std::string& path)
    {
        std::string reachable = path;
        if (path.size() >= sizeof address.sun_path) {
            folder.Reset(::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder) return false;
            reachable = "/proc/self/fd/" + std::to_string(folder.Get()) + "/" + NameOf(path);
            if (reachable.size() >= sizeof address.sun_path) return false;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, reachable.c_str(), reachable.size() + 1);
        length = socklen_t(offsetof(sockaddr_un, sun_path) + reachable.size() + 1);
        return true;
    }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address); }
    const char* Path() const { return address.sun_path; }
};

// The user at the other end of a local connection.
std::optional<uid_t> PeerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

bool SendLine(int fd, const char* line) { return ::send(fd, line, std::strlen(line), MSG_NOSIGNAL | MSG_DONTWAIT) > 0; }

// --- The lock --------------------------------------------------------------

enum class LockState { Taken, Held, Unusable };

// The lock file is left in place when the clock ends: removing it would let
// a start that opened it just before lock the removed file while the next
// one makes and locks a new one, two clocks on one store.
class StoreLock {
public:
    LockState Take(const std::string& path)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            bool writable = true;
            // Never waiting on a pipe left in its place.
            Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
            if (!fd && (errno == EACCES || errno == EROFS)) {
                writable = false;
                fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
            }
            struct stat opened {};
            if (!fd || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return LockState::Unusable;
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
                return errno == EWOULDBLOCK ? LockState::Held : LockState::Unusable;
            // Removed or replaced between the open and the lock: the lock that
            // counts is the file that stands there now.
            struct stat there {};
            if (::stat(path.c_str(), &there) == 0 && there.st_dev == opened.st_dev && there.st_ino == opened.st_ino) {
                fd_.Reset(fd.Release());
                writable_ = writable;
                return LockState::Taken;
            }
        }
        return LockState::Unusable;
    }

    // The holder's process and where it listens, a line each, for later
    // starts and for the user who looks.
    void Record(const std::string& socketPath)
    {
        if (!fd_ || !writable_) return;
        const std::string text = std::to_string(::getpid()) + "\n" + socketPath + "\n";
        if (::ftruncate(fd_.Get(), 0) != 0) return;
        [[maybe_unused]] const ssize_t written = ::pwrite(fd_.Get(), text.data(), text.size(), 0);
    }

private:
    Descriptor fd_;
    bool writable_ = false;
};

struct LockRecord {
    std::string process;
    std::string socketPath;
};

// What the holder wrote; anything else in the file (an older clock's lock,
// a torn write) gives nothing.
LockRecord ReadRecord(const std::string& lockPath)
{
    LockRecord record;
    Descriptor fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return record;
    char bytes[4096];
    const ssize_t n = ::read(fd.Get(), bytes, sizeof bytes);
    if (n <= 0) return record;
    const std::string text(bytes, std::size_t(n));
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string::npos || text.back() != '\n') return record;
    const std::string process = text.substr(0, firstEnd);
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos) return record;
    record.process = process;
    const std::string socketPath = text.substr(firstEnd + 1, text.size() - firstEnd - 2);
    if (socketPath.starts_with('/')) record.socketPath = socketPath;
    return record;
}

// --- A later start's question ---------------------------------------------

enum class Reply { Running, Closing, Silent, NoListener };

// Asks the clock listening at `socketPath` to come to the front, and waits
// until `until` for its reply. Silent: a listener of this user that did not
// answer in time, or ended the connection without a word (a clock ending).
Reply Ask(const std::string& socketPath, Clock::time_point until)
{
    SocketAddress address;
    if (!address.Make(socketPath)) return Reply::NoListener;
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return Reply::NoListener;
    if (::connect(fd.Get(), address.Get(), address.length) != 0)
        // A full queue: a listener is there, busy.
        return errno == EAGAIN ? Reply::Silent : Reply::NoListener;
    // Only a clock of this user: a path in the lock could lead to anyone's socket.
    if (PeerUser(fd.Get()) != ::geteuid()) return Reply::NoListener;
    SendLine(fd.Get(), FrontRequest);
    std::string line;
    while (line.size() <= LongestLine) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd readable{fd.Get(), POLLIN, 0};
        const int ready = left > 0 ? ::poll(&readable, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return Reply::Silent;
        char bytes[LongestLine];
        const ssize_t n = ::recv(fd.Get(), bytes, sizeof bytes, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Reply::Silent;
        line.append(bytes, std::size_t(n));
        const std::size_t end = line.find('\n');
        if (end == std::string::npos) continue;
        line.resize(end + 1);
        if (line == RunningReply) return Reply::Running;
        return line == ClosingReply ? Reply::Closing : Reply::Silent;
    }
    return Reply::Silent;
}

// Asks at each place in turn, until one listens.
Reply AskAt(const std::vector<std::string>& places, Clock::time_point until)
{
    for (const std::string& place : places) {
        const Reply reply = Ask(place, until);
        if (reply != Reply::NoListener) return reply;
    }
    return Reply::NoListener;
}

// --- The running clock's socket -------------------------------------------

// One connection from a later start, read for one short line.
class Peer : public QObject {
public:
    Peer(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this)
    {
        patience_.setSingleShot(true);
        patience_.start(PeerPatienceMs);
    }
    ~Peer() override
    {
        // Qt watches the descriptor until its notifier is off.
        notifier_.setEnabled(false);
        ::close(fd_);
    }
    int Fd() const { return fd_; }
    QSocketNotifier& Notifier() { return notifier_; }
    QTimer& Patience() { return patience_; }
    std::string got;

private:
    int fd_;
    QSocketNotifier notifier_;
    QTimer patience_;
};

class Listener {
public:
    Listener(int fd, std::function<void()> toFront)
        : fd_(fd), notifier_(fd, QSocketNotifier::Read), toFront_(std::move(toFront)),
          spare_(::open("/dev/null", O_RDONLY | O_CLOEXEC))
    {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Accept(); });
        acceptAgain_.setSingleShot(true);
        acceptAgain_.setInterval(AcceptAgainMs);
        QObject::connect(&acceptAgain_, &QTimer::timeout, [this] { notifier_.setEnabled(true); });
    }
    ~Listener()
    {
        notifier_.setEnabled(false);
        ::close(fd_.Release());
    }
    void BeginClosing() { closing_ = true; }

private:
    const char* State() const { return closing_ ? ClosingReply : RunningReply; }

    void Accept()
    {
        for (;;) {
            const int fd = ::accept4(fd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                Welcome(fd);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if ((errno == EMFILE || errno == ENFILE) && spare_) {
                // Out of descriptors: the spare one makes room to answer this
                // start, and is taken back at once.
                spare_.Reset();
                const Descriptor squeezed(::accept4(fd_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
                if (squeezed && PeerUser(squeezed.Get()) == ::geteuid()) AnswerAtOnce(squeezed.Get());
                spare_.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                if (squeezed && spare_) continue;
            }
            // Nothing more can be taken now (descriptors, memory): the socket
            // keeps listening, and the clock looks again shortly.
            notifier_.setEnabled(false);
            acceptAgain_.start();
            return;
        }
    }

    void Welcome(int fd)
    {
        if (PeerUser(fd) != ::geteuid()) {
            ::close(fd);
            return;
        }
        if (peers_ >= MostPeers) {
            AnswerAtOnce(fd);
            ::close(fd);
            return;
        }
        SendLine(fd, State());
        ++peers_;
        auto* peer = new Peer(fd, &root_);
        QObject::connect(&peer->Notifier(), &QSocketNotifier::activated, peer, [this, peer] { Read(*peer); });
        QObject::connect(&peer->Patience(), &QTimer::timeout, peer, [this, peer] { Drop(*peer); });
    }

    // Every start asks to come to the front; one that could not be read is
    // taken as asking.
    void AnswerAtOnce(int fd)
    {
        SendLine(fd, State());
        if (toFront_) toFront_();
    }

    // At most a line's worth is ever held: a peer that sends more without an
    // end of line is dropped, however much it sends.
    void Read(Peer& peer)
    {
        char bytes[LongestLine + 1];
        const ssize_t n = ::recv(peer.Fd(), bytes, sizeof bytes - peer.got.size(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) return Drop(peer);
        peer.got.append(bytes, std::size_t(n));
        const std::size_t end = peer.got.find('\n');
        if (end == std::string::npos) {
            if (peer.got.size() > LongestLine) Drop(peer);
            return;
        }
        const bool front = peer.got.compare(0, end + 1, FrontRequest) == 0;
        Drop(peer);
        if (front && toFront_) toFront_();
    }

    void Drop(Peer& peer)
    {
        peer.Notifier().setEnabled(false);
        peer.Patience().stop();
        peer.deleteLater();
        --peers_;
    }

    Descriptor fd_;
    QSocketNotifier notifier_;
    std::function<void()> toFront_;
    Descriptor spare_;
    QTimer acceptAgain_;
    QObject root_;  // the peers' owner: those left are closed with the listener
    int peers_ = 0;
    bool closing_ = false;
};

// Binds a listening socket at `path`, replacing a socket left there by a
// clock that ended (this start holds the lock, so none listens there). The
// descriptor, or -1 with the reason in `why`.
int ListenAt(const std::string& path, std::string& why)
{
    SocketAddress address;
    if (!address.Make(path)) {
        why = std::strerror(ENAMETOOLONG);
        return -1;
    }
    struct stat there {};
    if (::lstat(address.Path(), &there) == 0 && S_ISSOCK(there.st_mode)) ::unlink(address.Path());
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd || ::bind(fd.Get(), address.Get(), address.length) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    ::chmod(address.Path(), 0600);
    if (::listen(fd.Get(), 16) != 0) {
        why = std::strerror(errno);
        ::unlink(address.Path());
        return -1;
    }
    return fd.Release();
}

}  // namespace

struct SingleInstance::Parts {
    StoreLock lock;  // let go after the socket is closed and removed
    std::unique_ptr<Listener> listener;
    std::string socketPath;

    ~Parts()
    {
        listener.reset();
        if (socketPath.empty()) return;
        SocketAddress address;
        if (address.Make(socketPath)) ::unlink(address.Path());
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::BeginClosing()
{
    if (parts_->listener) parts_->listener->BeginClosing();
}

SingleInstance::Claimed SingleInstance::Claim(const std::string& lockPath, std::function<void()> toFront)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(lockPath)).absolutePath());
    const std::string lock = RealLockPath(lockPath);
    const std::string lockFolder = FolderOf(lock);
    const std::string ownSocket = SocketName(lock);
    auto parts = std::make_unique<Parts>();

    const Clock::time_point start = Clock::now();
    Clock::time_point giveUp = start + ListenerPatience;
    for (;;) {
        const LockState state = parts->lock.Take(lock);
        if (state == LockState::Taken) {
            // A clock that answers at this start's own place is the running
            // one even so: its lock file was removed or replaced under it.
            if (Ask(ownSocket, Clock::now() + ListenerPatience) == Reply::Running) return {Outcome::Answered, nullptr, {}};
            break;
        }
        // Where the holder listens, as it wrote, else where this start would.
        const LockRecord record = ReadRecord(lock);
        std::vector<std::string> places{ownSocket};
        if (!record.socketPath.empty() && record.socketPath != ownSocket) places.insert(places.begin(), record.socketPath);
        const Reply reply = AskAt(places, start + AnswerPatience);
        if (reply == Reply::Running) return {Outcome::Answered, nullptr, {}};
        // No lock can be had here (the place is a folder): the socket alone
        // decides, and only a clock that answers "running" stops the start.
        if (state == LockState::Unusable) break;
        if (reply == Reply::Closing) {
            const Clock::time_point closingEnds = Clock::now() + ClosingPatience;
            LockState now = LockState::Held;
            while ((now = parts->lock.Take(lock)) == LockState::Held && Clock::now() < closingEnds)
                std::this_thread::sleep_for(AskAgain);
            if (now != LockState::Held) break;
            return {Outcome::StillClosing, nullptr,
                    Format(Tr("SingleInstance", "%1 で終了中の Tockabelle が %2 秒たっても終わりません。もう一つは起動しません。"),
                           lockFolder, std::to_string(std::chrono::seconds(ClosingPatience).count()))};
        }
        // Something listens but is busy: its clock is given longer to answer.
        if (reply == Reply::Silent) giveUp = start + AnswerPatience;
        if (Clock::now() >= giveUp) {
            const std::string line =
                record.process.empty()
                    ? Format(Tr("SingleInstance", "%1 ではすでに Tockabelle が動いていますが、応答しません。もう一つは起動しません。"), lockFolder)
                    : Format(Tr("SingleInstance", "%1 ではすでに Tockabelle（プロセス %2）が動いていますが、応答しません。もう一つは起動しません。"),
                             lockFolder, record.process);
            return {Outcome::Unreachable, nullptr, line};
        }
        std::this_thread::sleep_for(AskAgain);
    }

    // The first folder that takes the socket; the lock tells later starts which.
    Claimed claimed;
    std::string why;
    for (const std::string& folder : SocketFolders(lockFolder)) {
        const std::string path = folder + "/" + NameOf(ownSocket);
        const int fd = ListenAt(path, why);
        if (fd < 0) continue;
        parts->listener = std::make_unique<Listener>(fd, std::move(toFront));
        parts->socketPath = path;
        parts->lock.Record(path);
        break;
    }
    // Without its socket the clock still runs on the store it holds; a later
    // start then finds a clock that does not answer, and says so.
    if (!parts->listener)
        claimed.line = Format(Tr("SingleInstance", "ほかの起動からの合図を受けるソケット %1 を開けません: %2"), ownSocket, why);
    claimed.instance.reset(new SingleInstance(std::move(parts)));
    return claimed;
}

std::string SingleInstance::DefaultLockPath()
{
    const std::string store = RegistryHive::DefaultPath();
    // The file a linked store stands for is the one its saves replace.
    const std::string target = hive::FinalTarget(store);
    const std::string beside = hive::IsOtherThanAFile(target) ? store : target;
    return (QFileInfo(QString::fromStdString(beside)).absolutePath() + "/Tockabelle.lock").toStdString();
}

std::string SingleInstance::SocketName(const std::string& lockPath)
{
    const std::string lock = RealLockPath(lockPath);
    return SocketFolders(FolderOf(lock)).front() + "/" + SocketBaseName(lock);
}

}  // namespace platform
