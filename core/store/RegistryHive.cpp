#include "RegistryHive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/system/Errors.h"
#include "core/text/TextEncoding.h"
#include "core/text/Translation.h"

namespace platform {

namespace {

constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kTemporaryInfix = ".tmp.";
// What the store cannot be saved into: a device, a folder, a pipe.
std::string NotAFile(const std::string& named)
{
    return Format(Tr("RegistryHive", "'%1' は通常のファイルではありません"), named);
}

// ---------------------------------------------------------------- the system's file calls
//
// Everything the hive asks of the operating system, in a few small functions
// with one version for POSIX and one for Windows.

enum class ReadOutcome {
    Read,
    Missing,
    Forbidden,   // the user may not read it
    Unreadable,  // any other failure, with its reason
    TooLarge,
    NotAFile,
};

struct FileBytes {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::string reason;  // why a file that is there could not be read
};

#ifdef _WIN32

// The wide-character calls take UTF-16, as the registry's do.
std::wstring Wide(const std::string& text)
{
    const std::u16string units = Utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string Narrow(const std::wstring& wide) { return Utf16ToUtf8(std::u16string(wide.begin(), wide.end())); }

// The system's text for the last failed call.
std::string SystemReason()
{
    const DWORD code = ::GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : Narrow(text);
}

FileBytes ReadStore(const std::string& path)
{
    FileBytes file;
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return file;
        file.reason = SystemReason();
        // A folder does not open as a file at all; it is no file, as elsewhere.
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            file.outcome = ReadOutcome::NotAFile;
            return file;
        }
        file.outcome = error == ERROR_ACCESS_DENIED ? ReadOutcome::Forbidden : ReadOutcome::Unreadable;
        return file;
    }
    LARGE_INTEGER size{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) {
        file.outcome = ReadOutcome::NotAFile;
    } else if (std::size_t(size.QuadPart) > hive::kMaxFileSize) {
        file.outcome = ReadOutcome::TooLarge;
    } else {
        file.outcome = ReadOutcome::Read;
        char chunk[16384];
        DWORD n = 0;
        while (file.bytes.size() <= hive::kMaxFileSize && ::ReadFile(handle, chunk, sizeof chunk, &n, nullptr) && n > 0)
            file.bytes.append(chunk, n);
        if (file.bytes.size() > hive::kMaxFileSize) file.outcome = ReadOutcome::TooLarge;
    }
    ::CloseHandle(handle);
    return file;
}

// Links on Windows need rights few users hold: the store is replaced where it is.
std::string FinalTarget(const std::string& path) { return path; }

bool IsOtherThanAFile(const std::string&) { return false; }

bool CanOpenForWriting(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool CanCreate(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

// Writes `text` to `temporary`, flushes it to disk and moves it over `path`
// in one step that also reaches the disk. Nothing on success, else the reason.
std::optional<std::string> ReplaceFile(const std::string& path, const std::string& temporary, const std::string& text)
{
    const std::wstring wideTemporary = Wide(temporary);
    const HANDLE handle =
        ::CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Format(Tr("RegistryHive", "'%1' を作成できません: %2"), temporary, SystemReason());
    std::optional<std::string> failure;
    std::size_t done = 0;
    while (!failure && done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(text.size() - done, 1u << 20));
        if (!::WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0)
            failure = Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), temporary, SystemReason());
        done += written;
    }
    if (!failure && !::FlushFileBuffers(handle)) failure = Format(Tr("RegistryHive", "'%1' をディスクに書き出せません: %2"), temporary, SystemReason());
    ::CloseHandle(handle);
    if (!failure && !::MoveFileExW(wideTemporary.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = Format(Tr("RegistryHive", "'%1' を置き換えられません: %2"), path, SystemReason());
    if (failure) ::DeleteFileW(wideTemporary.c_str());
    return failure;
}

// Keeps the file also under the name `aside`, which must not exist yet: a
// second name, as elsewhere, so that a damaged file of any size is kept at
// once; a copy only where the file system has no links (FAT).
bool KeepCopy(const std::string& path, const std::string& aside)
{
    const std::wstring from = Wide(path), to = Wide(aside);
    if (::CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED) return false;
    return ::CopyFileW(from.c_str(), to.c_str(), TRUE) != 0;
}

long CurrentProcess() { return long(::GetCurrentProcessId()); }

bool ProcessRuns(long id)
{
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

#else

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

bool CanCreate(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

bool WriteAll(int fd, const std::string& text)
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
std::optional<std::string> ReplaceFile(const std::string& path, const std::string& temporary, const std::string& text)
{
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return NotAFile(path);
    // A temporary file of a process that had this id before keeps its mode
    // when opened again: made anew instead. Private until its mode is set.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, existed ? 0600 : 0644);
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

// Keeps the file also under the name `aside`, which must not exist yet: a
// second name, so that the file is never missing from its place.
bool KeepCopy(const std::string& path, const std::string& aside) { return ::link(path.c_str(), aside.c_str()) == 0; }

long CurrentProcess() { return long(::getpid()); }

bool ProcessRuns(long id) { return ::kill(pid_t(id), 0) == 0 || errno == EPERM; }

#endif

// ---------------------------------------------------------------- paths and messages

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

// The components of a key path below HKEY_CURRENT_USER; nothing when the path
// names no key that the file could hold.
std::optional<std::vector<std::string>> RelativePath(std::string path)
{
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty()) return std::nullopt;
    std::vector<std::string> parts = hive::SplitPath(ValidUtf8(path));
    for (const std::string& part : parts)
        if (part.empty() || HasControlCharacter(part) || part.find(']') != std::string::npos) return std::nullopt;
    return parts;
}

std::vector<std::string> FullPath(const std::vector<std::string>& relative)
{
    std::vector<std::string> full{std::string(kCurrentUser)};
    full.insert(full.end(), relative.begin(), relative.end());
    return full;
}

std::string DamageMessage(const std::string& path, const hive::Damage& damage)
{
    return Format(Tr("RegistryHive", "レジストリファイル '%1' の %2 行目が壊れています（%3）"), path, std::to_string(damage.line),
                  damage.reason);
}

// The lines a reading skipped, the first few of them by number and why.
std::string SkippedLinesMessage(const std::string& path, const hive::ParsedText& parsed)
{
    constexpr std::size_t kNamed = 10;
    std::string message;
    for (std::size_t i = 0; i < parsed.skipped.size() && i < kNamed; ++i) {
        const hive::Damage& damage = parsed.skipped[i];
        if (i == 0) message = DamageMessage(path, damage);
        else message += "\n" + Format(Tr("RegistryHive", "%1 行目が壊れています（%2）"), std::to_string(damage.line), damage.reason);
    }
    if (parsed.skippedCount > kNamed)
        message += "\n" + Format(Tr("RegistryHive", "ほかに壊れている行: %1"), std::to_string(parsed.skippedCount - kNamed));
    return message;
}

std::string CannotReadMessage(const std::string& path, const std::string& reason)
{
    return Format(Tr("RegistryHive", "レジストリファイル '%1' を読み取れません（%2）"), path, reason);
}

// Makes the folder the file goes in. Nothing on success, else the reason.
std::optional<std::string> MakeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!error) return std::nullopt;
    return Format(Tr("RegistryHive", "'%1' のフォルダを作成できません: %2"), path, error.message());
}

// The file and the temporary file beside it can both be written.
bool CanWrite(const std::string& path, const std::string& temporary)
{
    std::error_code error;
    if (std::filesystem::exists(path, error) && !CanOpenForWriting(path)) return false;
    return CanCreate(temporary);
}

// Removes "<file>.tmp.<id>" files whose process no longer runs: it was killed
// while saving. A live process's file is its save in progress.
void RemoveStaleTemporaries(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + std::string(kTemporaryInfix);
    std::error_code error;
    std::filesystem::directory_iterator entries(file.parent_path().empty() ? "." : file.parent_path(), error);
    if (error) return;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long id = std::stol(digits);
        if (id != CurrentProcess() && !ProcessRuns(id)) std::filesystem::remove(entry.path(), error);
    }
}

// Keeps a damaged file under the first free name of "<file>.damaged",
// "<file>.damaged.2", ... Nothing on success, else the reason.
std::optional<std::string> KeepDamaged(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;  // gone meanwhile: nothing to keep
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (std::filesystem::exists(aside, error)) continue;
        if (KeepCopy(path, aside)) {
            std::fprintf(stderr, "Tockabelle: the damaged registry file was kept as %s\n", aside.c_str());
            return std::nullopt;
        }
        return Format(Tr("RegistryHive", "'%1' に残せません: %2"), aside, SystemReason());
    }
    return Format(Tr("RegistryHive", "'%1.damaged' に残せません"), path);
}

}  // namespace

