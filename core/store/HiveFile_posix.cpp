// POSIX: the hive's file calls, the store under $XDG_CONFIG_HOME, links
// followed to the file they lead to.

#include "HiveFile.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "RegistryHiveFormat.h"
#include "core/text/Translation.h"

namespace platform::hive {

std::string SystemReason() { return std::strerror(errno); }

FileBytes ReadStore(const std::string& path)
{
    FileBytes file;
    // Non-blocking, so that a named pipe in the file's place cannot hang the
    // clock; it is no file, and said so below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // No file there, or a file stands where a folder should: no store yet.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return file;
    if (fd < 0) {
        file.outcome = errno == EACCES || errno == EPERM ? ReadOutcome::Forbidden : ReadOutcome::Unreadable;
        file.reason = SystemReason();
        return file;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.outcome = ReadOutcome::NotAFile;
    } else if (std::size_t(info.st_size) > hive::kMaxFileSize) {
        file.outcome = ReadOutcome::TooLarge;
    } else {
        file.outcome = ReadOutcome::Read;
        file.bytes.reserve(std::size_t(info.st_size));
        char chunk[16384];
        // Never more than the limit, even from a file that grows while read.
        while (file.bytes.size() <= hive::kMaxFileSize) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                file.outcome = ReadOutcome::Unreadable;
                file.reason = SystemReason();
            }
            if (n <= 0) break;
            file.bytes.append(chunk, std::size_t(n));
        }
        if (file.bytes.size() > hive::kMaxFileSize) file.outcome = ReadOutcome::TooLarge;
    }
    ::close(fd);
    return file;
}

// The file a store's path stands for: the path itself or, where it is a
// symbolic link, the end of its chain of links, so that a save replaces the
// file the link points to and the link stays (a store kept among the user's
// dotfiles and linked into place). A relative link is taken from the folder
// of the link itself. A chain that does not end is given back as far as it
// was followed, a link still, which the save refuses.
std::string FinalTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {  // the system's own limit
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n <= 0 || std::size_t(n) == sizeof target) return current;
        std::string next(target, std::size_t(n));
        const std::size_t slash = current.rfind('/');
        if (next.front() != '/' && slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        current = std::move(next);
    }
    return current;
}

// Something other than a regular file stands there: a device (a link to
// /dev/null), a folder, a pipe, a socket, or a link that leads nowhere.
bool IsOtherThanAFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool CanOpenForWriting(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Made anew, as the save makes it: a file left there by a process that had
// this id goes first, and nothing put in its place (a link to another file)
// is ever opened, let alone emptied.
bool CanCreate(const std::string& path)
{
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

namespace {

bool WriteAll(int fd, std::string_view text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

// Writes `text` to `temporary`, flushes it to disk and renames it over `path`,
// then flushes the folder so that the rename itself reaches the disk. Nothing
// on success, else the reason.
//
// The save never widens who may change the store: a file that is replaced
// keeps its mode, and a new one gets the mode the umask gives, never with
// group or world write. Only a regular file is ever replaced: a device, a
// folder or anything else in its place (a store linked to /dev/null) is left
// as it is and the save refused, since replacing it would make a file of the
// device's mode (0666) or touch a folder that is not the user's.
std::optional<std::string> ReplaceStore(const std::string& path, const std::string& temporary, const std::string& text)
{
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return NotAFile(path);
    // A temporary file of a process that had this id before keeps its mode
    // when opened again: made anew instead, and only by this open, so that
    // nothing put in its place meanwhile (a link to another file) is written
    // into. Private until its mode is set.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, existed ? 0600 : 0644);
    if (fd < 0) return Format(Tr("RegistryHive", "'%1' を作成できません: %2"), temporary, SystemReason());
    std::optional<std::string> failure;
    if (!WriteAll(fd, text)) failure = Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), temporary, SystemReason());
    // A file system without modes (FAT) refuses: the file then stays private.
    if (!failure && existed) (void)::fchmod(fd, old.st_mode & 07777);
    if (!failure && ::fsync(fd) != 0) failure = Format(Tr("RegistryHive", "'%1' をディスクに書き出せません: %2"), temporary, SystemReason());
    if (::close(fd) != 0 && !failure) failure = Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), temporary, SystemReason());
    if (!failure && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = Format(Tr("RegistryHive", "'%1' を置き換えられません: %2"), path, SystemReason());
    if (failure) {
        ::unlink(temporary.c_str());
        return failure;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

namespace {

// Larger than any store by far; a file this large in the store's place is
// not copied, where copying it could fill the disk the save needs.
constexpr off_t kMaxCopy = off_t(64) << 20;

// Copies the file to `aside`, which must not exist yet, private to the user,
// and flushes the copy to disk. A copy that cannot be finished is removed.
bool CopyWhole(const std::string& path, const std::string& aside)
{
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (from < 0) return false;
    struct stat info {};
    if (::fstat(from, &info) != 0 || info.st_size > kMaxCopy) {
        ::close(from);
        errno = EFBIG;
        return false;
    }
    const int to = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        errno = error;
        return false;
    }
    bool copied = true;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        if (!WriteAll(to, std::string_view(chunk, std::size_t(n)))) {
            copied = false;
            break;
        }
    }
    if (copied && ::fsync(to) != 0) copied = false;
    if (::close(to) != 0) copied = false;
    const int error = errno;
    ::close(from);
    if (!copied) ::unlink(aside.c_str());
    errno = error;
    return copied;
}

}  // namespace

// Keeps the file also under the name `aside`, which must not exist yet: a
// second name, so that the file is never missing from its place, where the
// file system has links; a copy where it has none (FAT and exFAT refuse with
// EPERM, some network file systems with EOPNOTSUPP or ENOSYS) or where the
// file has all the links it may have.
bool KeepCopy(const std::string& path, const std::string& aside)
{
    if (::link(path.c_str(), aside.c_str()) == 0) return true;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK && errno != EXDEV)
        return false;
    return CopyWhole(path, aside);
}

long CurrentProcess() { return long(::getpid()); }

bool ProcessRuns(long id) { return ::kill(pid_t(id), 0) == 0 || errno == EPERM; }

std::string DefaultStorePath()
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? user->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/Ruvo/Tockabelle.reg";
}

}  // namespace platform::hive
