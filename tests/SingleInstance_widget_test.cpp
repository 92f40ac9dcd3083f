// One clock per store: the lock beside the store at its real path, the
// request to come to the front through the local socket whatever the
// environment of either start, a lock that cannot be trusted (only a live
// clock's lock stops a start), a live clock that cannot be reached (never
// doubled), a clock that is closing (waited for), peers that misbehave, and
// the socket's folder, which another local user cannot squat. The first
// clock and the later start run in two processes, as they do for real: the
// probe (support/ClaimProbe.cpp) is the other one.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/SingleInstance.h"
#include "support/TestFiles.h"

namespace {

using platform::SingleInstance;
using Outcome = SingleInstance::Outcome;

void NeverAsked() { ADD_FAILURE() << "the later start is never asked"; }

// XDG_RUNTIME_DIR and TMPDIR as the test found them, given back at the end.
class SocketSurroundings {
public:
    SocketSurroundings() : runtime_(Get("XDG_RUNTIME_DIR")), temp_(Get("TMPDIR")) {}
    ~SocketSurroundings()
    {
        Put("XDG_RUNTIME_DIR", runtime_);
        Put("TMPDIR", temp_);
    }
    static void Put(const char* name, const std::optional<QByteArray>& value)
    {
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }

private:
    static std::optional<QByteArray> Get(const char* name)
    {
        if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
        return qgetenv(name);
    }
    std::optional<QByteArray> runtime_;
    std::optional<QByteArray> temp_;
};

// A private runtime folder, as the session makes it.
QString MakeRuntimeFolder(const QString& path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A start of the clock in a process of its own, with XDG_RUNTIME_DIR set or
// unset as given (nullopt: unset), the rest of the environment as the test's.
class ProbeStart {
public:
    ProbeStart(const std::string& lock, std::optional<std::optional<QByteArray>> runtime = std::nullopt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (runtime) {
            if (*runtime) environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromUtf8(**runtime));
            else environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_probe"),
                       {QString::fromStdString(lock)});
    }
    ~ProbeStart()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Its next line: the outcome first, then "front" for each start that
    // asked it, "closing" and "exhausted" as told. Runs the event loop meanwhile.
    std::string NextLine()
    {
        RunUntil([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 40000);
        return process_.canReadLine() ? process_.readLine().trimmed().toStdString() : std::string("(ended)");
    }
    std::string ErrorOutput() { return process_.readAllStandardError().trimmed().toStdString(); }
    void Tell(const char* command)
    {
        process_.write(command);
        process_.write("\n");
        process_.waitForBytesWritten();
    }
    bool Ended()
    {
        return RunUntil([this] { return process_.state() == QProcess::NotRunning; }, 40000);
    }
    qint64 Id() const { return process_.processId(); }

private:
    QProcess process_;
};

std::string LockIn(const QTemporaryDir& home) { return home.path().toStdString() + "/Ruvo/Tockabelle.lock"; }

TEST(SingleInstance, ALaterStartBringsTheRunningClockToTheFront)
{
    QTemporaryDir home;
    const std::string lock = LockIn(home);
    int fronts = 0;
    auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
    ASSERT_EQ(first.outcome, Outcome::Runs);
    ASSERT_NE(first.instance, nullptr);
    EXPECT_EQ(first.line, "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(lock))) << "the folder is created for the lock";

    {
        ProbeStart later(lock);
        EXPECT_EQ(later.NextLine(), "answered");
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));
    }
    // Another store is another clock.
    QTemporaryDir otherHome;
    ProbeStart other(LockIn(otherHome));
    EXPECT_EQ(other.NextLine(), "runs");

    // Let go at the end of the run: the next start claims it.
    first.instance.reset();
    ProbeStart next(lock);
    EXPECT_EQ(next.NextLine(), "runs");
    EXPECT_EQ(fronts, 1);
}

// The two starts of one store in different surroundings: runtime folders,
// none, one too long for a socket's address, the config folder reached
// through a link. The first runs in a probe, the later start here.
TEST(SingleInstance, OneClockPerStoreWhateverTheEnvironment)
{
    SocketSurroundings surroundings;
    QTemporaryDir base;
    const QString runA = MakeRuntimeFolder(base.filePath(QStringLiteral("runA")));
    const QString runB = MakeRuntimeFolder(base.filePath(QStringLiteral("runB")));
    // Deeper than the 108 bytes a socket's address holds.
    const QString deep = MakeRuntimeFolder(base.filePath(QStringLiteral("run/") + QString(60, 'd') + "/" + QString(60, 'e')));
    const QString real = base.filePath(QStringLiteral("config"));
    const QString linked = base.filePath(QStringLiteral("linked-config"));
    QDir().mkpath(real + "/Ruvo");
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(linked).constData()), 0);
    const std::string realLock = (real + "/Ruvo/Tockabelle.lock").toStdString();
    const std::string linkedLock = (linked + "/Ruvo/Tockabelle.lock").toStdString();
    qputenv("TMPDIR", QFile::encodeName(base.filePath(QStringLiteral("tmp"))));
    QDir().mkdir(base.filePath(QStringLiteral("tmp")));

    using Runtime = std::optional<QByteArray>;
    const struct {
        const char* what;
        Runtime first;
        Runtime later;
        std::string firstLock;
        std::string laterLock;
    } cases[] = {
        {"the same runtime folder", runA.toUtf8(), runA.toUtf8(), realLock, realLock},
        {"different runtime folders", runA.toUtf8(), runB.toUtf8(), realLock, realLock},
        {"the later start without XDG_RUNTIME_DIR", runA.toUtf8(), std::nullopt, realLock, realLock},
        {"the first start without XDG_RUNTIME_DIR", std::nullopt, runB.toUtf8(), realLock, realLock},
        {"a runtime folder too long for a socket's address", deep.toUtf8(), deep.toUtf8(), realLock, realLock},
        {"the first in a runtime folder too long, the later elsewhere", deep.toUtf8(), runB.toUtf8(), realLock,
         realLock},
        {"the later start through a linked config folder", runA.toUtf8(), runA.toUtf8(), realLock, linkedLock},
        {"the first through the link, the later in another runtime folder", runA.toUtf8(), runB.toUtf8(),
         linkedLock, realLock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeStart first(c.firstLock, c.first);
        ASSERT_EQ(first.NextLine(), "runs");
        SocketSurroundings::Put("XDG_RUNTIME_DIR", c.later);
        const SingleInstance::Claimed later = SingleInstance::Claim(c.laterLock, NeverAsked);
        EXPECT_EQ(later.outcome, Outcome::Answered) << later.line;
        EXPECT_EQ(later.instance, nullptr);
        EXPECT_EQ(first.NextLine(), "front");
    }
}

