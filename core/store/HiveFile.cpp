#include "HiveFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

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

namespace {

constexpr std::string_view kDamagedSuffix = ".damaged";

// "<file>.damaged" is copy 1, "<file>.damaged.N" copy N: the higher, the newer.
std::string DamagedName(const std::string& path, long long number)
{
    return path + std::string(kDamagedSuffix) + (number == 1 ? std::string() : "." + std::to_string(number));
}

// The numbers of the damaged copies kept beside `path`, oldest first.
std::vector<long long> DamagedCopies(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string stem = file.filename().string() + std::string(kDamagedSuffix);
    std::vector<long long> numbers;
    std::error_code error;
    std::filesystem::directory_iterator entries(file.parent_path().empty() ? "." : file.parent_path(), error);
    if (error) return numbers;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0) continue;
        if (name.size() == stem.size()) {
            numbers.push_back(1);
            continue;
        }
        const std::string digits = name.substr(stem.size() + 1);
        if (name[stem.size()] != '.' || digits.empty() || digits.size() > 15 || digits.front() == '0' ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (const long long number = std::stoll(digits); number >= 2) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

// The copy takes the number after the newest one's, so that the numbers tell
// the copies' order; of the copies before it only the newest few stay, so
// that a store damaged again and again does not fill its folder.
std::optional<std::string> KeepDamaged(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;  // gone meanwhile: nothing to keep
    const std::vector<long long> kept = DamagedCopies(path);
    const std::string aside = DamagedName(path, kept.empty() ? 1 : kept.back() + 1);
    if (!KeepCopy(path, aside)) return Format(Tr("RegistryHive", "'%1' に残せません: %2"), aside, SystemReason());
    std::fprintf(stderr, "Tockabelle: the damaged registry file was kept as %s\n", aside.c_str());
    // Only the clock's own copies go, which are files; anything else under
    // such a name is the user's.
    for (std::size_t i = 0; i + kKeptDamagedCopies <= kept.size(); ++i) {
        const std::string old = DamagedName(path, kept[i]);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(old, error))) std::filesystem::remove(old, error);
    }
    return std::nullopt;
}

}  // namespace platform::hive
