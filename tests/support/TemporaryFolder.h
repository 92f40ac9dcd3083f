#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes; the core's tests use it where Qt is not at hand.

#include <filesystem>
#include <string>
#include <utility>

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool isValid() const { return !path_.empty(); }
    // Trades folders with `other`; each is still removed by whoever holds it.
    void swap(TemporaryFolder& other) noexcept { path_.swap(other.path_); }
    // The folder, and a path inside it, in UTF-8.
    std::string path() const;
    std::string filePath(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// Sets an environment variable (unsets it for nullptr) for the life of the
// object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const char* value);
    ScopedEnvironment(std::string name, const std::string& value) : ScopedEnvironment(std::move(name), value.c_str()) {}
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool wasSet_ = false;
    std::string previous_;
};
