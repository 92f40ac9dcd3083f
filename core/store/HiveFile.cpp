#include "HiveFile.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/text/Translation.h"

// The texts keep the hive's translation context: they are its messages.

namespace platform::hive {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp.";

}  // namespace

std::string NotAFile(const std::string& named)
{
    return Format(Tr("RegistryHive", "'%1' は通常のファイルではありません"), named);
}

std::string TemporaryPath(const std::string& target)
{
    return target + std::string(kTemporaryInfix) + std::to_string(CurrentProcess());
}

std::optional<std::string> MakeFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!error) return std::nullopt;
    return Format(Tr("RegistryHive", "'%1' のフォルダを作成できません: %2"), path, error.message());
}

bool CanWrite(const std::string& path, const std::string& temporary)
{
    std::error_code error;
    if (std::filesystem::exists(path, error) && !CanOpenForWriting(path)) return false;
    return CanCreate(temporary);
}

// Removes "<file>.tmp.<id>" files whose process no longer runs: it was killed
// while saving. A live process's file is its save in progress.
void RemoveStaleTemporaries(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + std::string(kTemporaryInfix);
    std::error_code error;
    std::filesystem::directory_iterator entries(file.parent_path().empty() ? "." : file.parent_path(), error);
    if (error) return;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long id = std::stol(digits);
        if (id != CurrentProcess() && !ProcessRuns(id)) std::filesystem::remove(entry.path(), error);
    }
}

std::optional<std::string> KeepDamaged(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;  // gone meanwhile: nothing to keep
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (std::filesystem::exists(aside, error)) continue;
        if (KeepCopy(path, aside)) {
            std::fprintf(stderr, "Tockabelle: the damaged registry file was kept as %s\n", aside.c_str());
            return std::nullopt;
        }
        return Format(Tr("RegistryHive", "'%1' に残せません: %2"), aside, SystemReason());
    }
    return Format(Tr("RegistryHive", "'%1.damaged' に残せません"), path);
}

}  // namespace platform::hive
