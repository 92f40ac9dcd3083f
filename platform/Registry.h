#pragma once
// The per-user registry, rooted at HKEY_CURRENT_USER: one key open at a time,
// typed values read and written by name. Callers see only Registry; where the
// values live is the backend's business (the Windows registry on Windows, the
// file hive of RegistryHive.h elsewhere).
//
// Every failure is a RegistryError whose message names the value (or, for a
// store that cannot be read at all, the file and line).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Value types, numbered as the Windows registry numbers them; other numbers
// are kept as they are.
enum class RegistryType : uint32_t {
    None = 0,
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    DWord = 4,         // REG_DWORD, little-endian
    MultiString = 7,   // REG_MULTI_SZ
    QWord = 11,        // REG_QWORD
};

struct RegistryValue {
    RegistryType type = RegistryType::None;
    // REG_SZ: the text in UTF-8, without a terminator. Every other type: the
    // bytes as stored.
    std::vector<uint8_t> data;
};

// Handle of an open key; 0 is no key.
using RegistryKey = std::uintptr_t;

// What a store must provide. Key paths are relative to HKEY_CURRENT_USER,
// components separated by '\', compared without regard to case, as are value
// names. A store that cannot be read (a damaged file) throws RegistryError.
class RegistryBackend {
public:
    virtual ~RegistryBackend() = default;

    // Opens the key for full access (reading and writing); with `create` the
    // key and its parents are created first when missing. Returns 0 when the
    // key is missing (and not to be created) or may not be written.
    virtual RegistryKey OpenKey(const std::string& path, bool create) = 0;
    virtual void CloseKey(RegistryKey key) = 0;

    // The value, or nothing when the key holds no value of that name.
    virtual std::optional<RegistryValue> QueryValue(RegistryKey key, const std::string& name) = 0;

    // Stores the value, replacing one of the same name; false when it could
    // not be stored. A value that fails leaves the ones before it stored.
    virtual bool SetValue(RegistryKey key, const std::string& name, const RegistryValue& value) = 0;
};

// The backend of this platform: the Windows registry on Windows
// (WindowsRegistry.h), elsewhere the file hive at RegistryHive::DefaultPath().
std::shared_ptr<RegistryBackend> DefaultRegistryBackend();

class Registry {
public:
    Registry();
    explicit Registry(std::shared_ptr<RegistryBackend> backend);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Closes the current key and opens `path` (below HKEY_CURRENT_USER) for
    // full access, creating it first when `canCreate`. False when it is
    // missing or may not be written; a damaged store throws RegistryError.
    bool OpenKey(const std::string& path, bool canCreate);
    void CloseKey();
    bool HasCurrentKey() const { return key_ != 0; }

    bool ValueExists(const std::string& name);

    // REG_DWORD of exactly 4 bytes, as a signed number.
    int32_t ReadInteger(const std::string& name);
    void WriteInteger(const std::string& name, int32_t value);

    // REG_SZ, UTF-8. A missing value is an error: ask ValueExists first.
    std::string ReadString(const std::string& name);
    // The text up to its first NUL, as the registry keeps it.
    void WriteString(const std::string& name, const std::string& value);

    // REG_BINARY of at most `size` bytes, copied to the start of `buffer`;
    // returns the number of bytes copied. A missing value copies nothing.
    std::size_t ReadBinaryData(const std::string& name, void* buffer, std::size_t size);
    void WriteBinaryData(const std::string& name, const void* buffer, std::size_t size);

    void Flush();  // placeholder: stores values as they are set; the atomic save replaces it

private:
    std::optional<RegistryValue> Query(const std::string& name);
    void Set(const std::string& name, RegistryValue value);

    std::shared_ptr<RegistryBackend> backend_;
    RegistryKey key_ = 0;
};

}  // namespace platform
