/*
 * Loads and saves the global Config and the window's bounds through one registry key. Flags,
 * colour, interval and alarm time travel together as one byte block, while the two texts and the
 * window's numbers have values of their own. ReadConfig opens the key, lets CreateConfig write a
 * first set if that fails, and then reads back what is stored; WriteConfig encodes the current
 * state again. Each of these operations opens the key itself and leaves the closing to KeyCloser.
 * Unless something else fills Config first, a save before the first load stores zeros over the
 * settings.
 */
#include "VobiControlRegistry.h"

#include <algorithm>
#include <cstring>

#include "platform/Errors.h"
#include "platform/MessageDialogs.h"
#include "platform/Screen.h"

TConfig Config;
TVobiRegistry* VobiRegistry = nullptr;

namespace {

// The load and the save name the key as it was registered; the first run
// spells it in lower case, which is the same key.
constexpr const char* kKeyPath = "Software\\Ruvo\\Tockabelle";
constexpr const char* kFirstRunKeyPath = "Software\\ruvo\\Tockabelle";

constexpr const char* kRegisteringMessage = "Tockabelleの設定をシステムに登録します。";
constexpr const char* kRegisterFailedMessage = "設定の登録に失敗しました.Tockabelleを強制終了します。";

// Byte offsets in the block.
enum Offset : std::size_t {
    // Flags take one byte each and 32-bit numbers start at multiples of four. Bytes 2, 3, 11 and
    // 17 to 19 belong to no field: EncodeConfig leaves them 0 and DecodeConfig does not read them.
    // Moving an offset makes blocks already stored decode into the wrong settings.
    kSecondHand = 0,
    kTicks = 1,
    kHeadColor = 4,
    kAutoMode = 8,
    kMoveEyes = 9,
    kSmoothMove = 10,
    kInterval = 12,
    kAlarmOn = 16,
    kAlarmHour = 20,
    kAlarmMinute = 24,
    // The two text slots hold only 1 or 0, for a text that is filled or empty; the texts are
    // stored as separate values. The last slot ends at byte 35, so a block needs 36 bytes.
    kWaveNameSlot = 28,
    kAlarmMesSlot = 32,
};

void Put32(TConfigBlock& block, std::size_t offset, uint32_t value)
{
    // The low byte goes first whatever the machine's own byte order: 1000 is 0x3E8 and is stored
    // as E8 03 00 00.
    for (std::size_t i = 0; i < 4; ++i) block[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t Get32(const TConfigBlock& block, std::size_t offset)
{
    uint32_t value = 0;
    // The cast comes before the shift because a plain uint8_t would be promoted to a signed int,
    // which cannot hold a high byte of 0x80 or more shifted by 24.
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t(block[offset + i]) << (8 * i);
    return value;
}

// Closes the key when an operation leaves, by an error too, so that no key
// stays open between operations.
class KeyCloser {
public:
    explicit KeyCloser(platform::Registry& registry) : registry_(registry) {}
    // Runs after a failed OpenKey as well, so CloseKey has to accept that no key is open.
    ~KeyCloser() { registry_.CloseKey(); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    platform::Registry& registry_;
};

std::string CannotOpenKey() { return std::string("レジストリキー '") + kKeyPath + "' を開けません"; }

}  // namespace

TConfig DefaultConfig()
{
    TConfig config;
    config.SecondHand = true;
    config.Ticks = false;
    config.HeadColor = 0x00FF0000;  // blue
    config.AutoMode = true;
    config.MoveEyes = false;
    config.SmoothMove = false;
    config.Interval = 1000;
    config.AlarmOn = false;
    config.AlarmHour = 0;
    config.AlarmMinute = 0;
    return config;
}

TConfigBlock EncodeConfig(const TConfig& config)
{
    // Starts from zeros so that the bytes between the fields are the same in every block written.
    TConfigBlock block{};
    block[kSecondHand] = config.SecondHand ? 1 : 0;
    block[kTicks] = config.Ticks ? 1 : 0;
    Put32(block, kHeadColor, config.HeadColor);
    block[kAutoMode] = config.AutoMode ? 1 : 0;
    block[kMoveEyes] = config.MoveEyes ? 1 : 0;
    block[kSmoothMove] = config.SmoothMove ? 1 : 0;
    Put32(block, kInterval, static_cast<uint32_t>(config.Interval));
    block[kAlarmOn] = config.AlarmOn ? 1 : 0;
    Put32(block, kAlarmHour, static_cast<uint32_t>(config.AlarmHour));
    Put32(block, kAlarmMinute, static_cast<uint32_t>(config.AlarmMinute));
    Put32(block, kWaveNameSlot, config.WaveName.empty() ? 0 : 1);
    Put32(block, kAlarmMesSlot, config.AlarmMes.empty() ? 0 : 1);
    return block;
}

// The block carries no text, so WaveName and AlarmMes are copied from `texts`; its other fields
// are ignored. Any non-zero flag byte counts as true, and numbers are taken without a range check.
TConfig DecodeConfig(const TConfigBlock& block, const TConfig& texts)
{
    TConfig config;
    config.SecondHand = block[kSecondHand] != 0;
    config.Ticks = block[kTicks] != 0;
    config.HeadColor = Get32(block, kHeadColor);
    config.AutoMode = block[kAutoMode] != 0;
    config.MoveEyes = block[kMoveEyes] != 0;
    config.SmoothMove = block[kSmoothMove] != 0;
    config.Interval = static_cast<int32_t>(Get32(block, kInterval));
    config.AlarmOn = block[kAlarmOn] != 0;
    config.AlarmHour = static_cast<int32_t>(Get32(block, kAlarmHour));
    config.AlarmMinute = static_cast<int32_t>(Get32(block, kAlarmMinute));
    config.WaveName = texts.WaveName;
    config.AlarmMes = texts.AlarmMes;
    return config;
}

// Lays the stored bytes over the encoded current settings, so a short block changes only the
// fields it reaches. With 12 bytes, everything up to SmoothMove is replaced, while Interval and
// the alarm keep their current values. Bytes beyond the block's size are ignored.
TConfig ApplyConfigBytes(const TConfig& current, const uint8_t* bytes, std::size_t size)
{
    TConfigBlock block = EncodeConfig(current);
    if (size > 0) std::memcpy(block.data(), bytes, std::min(size, block.size()));
    return DecodeConfig(block, current);
}

TVobiRegistry::TVobiRegistry(TWindowBounds& window) : window_(window) {}

TVobiRegistry::TVobiRegistry(TWindowBounds& window, std::shared_ptr<platform::RegistryBackend> backend)
    : window_(window), registry_(std::move(backend))
{
}

// Makes at most two passes: if the key cannot be opened, the first creates it and the second reads
// it back. A second failure throws.
void TVobiRegistry::ReadConfig()
{
    for (bool created = false;; created = true) {
        // Lives for one pass, so the key is closed before the next pass opens it again.
        KeyCloser closer(registry_);
        if (registry_.OpenKey(kKeyPath, false)) {
            window_.SetTop(registry_.ReadInteger("PosY"));
            window_.SetLeft(registry_.ReadInteger("PosX"));
            window_.SetHeight(registry_.ReadInteger("Height"));
            window_.SetWidth(registry_.ReadInteger("Width"));
            ReadConfigBlock();
            Config.WaveName = ReadText("WaveName");
            Config.AlarmMes = ReadText("AlarmMes");
            return;
        }
        // A key that still cannot be opened right after it was created would
        // otherwise register it again and again.
        if (created) throw platform::RegistryError(CannotOpenKey());
        CreateConfig();
    }
}

void TVobiRegistry::ReadConfigBlock()
{
    TConfigBlock block{};
    const std::size_t size = registry_.ReadBinaryData("Config", block.data(), block.size());
    // A size of 0 leaves Config as it was. The texts survive the assignment, because
    // ApplyConfigBytes carries them over.
    if (size > 0) Config = ApplyConfigBytes(Config, block.data(), size);
}

// CreateConfig writes neither text, so a missing value is normal after a first run and reads as
// empty.
std::string TVobiRegistry::ReadText(const std::string& name)
{
    return registry_.ValueExists(name) ? registry_.ReadString(name) : std::string();
}

void TVobiRegistry::WriteConfig()
{
    KeyCloser closer(registry_);
    // Created again if it has gone away while the clock ran, so the settings
    // are not lost.
    if (!registry_.OpenKey(kKeyPath, true))
        throw platform::RegistryError("設定を保存できません（" + CannotOpenKey() + "）");
    registry_.WriteInteger("PosY", window_.Top());
    registry_.WriteInteger("PosX", window_.Left());
    registry_.WriteInteger("Height", window_.Height());
    registry_.WriteInteger("Width", window_.Width());
    const TConfigBlock block = EncodeConfig(Config);
    registry_.WriteBinaryData("Config", block.data(), block.size());
    registry_.WriteString("WaveName", Config.WaveName);
    registry_.WriteString("AlarmMes", Config.AlarmMes);
}

// Replaces Config with the defaults and stores them with a starting window. If the key cannot be
// created, the user is told and ProgramExit is thrown, which passes through ReadConfig too.
void TVobiRegistry::CreateConfig()
{
    KeyCloser closer(registry_);
    if (!registry_.OpenKey(kFirstRunKeyPath, true)) {
        platform::ShowMessage(platform::MessageKind::Custom, kRegisterFailedMessage);
        throw platform::ProgramExit{};
    }
    platform::ShowMessage(platform::MessageKind::Custom, kRegisteringMessage);
    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    registry_.WriteInteger("PosX", 100);
    registry_.WriteInteger("PosY", 100);
    // Integer division: a screen of 1920 x 1080 gives a window 480 wide and 360 high.
    registry_.WriteInteger("Width", screen.width / 4);
    registry_.WriteInteger("Height", screen.height / 3);
    registry_.WriteString("Version", "1042");
    Config = DefaultConfig();
    const TConfigBlock block = EncodeConfig(Config);
    registry_.WriteBinaryData("Config", block.data(), block.size());
}
