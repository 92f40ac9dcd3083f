#include "RegistryHive.h"

#include <cstdio>
#include <string_view>

#include "HiveFile.h"
#include "core/system/Errors.h"
#include "core/text/TextEncoding.h"
#include "core/text/Translation.h"

namespace platform {

namespace {

constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";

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

}  // namespace

RegistryHive::RegistryHive(std::string filePath) : path_(std::move(filePath)) {}

std::string RegistryHive::DefaultPath() { return hive::DefaultStorePath(); }

std::string RegistryHive::TemporaryPath() const { return hive::TemporaryPath(hive::FinalTarget(path_)); }

RegistryKey RegistryHive::OpenKey(const std::string& path, bool create)
{
    openFailure_.clear();
    unreadLines_.clear();
    const std::optional<std::vector<std::string>> relative = RelativePath(path);
    if (!relative) return 0;
    OpenedKey opened{FullPath(*relative), {}, hive::Key(""), std::nullopt, false, std::nullopt};

    const hive::FileBytes file = hive::ReadStore(path_);
    switch (file.outcome) {
    case hive::ReadOutcome::Missing:
        break;
    case hive::ReadOutcome::Forbidden:
        // The user may not read it: no key opens for full access.
        openFailure_ = Format(Tr("RegistryHive", "'%1' を読み取れません: %2"), path_, file.reason);
        return 0;
    case hive::ReadOutcome::Unreadable:
        // Never taken for a missing key, which would start a first run over it.
        throw RegistryError(CannotReadMessage(path_, file.reason));
    case hive::ReadOutcome::TooLarge:
        opened.damaged = hive::Damage{1, Tr("RegistryHive", "1 MiB を超えるファイルはこのレジストリではありません")};
        break;
    case hive::ReadOutcome::NotAFile:
        opened.damaged = hive::Damage{1, Tr("RegistryHive", "通常のファイルではありません")};
        break;
    case hive::ReadOutcome::Read:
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
    const std::string target = hive::FinalTarget(path_);
    if (hive::IsOtherThanAFile(target)) {
        openFailure_ = target == path_ ? hive::NotAFile(path_)
                                       : Format(Tr("RegistryHive", "'%1' → '%2' は通常のファイルではありません"), path_, target);
        return 0;
    }
    if (create)
        if (std::optional<std::string> failure = hive::MakeFolder(target)) {
            openFailure_ = *failure;
            return 0;
        }
    if (!hive::CanWrite(target, TemporaryPath())) {
        const std::string why = Format(Tr("RegistryHive", "'%1' に書き込めません: %2"), target, hive::SystemReason());
        // A store that can be read where it cannot be written (a read-only
        // medium, a locked-down home) is read all the same: the clock runs
        // with it, and each save says why it cannot be stored.
        if (create) {
            openFailure_ = why;
            return 0;
        }
        opened.readOnly = why;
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
    if (opened.readOnly) return opened.readOnly;

    // What could be read goes on; a file that could not be read at all starts anew.
    hive::Hive next = opened.damaged ? hive::Hive() : opened.file;
    hive::Key& stored = next.KeyFor(opened.path);
    for (const hive::Value& value : opened.pending.Values()) stored.Put(value);

    // A link stays: the file at the end of its chain is replaced, in its own folder.
    const std::string target = hive::FinalTarget(path_);
    if (hive::IsOtherThanAFile(target)) return hive::NotAFile(target);
    if (std::optional<std::string> failure = hive::MakeFolder(target)) return failure;
    hive::RemoveStaleTemporaries(target);
    // The values the clock holds are saved even where the damaged file
    // cannot be kept aside (a full disk): it was reported when it was read.
    if (keepCopy)
        if (std::optional<std::string> failure = hive::KeepDamaged(target))
            std::fprintf(stderr, "Tockabelle: the damaged registry file was not kept, and is replaced: %s\n", failure->c_str());
    if (std::optional<std::string> failure = hive::ReplaceStore(target, TemporaryPath(), hive::Serialize(next))) return failure;

    opened.file = std::move(next);
    opened.pending = hive::Key("");
    opened.damaged.reset();
    opened.skipped = false;
    return std::nullopt;
}

}  // namespace platform
