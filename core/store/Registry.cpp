/*
 * Gives typed access to the values of one open key at a time, on top of a backend that does the
 * storing. Reads go through Query and writes through Set, so a closed key is dealt with there: a
 * query finds nothing, a write throws. Key 0 means that no key is open, so OpenKey must succeed
 * before a write can. Numbers and text become plain bytes with a type tag, which the reads check
 * before they decode.
 */
#include "Registry.h"

#include <cstring>

#include "core/system/Errors.h"
#include "core/text/Translation.h"
#ifdef _WIN32
#include "WindowsRegistry.h"
#else
#include "RegistryHive.h"
#endif

namespace platform {

namespace {

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

[[noreturn]] void CannotRead(const std::string& name)
{
    throw RegistryError(Format(Tr("Registry", "%1 のデータを取得できません"), Quoted(name)));
}

[[noreturn]] void WrongType(const std::string& name)
{
    throw RegistryError(Format(Tr("Registry", "%1 のデータ型が無効です"), Quoted(name)));
}

[[noreturn]] void WrongSize(const std::string& name)
{
    throw RegistryError(Format(Tr("Registry", "%1 のデータサイズが無効です"), Quoted(name)));
}

}  // namespace

// Makes a new backend on each call, so two default-built Registry objects do not share one.
std::shared_ptr<RegistryBackend> DefaultRegistryBackend()
{
#ifdef _WIN32
    return std::make_shared<WindowsRegistry>();
#else
    return std::make_shared<RegistryHive>(RegistryHive::DefaultPath());
#endif
}

Registry::Registry() : Registry(DefaultRegistryBackend()) {}

Registry::Registry(std::shared_ptr<RegistryBackend> backend) : backend_(std::move(backend)) {}

Registry::~Registry() { CloseKey(); }

bool Registry::OpenKey(const std::string& path, bool canCreate)
{
    // The old key goes first, so a failed open leaves no key open rather than the earlier one.
    CloseKey();
    key_ = backend_->OpenKey(path, canCreate);
    return key_ != 0;
}

void Registry::CloseKey()
{
    if (key_ == 0) return;
    backend_->CloseKey(key_);
    key_ = 0;
}

void Registry::Flush()
{
    if (key_ == 0) return;
    if (const std::optional<std::string> reason = backend_->Flush(key_)) throw RegistryError(*reason);
}

std::optional<RegistryValue> Registry::Query(const std::string& name)
{
    if (key_ == 0) return std::nullopt;
    return backend_->QueryValue(key_, name);
}

void Registry::Set(const std::string& name, RegistryValue value)
{
    // With no key open the backend is not called; both failures give the same message.
    if (key_ == 0 || !backend_->SetValue(key_, name, value))
        throw RegistryError(Format(Tr("Registry", "%1 のデータを書き込めません"), Quoted(name)));
}

bool Registry::ValueExists(const std::string& name) { return Query(name).has_value(); }

int32_t Registry::ReadInteger(const std::string& name)
{
    const std::optional<RegistryValue> value = Query(name);
    if (!value) CannotRead(name);
    if (value->type != RegistryType::DWord) WrongType(name);
    if (value->data.size() != 4) WrongSize(name);
    const std::vector<uint8_t>& d = value->data;
    // Lowest byte first on any host, matching WriteInteger: 2C 01 00 00 gives 0x12C, 300.
    const uint32_t bits = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    return static_cast<int32_t>(bits);
}

void Registry::WriteInteger(const std::string& name, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    Set(name, {RegistryType::DWord,
               {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}});
}

std::string Registry::ReadString(const std::string& name)
{
    const std::optional<RegistryValue> value = Query(name);
    if (!value) CannotRead(name);
    if (value->type != RegistryType::String) WrongType(name);
    return std::string(value->data.begin(), value->data.end());
}

void Registry::WriteString(const std::string& name, const std::string& value)
{
    // Text ends at its first NUL; without one, find gives npos and substr takes it all.
    const std::string text = value.substr(0, value.find('\0'));
    Set(name, {RegistryType::String, std::vector<uint8_t>(text.begin(), text.end())});
}

std::size_t Registry::ReadBinaryData(const std::string& name, void* buffer, std::size_t size)
{
    const std::optional<RegistryValue> value = Query(name);
    // A missing value gives 0 instead of throwing, as does a stored empty one; ValueExists tells
    // them apart.
    if (!value) return 0;
    if (value->type != RegistryType::Binary) WrongType(name);
    // Shorter data is accepted: 5 bytes read into a buffer of 8 return 5 and leave the last 3
    // untouched.
    if (value->data.size() > size) WrongSize(name);
    if (!value->data.empty()) std::memcpy(buffer, value->data.data(), value->data.size());
    return value->data.size();
}

void Registry::WriteBinaryData(const std::string& name, const void* buffer, std::size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    Set(name, {RegistryType::Binary, std::vector<uint8_t>(bytes, bytes + size)});
}

}  // namespace platform