TEST(SingleInstance, TheLockLivesBesideTheStoreAtItsRealPath)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/someone/.conf");
    EXPECT_EQ(SingleInstance::DefaultLockPath(), "/home/someone/.conf/Ruvo/Tockabelle.lock");

    // A store linked in from a dotfiles folder is the file it stands for; a
    // link to something other than a file is never saved through.
    QTemporaryDir base;
    const QString config = base.filePath(QStringLiteral("config"));
    const QString dotfiles = base.filePath(QStringLiteral("dotfiles"));
    QDir().mkpath(config + "/Ruvo");
    QDir().mkpath(dotfiles);
    WriteFile((dotfiles + "/Tockabelle.reg").toStdString(), "");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QByteArray store = QFile::encodeName(config + "/Ruvo/Tockabelle.reg");
    ASSERT_EQ(::symlink("../../dotfiles/Tockabelle.reg", store.constData()), 0);
    const QFileInfo lock(QString::fromStdString(SingleInstance::DefaultLockPath()));
    EXPECT_EQ(QFileInfo(lock.absolutePath()).canonicalFilePath(), QFileInfo(dotfiles).canonicalFilePath());
    EXPECT_EQ(lock.fileName(), QStringLiteral("Tockabelle.lock"));
    ::unlink(store.constData());
    ASSERT_EQ(::symlink("/dev/null", store.constData()), 0);
    EXPECT_EQ(SingleInstance::DefaultLockPath(), (config + "/Ruvo/Tockabelle.lock").toStdString());
    qputenv("XDG_CONFIG_HOME", previous);
}