RegistryHive::RegistryHive(std::string filePath) : path_(std::move(filePath)) {}

std::string RegistryHive::DefaultPath()
{
#ifdef _WIN32
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    std::string base;
    if (appData && *appData) {
        base = Narrow(appData);
    } else {
        const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
        base = (profile && *profile ? Narrow(profile) : std::string(".")) + "\\AppData\\Roaming";
    }
    while (base.size() > 3 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    return base + "\\Ruvo\\Tockabelle.reg";
#else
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
#endif
}

std::string RegistryHive::TemporaryPath() const
{
    return FinalTarget(path_) + std::string(kTemporaryInfix) + std::to_string(CurrentProcess());
}

RegistryKey RegistryHive::OpenKey(const std::string& path, bool create)
{
    openFailure_.clear();
    unreadLines_.clear();
    const std::optional<std::vector<std::string>> relative = RelativePath(path);
    if (!relative) return 0;
    OpenedKey opened{FullPath(*relative), {}, hive::Key(""), std::nullopt, false};

    const FileBytes file = ReadStore(path_);
    switch (file.outcome) {
    case ReadOutcome::Missing:
        break;
    case ReadOutcome::Forbidden:
        // The user may not read it: no key opens for full access.
        openFailure_ = Format(Tr("RegistryHive", "'%1' を読み取れません: %2"), path_, file.reason);
        return 0;
    case ReadOutcome::Unreadable:
        // Never taken for a missing key, which would start a first run over it.
        throw RegistryError(CannotReadMessage(path_, file.reason));
    case ReadOutcome::TooLarge:
        opened.damaged = hive::Damage{1, Tr("RegistryHive", "1 MiB を超えるファイルはこのレジストリではありません")};
        break;
    case ReadOutcome::NotAFile:
        opened.damaged = hive::Damage{1, Tr("RegistryHive", "通常のファイルではありません")};
        break;
    case ReadOutcome::Read:
        try {
            hive::ParsedText parsed = hive::Parse(file.bytes);
            if (parsed.skippedCount > 0) unreadLines_ = SkippedLinesMessage(path_, parsed);
            opened.file = std::move(parsed.hive);
            opened.skipped = parsed.skippedCount > 0;
        } catch (const hive::Damage& damage) {
            opened.damaged = damage;
        }
        break;
    }
    if (opened.damaged && !create) throw RegistryError(DamageMessage(path_, *opened.damaged));

    if (!opened.file.KeyExists(opened.path) && !create) {
        // The key's own line may be among those skipped: a first run must
        // not start over a store that holds it.
        if (opened.skipped) throw RegistryError(unreadLines_);
        return 0;
    }
    const std::string target = FinalTarget(path_);
    if (IsOtherThanAFile(target)) {
        openFailure_ = target == path_ ? NotAFile(path_)
                                       : Format(Tr("RegistryHive", "'%1' → '%2' は通常のファイルではありません"), path_, target);
        return 0;
    }
    if (create)
        if (std::optional<std::string> failure = MakeFolder(target)) {
            openFailure_ = *failure;
            return 0;
        }
    if (!CanWrite(target, TemporaryPath())) {
        openFailure_ = Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), target, SystemReason());
        return 0;
    }
    const RegistryKey handle = next_++;
    open_.emplace(handle, std::move(opened));
    return handle;
}

