// Windows: the hive's file calls through the wide-character API, the store
// in the roaming profile, no links followed.

#include "HiveFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

#include "RegistryHiveFormat.h"
#include "core/text/TextEncoding.h"
#include "core/text/Translation.h"

namespace platform::hive {

namespace {

}  // namespace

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
    return text.empty() ? "error " + std::to_string(code) : WideToUtf8(text);
}

FileBytes ReadStore(const std::string& path)
{
    FileBytes file;
    const HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return file;
        file.reason = SystemReason();
        // A folder does not open as a file at all; it is no file, as elsewhere.
        const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(path).c_str());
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
    const HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

// Made anew, as the save makes it: nothing put in its place is opened.
bool CanCreate(const std::string& path)
{
    ::DeleteFileW(Utf8ToWide(path).c_str());
    const HANDLE handle = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

// Writes `text` to `temporary`, flushes it to disk and moves it over `path`
// in one step that also reaches the disk. Nothing on success, else the reason.
std::optional<std::string> ReplaceStore(const std::string& path, const std::string& temporary, const std::string& text)
{
    const std::wstring wideTemporary = Utf8ToWide(temporary);
    // Made anew, and only by this call: nothing put in its place meanwhile is
    // written into.
    ::DeleteFileW(wideTemporary.c_str());
    const HANDLE handle =
        ::CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (!failure && !::MoveFileExW(wideTemporary.c_str(), Utf8ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = Format(Tr("RegistryHive", "'%1' を置き換えられません: %2"), path, SystemReason());
    if (failure) ::DeleteFileW(wideTemporary.c_str());
    return failure;
}

// Keeps the file also under the name `aside`, which must not exist yet: a
// second name, as elsewhere, so that a damaged file of any size is kept at
// once; a copy only where the file system has no links (FAT).
bool KeepCopy(const std::string& path, const std::string& aside)
{
    const std::wstring from = Utf8ToWide(path), to = Utf8ToWide(aside);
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

std::string DefaultStorePath()
{
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    std::string base;
    if (appData && *appData) {
        base = WideToUtf8(appData);
    } else {
        const wchar_t* profile = ::_wgetenv(L"USERPROFILE");
        base = (profile && *profile ? WideToUtf8(profile) : std::string(".")) + "\\AppData\\Roaming";
    }
    while (base.size() > 3 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    return base + "\\Ruvo\\Tockabelle.reg";
}

}  // namespace platform::hive