// What a lock file may hold when no clock wrote it as it is now.
struct LockCase {
    const char* what;
    std::function<void(const std::string& lock)> leave;
};

void LeaveText(const std::string& lock, const std::string& text)
{
    QFile::remove(QString::fromStdString(lock));
    WriteFile(lock, text);
}

std::string ThisHost() { return QSysInfo::machineHostName().toStdString(); }

const LockCase UntrustworthyLocks[] = {
    {"an empty lock (a power cut while it was written)", [](const std::string& lock) { LeaveText(lock, ""); }},
    {"random bytes", [](const std::string& lock) { LeaveText(lock, std::string("\x89\x13\0\xfe\xff garbage\n\n", 16)); }},
    {"a folder",
     [](const std::string& lock) {
         QFile::remove(QString::fromStdString(lock));
         ASSERT_TRUE(QDir().mkdir(QString::fromStdString(lock)));
     }},
    {"an older clock's lock from another host (a renamed machine, a shared home)",
     [](const std::string& lock) { LeaveText(lock, "4242\ntockabelle\nanother-host-" + ThisHost() + "\n"); }},
    {"a lock naming a live process and a socket path that leads nowhere",
     [](const std::string& lock) { LeaveText(lock, std::to_string(::getpid()) + "\n/nowhere/socket\n"); }},
    // No process has pid 2^22 + 1.
    {"a lock of a clock that was killed",
     [](const std::string& lock) { LeaveText(lock, "4194305\n/tmp/tockabelle-0/tockabelle-0123\n"); }},
};

void RemoveLock(const std::string& lock)
{
    QFile::remove(QString::fromStdString(lock));
    QDir().rmdir(QString::fromStdString(lock));
}

TEST(SingleInstance, ALockStopsAStartOnlyWhenALiveClockHoldsIt)
{
    for (const LockCase& c : UntrustworthyLocks) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const std::string lock = LockIn(home);

        // A running clock answers whatever the lock holds, even where the
        // lock file was removed or replaced under it.
        {
            ProbeStart running(lock);
            ASSERT_EQ(running.NextLine(), "runs");
            c.leave(lock);
            const SingleInstance::Claimed later = SingleInstance::Claim(lock, NeverAsked);
            EXPECT_EQ(later.outcome, Outcome::Answered) << later.line;
            EXPECT_EQ(running.NextLine(), "front");
        }
        RemoveLock(lock);

        // No live clock holds it: the start takes over, and is then the clock that answers.
        c.leave(lock);
        int fronts = 0;
        auto started = SingleInstance::Claim(lock, [&] { ++fronts; });
        ASSERT_EQ(started.outcome, Outcome::Runs) << "the clock starts";
        ProbeStart later(lock);
        EXPECT_EQ(later.NextLine(), "answered");
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));
        started.instance.reset();
        RemoveLock(lock);
    }
}

TEST(SingleInstance, APlaceWhereNoLockCanBeWrittenDoesNotStopTheClock)
{
    QTemporaryDir home;
    WriteFile(home.path().toStdString() + "/Ruvo", "not a folder");
    auto first = SingleInstance::Claim(LockIn(home), NeverAsked);
    EXPECT_EQ(first.outcome, Outcome::Runs);
    EXPECT_NE(first.instance, nullptr);
}

