#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <random>
#include <system_error>

namespace {

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path FromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

void SetVariable(const std::string& name, const std::string* value)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
#endif
}

}  // namespace

TemporaryFolder::TemporaryFolder()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("tockabelle-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error) && !error) {
            path_ = std::move(candidate);
            return;
        }
    }
}

TemporaryFolder::~TemporaryFolder()
{
    if (path_.empty()) return;
    std::error_code error;
    // A test may have taken the write permission away; give it back first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::string TemporaryFolder::path() const { return Utf8(path_); }

std::string TemporaryFolder::filePath(const std::string& relative) const { return Utf8(path_ / FromUtf8(relative)); }

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name))
{
    if (const char* previous = std::getenv(name_.c_str())) {
        wasSet_ = true;
        previous_ = previous;
    }
    const std::string text = value ? value : "";
    SetVariable(name_, value ? &text : nullptr);
}

ScopedEnvironment::~ScopedEnvironment() { SetVariable(name_, wasSet_ ? &previous_ : nullptr); }
