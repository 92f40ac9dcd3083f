#pragma once
// The per-user registry of Windows itself, through the wide-character advapi32
// calls. Names and texts are UTF-8 in the program and UTF-16 in the registry,
// so texts in any script survive the round trip; a REG_SZ is stored with its
// terminator, as other programs reading the key expect. Built on Windows only.

#include <string>

#include "Registry.h"

namespace platform {

class WindowsRegistry : public RegistryBackend {
public:
    // Keys are opened below HKEY_CURRENT_USER\<base>; an empty base (the
    // program's) is HKEY_CURRENT_USER itself. Tests give a scratch key of
    // their own, so that they never touch the user's settings.
    explicit WindowsRegistry(std::string base = {});

    RegistryKey OpenKey(const std::string& path, bool create) override;
    void CloseKey(RegistryKey key) override;
    std::optional<RegistryValue> QueryValue(RegistryKey key, const std::string& name) override;
    bool SetValue(RegistryKey key, const std::string& name, const RegistryValue& value) override;

    // Each value is stored on its own by the registry, which keeps it safe
    // across a crash; there is nothing left to write out at Flush.
    std::optional<std::string> Flush(RegistryKey) override { return std::nullopt; }

private:
    std::string base_;
};

}  // namespace platform