// Where the running clock wrote that it listens.
std::string RecordedSocket(const std::string& lock)
{
    const std::string text = ReadFile(lock);
    const std::size_t first = text.find('\n');
    if (first == std::string::npos || text.size() < first + 2) return {};
    return text.substr(first + 1, text.size() - first - 2);
}

// A live clock holds the lock but no start can reach it: a process that
// holds it and never listens (an older clock, one stopped), a clock whose
// socket was removed. The later start says so in one line and does not run.
TEST(SingleInstance, ALiveHolderThatCannotBeReachedIsNeverDoubled)
{
    QTemporaryDir home;
    const std::string lock = LockIn(home);
    QDir().mkpath(home.filePath(QStringLiteral("Ruvo")));
    {
        // A lock of this process's own, on a descriptor of its own: the kernel
        // holds it for a live process that never listens.
        const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        const SingleInstance::Claimed later = SingleInstance::Claim(lock, NeverAsked);
        EXPECT_EQ(later.outcome, Outcome::Unreachable);
        EXPECT_EQ(later.instance, nullptr);
        EXPECT_NE(later.line.find(home.filePath(QStringLiteral("Ruvo")).toStdString()), std::string::npos) << later.line;
        ::close(holder);
    }
    {
        ProbeStart running(lock);
        ASSERT_EQ(running.NextLine(), "runs");
        const std::string socket = RecordedSocket(lock);
        ASSERT_FALSE(socket.empty());
        ASSERT_EQ(::unlink(socket.c_str()), 0);
        const SingleInstance::Claimed later = SingleInstance::Claim(lock, NeverAsked);
        EXPECT_EQ(later.outcome, Outcome::Unreachable);
        EXPECT_NE(later.line.find(std::to_string(running.Id())), std::string::npos) << "names the process: " << later.line;
    }
    // Once the holder has ended, the store is free.
    EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked).outcome, Outcome::Runs);
}

// --- What a peer on the socket gets ---------------------------------------

int ConnectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The first line a peer reads, or what it read until the end or 10 s passed.
std::string FirstLine(int fd)
{
    std::string line;
    char byte;
    while (line.find('\n') == std::string::npos) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 10000) <= 0 || ::recv(fd, &byte, 1, 0) != 1) break;
        line += byte;
    }
    return line;
}

// Whether the clock ends the connection within 10 s.
bool DroppedByTheClock(int fd)
{
    char bytes[256];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 10000) <= 0) return false;
        const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
        if (n <= 0) return true;
    }
}

long ResidentKiB(qint64 process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

// A peer of the same user that misbehaves costs the clock nothing and is
// dropped; the clock still answers the next start.
TEST(SingleInstance, APeerThatMisbehavesIsDropped)
{
    QTemporaryDir home;
    const std::string lock = LockIn(home);
    ProbeStart running(lock);
    ASSERT_EQ(running.NextLine(), "runs");
    const std::string socket = RecordedSocket(lock);

    const struct {
        const char* what;
        std::function<void(int fd)> behave;
    } peers[] = {
        {"a long line without an end (64 MiB offered)",
         [&](int fd) {
             const long before = ResidentKiB(running.Id());
             const std::string chunk(1 << 16, 'x');
             long sent = 0;
             for (int i = 0; i < 1024; ++i) {
                 pollfd writable{fd, POLLOUT, 0};
                 if (::poll(&writable, 1, 10000) <= 0) break;
                 const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                 if (n <= 0) break;
                 sent += n;
             }
             EXPECT_LT(sent, 16L << 20) << "the clock stopped reading";
             EXPECT_TRUE(DroppedByTheClock(fd));
             // No timing: only that the clock did not keep what it was sent.
             EXPECT_LT(ResidentKiB(running.Id()) - before, 4096) << "KiB more after the peer";
         }},
        {"a peer that says nothing", [](int fd) { EXPECT_TRUE(DroppedByTheClock(fd)); }},
        {"a line that is no request",
         [](int fd) {
             ASSERT_EQ(::send(fd, "raise everything\n", 17, MSG_NOSIGNAL), 17);
             EXPECT_TRUE(DroppedByTheClock(fd));
         }},
    };
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.what);
        const int fd = ConnectTo(socket);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(FirstLine(fd), "running\n");
        peer.behave(fd);
        ::close(fd);
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked).outcome, Outcome::Answered);
        EXPECT_EQ(running.NextLine(), "front") << "only the real start asked";
    }
}

