#pragma once
// The registry hive's file on disk: everything the hive asks of the operating
// system, and the few steps of a save built on it. The key logic
// (RegistryHive.cpp) reads and replaces the store only through these calls.
//
// HiveFile.cpp holds what is the same on every system (the folder, the write
// check, the stale temporary files, the damaged file kept aside); the
// system's own calls have one version for POSIX (HiveFile_posix.cpp) and one
// for Windows (HiveFile_win.cpp), of which the build takes one.

#include <cstddef>
#include <optional>
#include <string>

namespace platform::hive {

// ---------------------------------------------------------------- reading

enum class ReadOutcome {
    Read,
    Missing,
    Forbidden,   // the user may not read it
    Unreadable,  // any other failure, with its reason
    TooLarge,    // larger than any store the clock writes (kMaxFileSize)
    NotAFile,
};

struct FileBytes {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes;
    std::string reason;  // why a file that is there could not be read
};

// Reads the whole store, never more than kMaxFileSize, never hanging on a
// pipe in its place; reading never changes the file.
FileBytes ReadStore(const std::string& path);

// ---------------------------------------------------------------- where the file is

// The per-user store's place (RegistryHive::DefaultPath tells where).
std::string DefaultStorePath();

// The file a store's path stands for: the path itself or, where it is a
// symbolic link, the end of its chain of links (on Windows the path itself).
std::string FinalTarget(const std::string& path);

// Something other than a regular file stands there (a device, a folder, a
// pipe, a link that leads nowhere), which a save never replaces.
bool IsOtherThanAFile(const std::string& path);

// "<file>.tmp.<process id>": where this process writes the next version of
// `target` before it replaces it.
std::string TemporaryPath(const std::string& target);

// ---------------------------------------------------------------- saving

// Makes the folder the file goes in. Nothing on success, else the reason.
std::optional<std::string> MakeFolder(const std::string& path);

// The file (when it exists) and the temporary file beside it can both be
// written. On failure SystemReason() tells why.
bool CanWrite(const std::string& path, const std::string& temporary);

// Removes the temporary files beside `path` of processes that no longer run:
// they were killed while saving.
void RemoveStaleTemporaries(const std::string& path);

// How many damaged copies of a store are kept, the newest.
inline constexpr std::size_t kKeptDamagedCopies = 5;

// Keeps a damaged file as "<file>.damaged" or, where copies are kept already,
// as "<file>.damaged.N", N one more than the newest's number; then removes all
// but the newest kKeptDamagedCopies. Nothing on success, else the reason.
std::optional<std::string> KeepDamaged(const std::string& path);

// Writes `text` to `temporary`, flushes it to disk and moves it over `path`
// in one step that also reaches the disk: a save lands whole or not at all.
// A replaced file keeps its mode; a new one gets the umask's mode without
// group or world write. Nothing on success, else the reason. (Not named
// ReplaceFile: windows.h makes that name a macro.)
std::optional<std::string> ReplaceStore(const std::string& path, const std::string& temporary, const std::string& text);

// ---------------------------------------------------------------- messages

// The system's text for the last failed call.
std::string SystemReason();

// What the store cannot be saved into: a device, a folder, a pipe.
std::string NotAFile(const std::string& named);

// ---------------------------------------------------------------- the system's own calls
//
// What the steps above are built on, one version per system.

bool CanOpenForWriting(const std::string& path);
// Creates the file and removes it again.
bool CanCreate(const std::string& path);
// Keeps the file also under the name `aside`, which must not exist yet: a
// second name where the file system has links, else a copy (FAT, exFAT, some
// network file systems). On failure SystemReason() tells why.
bool KeepCopy(const std::string& path, const std::string& aside);
long CurrentProcess();
bool ProcessRuns(long id);

}  // namespace platform::hive
