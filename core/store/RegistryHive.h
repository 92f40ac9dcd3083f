#pragma once
// The per-user registry kept in one text file, in the registry-export syntax
// that users know from the Windows registry editor:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Ruvo\Tockabelle]
//   "PosX"=dword:00000064
//   "Version"="1042"
//   "Config"=hex:01,00,00,00,...
//
// Values keep their types, so every typed failure of a reader can be made by
// editing the file: dword: (exactly 8 hex digits), "text" (escapes \\ and \"),
// hex: (binary) and hex(N): for any other type number, which is kept as it
// is. hex(1): is a text in UTF-16LE, as the editor writes texts that do not fit
// between quotes (this hive does so for texts with control characters such as
// line breaks, tabs or DEL, and for the byte-order mark, so that every text
// the user can type comes back as it was). Lines ending in '\' continue a hex
// list; ';' starts a comment line, which is not kept. The hive writes UTF-8;
// it reads UTF-8 and the editor's own exports, UTF-16LE with a byte-order mark
// and CRLF line ends, as they are, and what editors and copy commands leave in
// them: CR line ends, a byte-order mark at the start of a line, the header of
// a second export joined to the first, a Ctrl+Z at the end.
//
// Opening a key reads and parses the file once; reads are answered from that
// copy until the key is closed. Values set on the key stay in memory until
// Flush, which writes the whole file anew into a temporary file beside it
// ("<file>.tmp.<process id>"), flushes it to disk and renames it over the
// file: a save lands whole or not at all, and a process killed at any moment
// leaves either the old file or the new one. Temporary files of processes that
// are no longer running are removed by the next save. Values not flushed when
// the key is closed are discarded.
//
// The file is the user's: a store that is a symbolic link (to a file among the
// user's dotfiles) stays a link, and the file at the end of its chain of links
// is the one replaced, through a temporary file in that file's own folder. A
// replaced file keeps its mode; a new one gets the umask's mode without group
// or world write. Something other than a regular file in the store's place (a
// link to /dev/null, a folder, a pipe) is never replaced: no key opens for
// full access on it, and OpenFailure says why.
//
// Creating a key writes nothing by itself: the key reaches the file with the
// first Flush, together with its values. A first run killed before that leaves
// no key, and the next start is a first run again.
//
// A key is opened for full access only when the file can be written: the file
// itself (when it exists) must open for writing and the temporary file must be
// creatable. A key that exists in a file that can be read but not written (a
// read-only medium, a locked-down home) opens all the same without `create`:
// reads are answered, and a Flush with something to store says why it cannot
// (OpenKey with `create` fails there, with OpenFailure saying why).
//
// A line that cannot be read (a dword of nine digits, a NUL, a hex list cut
// off) costs the one value it held: the others are read, and UnreadLines
// names the file and the skipped lines. A file that cannot be read at all (no
// header, not text, not a regular file, larger than any store the clock
// writes) is a RegistryError naming the file and the line. Reading never
// changes the file. Opening a key without creating it throws rather than
// answering "missing" when the file cannot be read at all, or when the key is
// missing from a file with skipped lines, so that a damaged store is never
// mistaken for a first run and overwritten. The Flush of a key opened on a
// damaged file keeps the file as it was under "<file>.damaged" (or
// "<file>.damaged.N", one past the newest copy kept, of which only the newest
// few stay), so nothing that was in it is lost, and writes what could be read
// with the new values (a file that could not be read at all starts anew). The
// copy is a second name for the file, or a copy where the file system has no
// links; where neither can be made (a full disk) the save goes on without it,
// since the damage was reported when the file was read, and the values the
// clock holds matter more.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Registry.h"
#include "RegistryHiveFormat.h"

namespace platform {

class RegistryHive : public RegistryBackend {
public:
    explicit RegistryHive(std::string filePath);

    // Elsewhere than on Windows: $XDG_CONFIG_HOME/Ruvo/Tockabelle.reg, with
    // ~/.config when XDG_CONFIG_HOME is unset or not an absolute path. On
    // Windows: %APPDATA%\Ruvo\Tockabelle.reg, the roaming profile's folder for
    // a program's settings, which travels with the user as HKEY_CURRENT_USER
    // does.
    static std::string DefaultPath();

    const std::string& FilePath() const { return path_; }
    // Where this process writes the next version of the file before it
    // replaces the file: beside the file at the end of the store's links.
    std::string TemporaryPath() const;

    RegistryKey OpenKey(const std::string& path, bool create) override;
    void CloseKey(RegistryKey key) override;
    std::optional<RegistryValue> QueryValue(RegistryKey key, const std::string& name) override;
    bool SetValue(RegistryKey key, const std::string& name, const RegistryValue& value) override;
    std::optional<std::string> Flush(RegistryKey key) override;
    std::string OpenFailure() const override { return openFailure_; }
    std::string UnreadLines() const override { return unreadLines_; }

private:
    struct OpenedKey {
        std::vector<std::string> path;  // full path, root key first
        hive::Hive file;                // the file as read when the key opened (or last flushed)
        hive::Key pending;              // values set since then
        std::optional<hive::Damage> damaged;  // the file cannot be read at all and will be kept aside
        bool skipped = false;                 // lines could not be read; the file will be kept aside
        std::optional<std::string> readOnly;  // why the file cannot be written: the key is read only
    };

    std::string path_;
    std::map<RegistryKey, OpenedKey> open_;
    RegistryKey next_ = 1;
    std::string openFailure_;  // why the last OpenKey returned 0, when it can say
    std::string unreadLines_;  // the lines the last OpenKey skipped, in words
};

}  // namespace platform