TEST(SingleInstance, TheSocketOutlivesRunningOutOfDescriptors)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks open descriptors (a pipe to test whether
    // memory can be read), so a probe that has none left fails inside them.
    GTEST_SKIP() << "a process out of descriptors cannot run the sanitizers' checks";
#endif
    QTemporaryDir home;
    const std::string lock = LockIn(home);
    ProbeStart running(lock);
    ASSERT_EQ(running.NextLine(), "runs");
    running.Tell("exhaust");
    ASSERT_EQ(running.NextLine(), "exhausted");
    for (int start = 0; start < 3; ++start) {
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked).outcome, Outcome::Answered);
        EXPECT_EQ(running.NextLine(), "front");
    }
}

// A start made while the running clock closes waits for it to end, then runs.
TEST(SingleInstance, AStartDuringACloseRunsOnceTheCloseEnds)
{
    QTemporaryDir home;
    const std::string lock = LockIn(home);
    ProbeStart closing(lock);
    ASSERT_EQ(closing.NextLine(), "runs");
    closing.Tell("close 1500");
    ASSERT_EQ(closing.NextLine(), "closing");
    const int fd = ConnectTo(RecordedSocket(lock));
    EXPECT_EQ(FirstLine(fd), "closing\n") << "never taken for a clock that stays";
    ::close(fd);

    int fronts = 0;
    auto later = SingleInstance::Claim(lock, [&] { ++fronts; });
    EXPECT_EQ(later.outcome, Outcome::Runs);
    EXPECT_TRUE(closing.Ended()) << "the start ran once the closing clock had ended";
    ProbeStart next(lock);
    EXPECT_EQ(next.NextLine(), "answered");
    EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));
}

TEST(SingleInstance, ASocketThatCannotListenIsToldAndTheClockRuns)
{
    SocketSurroundings surroundings;
    QTemporaryDir base;
    const QString runtime = MakeRuntimeFolder(base.filePath(QStringLiteral("run")));
    const QString temp = base.filePath(QStringLiteral("tmp"));
    QDir().mkdir(temp);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("TMPDIR", QFile::encodeName(temp));
    const std::string lock = base.filePath(QStringLiteral("config/Ruvo/Tockabelle.lock")).toStdString();
    QDir().mkpath(base.filePath(QStringLiteral("config/Ruvo")));
    // A folder of the user's own under the socket's name in every folder it could use.
    const QString name = QFileInfo(QString::fromStdString(SingleInstance::SocketName(lock))).fileName();
    for (const QString& folder : {runtime, temp + "/tockabelle-" + QString::number(::geteuid()),
                                  base.filePath(QStringLiteral("config/Ruvo"))})
        ASSERT_TRUE(QDir().mkpath(folder + "/" + name));

    const SingleInstance::Claimed first = SingleInstance::Claim(lock, NeverAsked);
    EXPECT_EQ(first.outcome, Outcome::Runs);
    ASSERT_NE(first.instance, nullptr);
    EXPECT_NE(first.line.find(name.toStdString()), std::string::npos) << first.line;
    // It still holds the store: a later start is not a second clock.
    ProbeStart later(lock);
    EXPECT_EQ(later.NextLine(), "unreachable");
}

// --- The socket's folder ------------------------------------------------------

