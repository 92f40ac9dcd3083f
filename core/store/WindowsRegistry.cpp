/*
 * Reads and writes registry values below HKEY_CURRENT_USER, with UTF-8 on the program's side and
 * UTF-16 on the system's. OpenKey turns a path into a handle that the other methods take and
 * CloseKey gives back. A failed open yields 0, which they accept: closing it does nothing, a query
 * finds no value and a write returns false.
 */
#include "WindowsRegistry.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "core/system/Errors.h"
#include "core/text/TextEncoding.h"
#include "core/text/Translation.h"

namespace platform {

namespace {

HKEY Handle(RegistryKey key) { return reinterpret_cast<HKEY>(key); }

// A REG_SZ as the program keeps it: UTF-8 up to the first NUL. A text stored
// without its terminator, or with an odd byte count, is taken as far as it goes.
std::vector<uint8_t> TextFromRegistry(const std::vector<uint8_t>& bytes)
{
    const std::string text = Utf16LeToUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, true);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The terminator is part of the value.
std::vector<uint8_t> TextToRegistry(const std::vector<uint8_t>& utf8)
{
    return Utf8ToUtf16Le({reinterpret_cast<const char*>(utf8.data()), utf8.size()});
}

}  // namespace

WindowsRegistry::WindowsRegistry(std::string base) : base_(std::move(base)) {}

RegistryKey WindowsRegistry::OpenKey(const std::string& path, bool create)
{
    // A separator goes in only between two non-empty parts: base "A" with path "B" gives "A\B",
    // while an empty path opens the base itself.
    std::string full = base_;
    if (!full.empty() && !path.empty()) full += '\\';
    full += path;
    const std::wstring name = Utf8ToWide(full);
    HKEY key = nullptr;
    // With create an existing key is opened and a missing one made; without it a missing key
    // fails. Both ask for full access, so a key the user may only read fails too.
    const LSTATUS status =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS) return 0;
    return reinterpret_cast<RegistryKey>(key);
}

void WindowsRegistry::CloseKey(RegistryKey key)
{
    if (key != 0) RegCloseKey(Handle(key));
}

std::optional<RegistryValue> WindowsRegistry::QueryValue(RegistryKey key, const std::string& name)
{
    if (key == 0) return std::nullopt;
    const std::wstring valueName = Utf8ToWide(name);
    // The size first, then the bytes; a value that grows in between is asked again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(Handle(key), valueName.c_str(), nullptr, &type, nullptr, &size);
        // A missing value is an ordinary answer, not an error; other failures leave the loop and
        // end in the throw below.
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) break;
        std::vector<uint8_t> data(size);
        status = RegQueryValueExW(Handle(key), valueName.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                                  &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
        if (status != ERROR_SUCCESS) break;
        // The value may have shrunk since its size was asked, so the buffer is cut to the bytes
        // really delivered.
        data.resize(size);
        RegistryValue value{static_cast<RegistryType>(type), std::move(data)};
        if (value.type == RegistryType::String) value.data = TextFromRegistry(value.data);
        return value;
    }
    // Reached after a failed query, or when the value outgrew its buffer on all four attempts.
    throw RegistryError(Format(Tr("Registry", "%1 のデータを取得できません"), "'" + name + "'"));
}

bool WindowsRegistry::SetValue(RegistryKey key, const std::string& name, const RegistryValue& value)
{
    if (key == 0) return false;
    // Only String data is converted; other types are written byte for byte.
    const std::vector<uint8_t> data =
        value.type == RegistryType::String ? TextToRegistry(value.data) : value.data;
    const LSTATUS status = RegSetValueExW(Handle(key), Utf8ToWide(name).c_str(), 0, static_cast<DWORD>(value.type),
                                          data.empty() ? nullptr : data.data(), static_cast<DWORD>(data.size()));
    return status == ERROR_SUCCESS;
}

}  // namespace platform
