#pragma once
// The per-user registry, rooted at HKEY_CURRENT_USER: one key open at a time,
// typed values read and written by name. Callers see only Registry; where the
// values live is the backend's business (the Windows registry on Windows, the
// file hive of RegistryHive.h elsewhere).
//
// Values written to a key take effect together: a save writes them and then
// calls Flush, which stores them all at once or, when it cannot, none of them.
// Values not flushed when the key is closed are discarded.
//
// Every failure is a RegistryError whose message names the value (or, for a
// store that cannot be read at all, the file and line; for a save that fails
// as a whole, the file and the system's reason).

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
    // key is missing (and not to be created) or, with `create`, may not be
    // written. Without `create`, a backend may open a key that can be read
    // but not written (a store on a read-only medium); its Flush then says
    // why it cannot store.
    virtual RegistryKey OpenKey(const std::string& path, bool create) = 0;
    virtual void CloseKey(RegistryKey key) = 0;

    // The value, or nothing when the key holds no value of that name.
    virtual std::optional<RegistryValue> QueryValue(RegistryKey key, const std::string& name) = 0;

    // Sets the value, replacing one of the same name; false when the key
    // cannot hold it. A backend may keep it in memory until Flush.
    virtual bool SetValue(RegistryKey key, const std::string& name, const RegistryValue& value) = 0;

    // Stores every value set on the key since it was opened or last flushed,
    // all of them or none. Returns nothing on success, else the system's
    // reason in words (the failing call's error text, the file where it helps).
    // A backend should keep values until then, and drop them when the key
    // closes unflushed; one that stores each value when it is set (and so
    // cannot promise all or none) has nothing left to do here.
    virtual std::optional<std::string> Flush(RegistryKey key)
    {
        (void)key;
        return std::nullopt;
    }

    // Why the last OpenKey returned 0 for a key that exists or was to be
    // created (a file or folder that cannot be written, with the system's
    // reason), in words; empty when there is nothing more to say.
    virtual std::string OpenFailure() const { return {}; }

    // Parts of the store that the last OpenKey found unreadable and left out
    // (lines of a file, each costing the value it held), in words naming
    // where; empty when everything read. The next Flush keeps a copy of the
    // store as it was before it replaces them.
    virtual std::string UnreadLines() const { return {}; }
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
    // missing or, with `canCreate`, may not be written (without it, a key that
    // can only be read may open, and Flush then throws saying why); a damaged
    // store throws RegistryError.
    // A key created here may exist in memory only until the next Flush.
    bool OpenKey(const std::string& path, bool canCreate);
    // Values written since the last Flush are discarded.
    void CloseKey();
    // Why the last OpenKey failed, when the store can say (see RegistryBackend).
    std::string OpenFailure() const { return backend_->OpenFailure(); }
    // What the last OpenKey could not read and left out (see RegistryBackend).
    std::string UnreadLines() const { return backend_->UnreadLines(); }
    bool HasCurrentKey() const { return key_ != 0; }

    // Stores every value written since the key was opened or last flushed as
    // one replacement: afterwards the store holds all of them, or, when this
    // throws, none of them and all it held before. The RegistryError says why
    // in the system's words, naming the file; it names no value, since none
    // was stored.
    void Flush();

    bool ValueExists(const std::string& name);

    // Reads see the values written since the last Flush. Writes throw when the
    // key cannot hold the value at all; whether it is stored is Flush's answer.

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

private:
    std::optional<RegistryValue> Query(const std::string& name);
    void Set(const std::string& name, RegistryValue value);

    std::shared_ptr<RegistryBackend> backend_;
    RegistryKey key_ = 0;
};

}  // namespace platform