bool IsSocket(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string Folder(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString(); }

std::string OwnTempFolder(const QString& temp) { return (temp + "/tockabelle-" + QString::number(::geteuid())).toStdString(); }

TEST(SingleInstance, TheSocketIsInAFolderOnlyTheUserCanChange)
{
    SocketSurroundings surroundings;
    QTemporaryDir base;
    const QString runtime = base.filePath(QStringLiteral("run"));
    const QString shared = base.filePath(QStringLiteral("shared"));
    const QString temp = base.filePath(QStringLiteral("tmp"));
    QDir().mkdir(runtime);
    QDir().mkdir(shared);
    QDir().mkdir(temp);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const std::string lock = base.filePath(QStringLiteral("config/Ruvo/Tockabelle.lock")).toStdString();
    const std::string besideLock = Folder(lock);
    const std::string ownTemp = OwnTempFolder(temp);

    const struct {
        const char* what;
        std::optional<QByteArray> xdgRuntimeDir;
        std::function<void()> before;  // what the temporary folder holds
        std::string folder;
    } cases[] = {
        {"the session's runtime folder", runtime.toUtf8(), [] {}, runtime.toStdString()},
        {"no runtime folder: a folder of the user's own, made 0700", std::nullopt, [] {}, ownTemp},
        {"a runtime folder anyone can write to is not used", shared.toUtf8(), [] {}, ownTemp},
        {"a relative runtime folder is not used", QByteArray("run"), [] {}, ownTemp},
        {"the user's own folder open to others is not used", std::nullopt,
         [&] {
             QDir().mkdir(QString::fromStdString(ownTemp));
             ::chmod(ownTemp.c_str(), 0777);
         },
         besideLock},
        {"a link is not followed, even to a folder of the user's own", std::nullopt,
         [&] { ASSERT_EQ(::symlink(runtime.toUtf8().constData(), ownTemp.c_str()), 0); }, besideLock},
    };
    qputenv("TMPDIR", QFile::encodeName(temp));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(ownTemp.c_str());
        ::rmdir(ownTemp.c_str());
        c.before();
        SocketSurroundings::Put("XDG_RUNTIME_DIR", c.xdgRuntimeDir);
        const std::string name = SingleInstance::SocketName(lock);
        EXPECT_EQ(Folder(name), c.folder);
        int fronts = 0;
        auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
        ASSERT_NE(first.instance, nullptr);
        EXPECT_TRUE(IsSocket(name)) << name;
        ProbeStart later(lock);
        EXPECT_EQ(later.NextLine(), "answered");
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));
        if (c.folder == ownTemp) {
            struct stat info {};
            ASSERT_EQ(::lstat(ownTemp.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
    }
}

// Another local user's squat, made by a child process running as that user:
// a file, a folder or a link of theirs where the clock's folder would be, or
// their listening socket where the clock's socket would be. The child counts
// the connections its socket receives, a byte each into a pipe.
enum class Squat { File, FolderWithSocket, LinkToFolderWithSocket, ListeningSocket };

class Squatter {
public:
    Squatter(const passwd& user, Squat kind, const std::string& where, const std::string& socketName)
    {
        int report[2], ready[2];
        if (::pipe(report) != 0 || ::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(ready[0]);
            ::umask(0);
            if (::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0) ::_exit(1);
            int listener = -1;
            switch (kind) {
            case Squat::File:
                ::close(::open(where.c_str(), O_CREAT | O_WRONLY, 0666));
                break;
            case Squat::FolderWithSocket:
                ::mkdir(where.c_str(), 0777);
                listener = ListenAt(where + "/" + socketName);
                break;
            case Squat::LinkToFolderWithSocket:
                ::mkdir((where + ".theirs").c_str(), 0777);
                listener = ListenAt(where + ".theirs/" + socketName);
                if (::symlink((where + ".theirs").c_str(), where.c_str()) != 0) ::_exit(1);
                break;
            case Squat::ListeningSocket:
                listener = ListenAt(where);
                break;
            }
            [[maybe_unused]] auto written = ::write(ready[1], "r", 1);
            for (;;) {
                if (listener < 0) {
                    ::pause();
                    continue;
                }
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection >= 0) {
                    written = ::write(report[1], "c", 1);
                    ::close(connection);
                }
            }
        }
        ::close(report[1]);
        ::close(ready[1]);
        char byte;
        ready_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        report_ = report[0];
        ::fcntl(report_, F_SETFL, O_NONBLOCK);
    }
    ~Squatter()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (report_ >= 0) ::close(report_);
    }
    bool Ready() const { return pid_ > 0 && ready_; }
    int Connections() const
    {
        int count = 0;
        char bytes[16];
        for (ssize_t n; (n = ::read(report_, bytes, sizeof bytes)) > 0;) count += int(n);
        return count;
    }