void RegistryHive::CloseKey(RegistryKey key) { open_.erase(key); }

std::optional<RegistryValue> RegistryHive::QueryValue(RegistryKey key, const std::string& name)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return std::nullopt;
    const OpenedKey& opened = open->second;
    if (const hive::Value* value = opened.pending.Find(name)) return value->value;
    if (const hive::Key* stored = opened.file.FindKey(opened.path))
        if (const hive::Value* value = stored->Find(name)) return value->value;
    return std::nullopt;
}

bool RegistryHive::SetValue(RegistryKey key, const std::string& name, const RegistryValue& value)
{
    const auto open = open_.find(key);
    if (open == open_.end() || HasControlCharacter(name)) return false;
    hive::Value stored{ValidUtf8(name), value};
    if (value.type == RegistryType::String) {
        // Only well-formed UTF-8 goes into the file, so that it stays readable.
        const std::string text =
            ValidUtf8({reinterpret_cast<const char*>(value.data.data()), value.data.size()});
        stored.value.data.assign(text.begin(), text.end());
    }
    open->second.pending.Put(std::move(stored));
    return true;
}

std::optional<std::string> RegistryHive::Flush(RegistryKey key)
{
    const auto open = open_.find(key);
    if (open == open_.end()) return std::nullopt;
    OpenedKey& opened = open->second;
    const bool keyIsNew = !opened.file.FindKey(opened.path);
    const bool keepCopy = opened.damaged || opened.skipped;
    if (opened.pending.Values().empty() && !keyIsNew && !keepCopy) return std::nullopt;

    // What could be read goes on; a file that could not be read at all starts anew.
    hive::Hive next = opened.damaged ? hive::Hive() : opened.file;
    hive::Key& stored = next.KeyFor(opened.path);
    for (const hive::Value& value : opened.pending.Values()) stored.Put(value);

    // A link stays: the file at the end of its chain is replaced, in its own folder.
    const std::string target = FinalTarget(path_);
    if (IsOtherThanAFile(target)) return NotAFile(target);
    if (std::optional<std::string> failure = MakeFolder(target)) return failure;
    RemoveStaleTemporaries(target);
    if (keepCopy)
        if (std::optional<std::string> failure = KeepDamaged(target)) return failure;
    if (std::optional<std::string> failure = ReplaceFile(target, TemporaryPath(), hive::Serialize(next))) return failure;

    opened.file = std::move(next);
    opened.pending = hive::Key("");
    opened.damaged.reset();
    opened.skipped = false;
    return std::nullopt;
}

}  // namespace platform
