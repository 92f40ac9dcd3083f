/*
 * Makes a randomly named folder for a test and deletes it with the object, and swaps an
 * environment variable for an object's lifetime. Paths cross the interface as UTF-8 strings and
 * are held as filesystem paths. Each destructor undoes what its constructor did, so nested
 * environment changes unwind in reverse order.
 */
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <random>
#include <system_error>

#ifdef _WIN32
// Environment texts are UTF-8 here, as everywhere in the program; the narrow
// calls would take them in the system's code page.
#include "core/text/TextEncoding.h"
#endif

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

// Returns nullptr for an unset variable. On Windows the result points into `storage`, which must
// outlive it; elsewhere it points into the environment itself.
const char* GetVariable(const std::string& name, std::string& storage)
{
#ifdef _WIN32
    const wchar_t* value = ::_wgetenv(platform::Utf8ToWide(name).c_str());
    if (!value) return nullptr;
    storage = platform::WideToUtf8(value);
    return storage.c_str();
#else
    (void)storage;
    return std::getenv(name.c_str());
#endif
}

void SetVariable(const std::string& name, const std::string* value)
{
#ifdef _WIN32
    ::_wputenv_s(platform::Utf8ToWide(name).c_str(), value ? platform::Utf8ToWide(*value).c_str() : L"");
#else
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
#endif
}

}  // namespace

TemporaryFolder::TemporaryFolder()
{
    // The error_code overloads report instead of throwing; on failure path_ stays empty, which
    // isValid() shows.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / ("tockabelle-test-" + std::to_string(random()));
        // An existing folder yields false without an error, so only a folder created here is
        // accepted. That matters because the destructor deletes everything in it.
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
    std::string storage;
    // The old value is copied before SetVariable runs, since changing the environment may
    // invalidate the pointer.
    if (const char* previous = GetVariable(name_, storage)) {
        wasSet_ = true;
        previous_ = previous;
    }
    const std::string text = value ? value : "";
    SetVariable(name_, value ? &text : nullptr);
}

ScopedEnvironment::~ScopedEnvironment() { SetVariable(name_, wasSet_ ? &previous_ : nullptr); }