private:
    static int ListenAt(const std::string& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) return -1;
        ::chmod(path.c_str(), 0777);
        return fd;
    }

    pid_t pid_ = -1;
    bool ready_ = false;
    int report_ = -1;
};

TEST(SingleInstance, AnotherUsersSquatDoesNotStopTheRaise)
{
    if (::geteuid() != 0) GTEST_SKIP() << "making files as another local user needs root";
    const passwd* other = ::getpwnam("nobody");
    if (!other) GTEST_SKIP() << "no local user 'nobody' to squat as";
    const passwd squatter = *other;

    SocketSurroundings surroundings;
    QTemporaryDir base;
    // The shared temporary folder: anyone may make entries in it, as in /tmp.
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    const QString temp = base.filePath(QStringLiteral("tmp"));
    const QString runtime = base.filePath(QStringLiteral("run"));
    QDir().mkdir(temp);
    QDir().mkdir(runtime);
    ::chmod(QFile::encodeName(temp).constData(), 01777);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", QFile::encodeName(temp));
    const std::string lock = base.filePath(QStringLiteral("config/Ruvo/Tockabelle.lock")).toStdString();
    QDir().mkpath(QString::fromStdString(Folder(lock)));
    const std::string ownTemp = OwnTempFolder(temp);
    const std::string socketName = QFileInfo(QString::fromStdString(SingleInstance::SocketName(lock))).fileName().toStdString();
    const std::string sharedName = temp.toStdString() + "/" + socketName;

    const struct {
        const char* what;
        std::optional<QByteArray> xdgRuntimeDir;
        Squat squat;
        std::string where;
    } cases[] = {
        {"a file where the user's folder would be", std::nullopt, Squat::File, ownTemp},
        {"their folder, with their socket, where the user's folder would be", std::nullopt, Squat::FolderWithSocket,
         ownTemp},
        {"a link to their folder, with their socket", std::nullopt, Squat::LinkToFolderWithSocket, ownTemp},
        {"the runtime folder set to the shared one, their socket in it", QFile::encodeName(temp),
         Squat::ListeningSocket, sharedName},
        {"their socket under the name in the shared folder", runtime.toUtf8(), Squat::ListeningSocket, sharedName},
        {"their folder under the name in the shared folder", runtime.toUtf8(), Squat::FolderWithSocket, sharedName},
        {"a file under the name in the shared folder", runtime.toUtf8(), Squat::File, sharedName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SocketSurroundings::Put("XDG_RUNTIME_DIR", c.xdgRuntimeDir);
        const Squatter squat(squatter, c.squat, c.where, socketName);
        ASSERT_TRUE(squat.Ready());
        int fronts = 0;
        auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
        ASSERT_NE(first.instance, nullptr);
        ProbeStart later(lock);
        EXPECT_EQ(later.NextLine(), "answered");
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; })) << "the running clock is raised";
        EXPECT_EQ(squat.Connections(), 0) << "their socket received nothing";
        first.instance.reset();
        QDir(QString::fromStdString(c.where + ".theirs")).removeRecursively();
        QFile::remove(QString::fromStdString(c.where));
        QDir(QString::fromStdString(c.where)).removeRecursively();
    }
}

}  // namespace
