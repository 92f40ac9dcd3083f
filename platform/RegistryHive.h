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
// line breaks or tabs). Lines ending in '\' continue a hex list; ';' starts a
// comment line. The file is UTF-8.
//
// The file is read afresh by every operation and every change replaces it as a
// whole: a temporary file beside it is written, flushed to disk and renamed over
// it, so the file is never torn and a value that fails to be stored leaves the
// ones stored before it in place.
//
// A key may be opened only when the file can be written: the file itself (when
// it exists) must open for writing and the temporary file must be creatable.
//
// A damaged file (no header, bad syntax, truncated, not UTF-8 text) is a
// RegistryError naming the file and the line; reading never changes it, and
// opening a key without creating it throws rather than answering "missing", so
// that a damaged store is never mistaken for a first run and overwritten.
// Opening a key with `create` (the clock's save) moves the damaged file aside
// to "<file>.damaged" (or "<file>.damaged.2", ... when that exists already) and
// starts a new file, so nothing that was in it is lost.

#include <map>
#include <string>

#include "Registry.h"

namespace platform {

class RegistryHive : public RegistryBackend {
public:
    explicit RegistryHive(std::string filePath);

    // $XDG_CONFIG_HOME/Ruvo/Tockabelle.reg; ~/.config when XDG_CONFIG_HOME is
    // unset or not an absolute path.
    static std::string DefaultPath();

    const std::string& FilePath() const { return path_; }
    // Where the next version of the file is written before it replaces the file.
    std::string TemporaryPath() const;

    RegistryKey OpenKey(const std::string& path, bool create) override;
    void CloseKey(RegistryKey key) override;
    std::optional<RegistryValue> QueryValue(RegistryKey key, const std::string& name) override;
    bool SetValue(RegistryKey key, const std::string& name, const RegistryValue& value) override;

private:
    std::string path_;
    std::map<RegistryKey, std::string> open_;  // handle -> full key path
    RegistryKey next_ = 1;
};

}  // namespace platform
