/*
 * Builds WAV images in memory and writes them, or other bytes and text, into a temporary folder.
 * The wave and text writers both go through WriteBytes, which returns the full path for the test
 * to open. A folder or file that cannot be created throws, so a test stops there.
 */
#include "support/WaveFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace testsupport {

namespace {

// Low byte first, as RIFF wants whatever the machine's own order; higher bits are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> WaveBytes(int milliseconds, int rate, int bits, int channels)
{
    // The product is taken in 64 bits so long sounds don't overflow. 100 ms at 8000 Hz gives 800
    // frames, and in 16-bit mono 1600 data bytes.
    const uint32_t frames = static_cast<uint32_t>(static_cast<int64_t>(rate) * milliseconds / 1000);
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t dataSize = frames * blockAlign;

    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, static_cast<uint32_t>(bits));
    PutTag(out, "data");
    Put32(out, dataSize);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        // 20 frames high, then 20 low: a 200 Hz tone at 8000 Hz.
        const bool high = (frame / 20) % 2 == 0;
        for (int channel = 0; channel < channels; ++channel) {
            // 8-bit samples are unsigned around 0x80, so these lie 16 either side; 16-bit ones are
            // signed, here 2048 and -2048.
            if (bits == 8) out.push_back(high ? 0x90 : 0x70);
            else Put16(out, high ? 0x0800 : 0xF800);
        }
    }
    return out;
}

WaveFolder::WaveFolder() : dir_(std::make_unique<QTemporaryDir>())
{
    if (!dir_->isValid()) throw std::runtime_error("no temporary folder");
}

// Defined here, where QTemporaryDir is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
WaveFolder::~WaveFolder() = default;

std::string WaveFolder::Path(const std::string& name) const
{
    return dir_->filePath(QString::fromStdString(name)).toStdString();
}

std::string WaveFolder::WriteWave(const std::string& name, int milliseconds, int rate, int bits, int channels)
{
    return WriteBytes(name, WaveBytes(milliseconds, rate, bits, channels));
}

std::string WaveFolder::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = Path(name);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

std::string WaveFolder::WriteText(const std::string& name, const std::string& text)
{
    return WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace testsupport
