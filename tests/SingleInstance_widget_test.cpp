// One clock per store: the lock beside the store, the request to come to the
// front through the local socket, a lock that cannot be trusted (only a clock
// that answers stops a start), and the socket's folder, which another local
// user cannot squat.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/SingleInstance.h"
#include "support/TestFiles.h"

namespace {

using platform::SingleInstance;

void NeverAsked() { ADD_FAILURE() << "the second start is never asked"; }

TEST(SingleInstance, ASecondClaimFailsAndBringsTheFirstToTheFront)
{
    QTemporaryDir home;
    const std::string lock = home.path().toStdString() + "/Ruvo/Tockabelle.lock";
    int fronts = 0;
    auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(lock))) << "the folder is created for the lock";

    EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked), nullptr);
    EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));

    // Another store is another clock.
    QTemporaryDir otherHome;
    auto other = SingleInstance::Claim(otherHome.path().toStdString() + "/Ruvo/Tockabelle.lock", [] {});
    EXPECT_NE(other, nullptr);

    // Released at the end of the run: the next start claims it.
    first.reset();
    EXPECT_NE(SingleInstance::Claim(lock, [] {}), nullptr);
    EXPECT_EQ(fronts, 1);
}

// What a lock file may hold when no clock wrote it as it is now. QLockFile
// writes the process id, the program's name and the host name, a line each.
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
    {"a lock from another host (a renamed machine, a shared home)",
     [](const std::string& lock) { LeaveText(lock, "4242\ntockabelle\nanother-host-" + ThisHost() + "\n"); }},
    {"a lock whose process is another live program of the same name",
     [](const std::string& lock) {
         const std::string name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
         LeaveText(lock, std::to_string(::getpid()) + "\n" + name + "\n" + ThisHost() + "\n");
     }},
    // No process has pid 2^22 + 1.
    {"a lock of a clock that was killed",
     [](const std::string& lock) { LeaveText(lock, "4194305\ntockabelle\n" + ThisHost() + "\n"); }},
};

void RemoveLock(const std::string& lock)
{
    QFile::remove(QString::fromStdString(lock));
    QDir().rmdir(QString::fromStdString(lock));
}

TEST(SingleInstance, ALockStopsAStartOnlyWhenAClockAnswers)
{
    for (const LockCase& c : UntrustworthyLocks) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const std::string lock = home.path().toStdString() + "/Ruvo/Tockabelle.lock";

        // A running clock answers whatever the lock holds.
        int fronts = 0;
        auto running = SingleInstance::Claim(lock, [&] { ++fronts; });
        ASSERT_NE(running, nullptr);
        c.leave(lock);
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked), nullptr);
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));
        running.reset();
        RemoveLock(lock);

        // No clock answers: the start takes over, and is then the clock that answers.
        c.leave(lock);
        int laterFronts = 0;
        auto started = SingleInstance::Claim(lock, [&] { ++laterFronts; });
        ASSERT_NE(started, nullptr) << "the clock starts";
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked), nullptr);
        EXPECT_TRUE(RunUntil([&] { return laterFronts == 1; }));
        started.reset();
        RemoveLock(lock);
    }
}

TEST(SingleInstance, APlaceWhereNoLockCanBeWrittenDoesNotStopTheClock)
{
    QTemporaryDir home;
    WriteFile(home.path().toStdString() + "/Ruvo", "not a folder");
    const std::string lock = home.path().toStdString() + "/Ruvo/Tockabelle.lock";
    int fronts = 0;
    auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
    EXPECT_NE(first, nullptr);
}

TEST(SingleInstance, TheLockLivesBesideTheStore)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/someone/.conf");
    EXPECT_EQ(SingleInstance::DefaultLockPath(), "/home/someone/.conf/Ruvo/Tockabelle.lock");
    qputenv("XDG_CONFIG_HOME", previous);
}

// --- The socket's folder ------------------------------------------------------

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
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(IsSocket(name)) << name;
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked), nullptr);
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
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(SingleInstance::Claim(lock, NeverAsked), nullptr);
        EXPECT_TRUE(RunUntil([&] { return fronts == 1; })) << "the running clock is raised";
        EXPECT_EQ(squat.Connections(), 0) << "their socket received nothing";
        first.reset();
        QDir(QString::fromStdString(c.where + ".theirs")).removeRecursively();
        QFile::remove(QString::fromStdString(c.where));
        QDir(QString::fromStdString(c.where)).removeRecursively();
    }
}

}  // namespace
