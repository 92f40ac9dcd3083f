#pragma once
// Small WAV files for the wave device and settings dialog tests, written by
// hand (RIFF header, "fmt " and "data" chunks) so no sample file is needed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTemporaryDir;

namespace testsupport {

// A PCM WAV image: `milliseconds` of a quiet square wave.
std::vector<uint8_t> WaveBytes(int milliseconds, int rate = 8000, int bits = 16, int channels = 1);

// A temporary folder that removes itself, with helpers that write files into it.
class WaveFolder {
public:
    WaveFolder();
    ~WaveFolder();

    // Full paths (UTF-8) of the files written.
    std::string Path(const std::string& name) const;
    std::string WriteWave(const std::string& name, int milliseconds, int rate = 8000, int bits = 16, int channels = 1);
    std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string WriteText(const std::string& name, const std::string& text);

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace testsupport
