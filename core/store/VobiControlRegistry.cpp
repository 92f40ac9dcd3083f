#include "VobiControlRegistry.h"

#include <algorithm>
#include <cstring>

#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "core/text/Translation.h"

namespace {

// The load and the save name the key as it was registered; the first run
// spells it in lower case, which is the same key.
constexpr const char* kKeyPath = "Software\\Ruvo\\Tockabelle";
constexpr const char* kFirstRunKeyPath = "Software\\ruvo\\Tockabelle";

// Where a first run puts the clock: 100,100, a quarter of the screen's width
// and a third of its height (the divisions drop the remainder).
constexpr int32_t kFirstRunPlace = 100;
int32_t FirstRunWidth(const platform::ScreenSize& screen) { return screen.width / 4; }
int32_t FirstRunHeight(const platform::ScreenSize& screen) { return screen.height / 3; }

constexpr const char* kRegisteringMessage = QT_TRANSLATE_NOOP("TVobiRegistry", "Tockabelleの設定をシステムに登録します。");
constexpr const char* kRegisterFailedMessage = QT_TRANSLATE_NOOP("TVobiRegistry", "設定の登録に失敗しました.Tockabelleを強制終了します。");

// Byte offsets in the block.
enum Offset : std::size_t {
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
    kWaveNameSlot = 28,
    kAlarmMesSlot = 32,
};

void Put32(TConfigBlock& block, std::size_t offset, uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) block[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t Get32(const TConfigBlock& block, std::size_t offset)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= uint32_t(block[offset + i]) << (8 * i);
    return value;
}

// Closes the key when an operation leaves, by an error too, so that no key
// stays open between operations.
class KeyCloser {
public:
    explicit KeyCloser(platform::Registry& registry) : registry_(registry) {}
    ~KeyCloser() { registry_.CloseKey(); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    platform::Registry& registry_;
};

std::string CannotOpenKey() { return platform::Format(platform::Tr("TVobiRegistry", "レジストリキー '%1' を開けません"), kKeyPath); }

// A save that failed as a whole: it names the save, then why (the file and
// the system's reason), never one of its values, since none was stored.
[[noreturn]] void CannotSave(const std::string& why)
{
    throw platform::RegistryError(platform::Format(platform::Tr("TVobiRegistry", "設定を保存できません（%1）"), why));
}

// The documented text first, then what the store can say about the cause.
std::string WithCause(const std::string& text, const std::string& cause)
{
    return cause.empty() ? text : text + "\n" + cause;
}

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

TConfig ApplyConfigBytes(const TConfig& current, const uint8_t* bytes, std::size_t size)
{
    TConfigBlock block = EncodeConfig(current);
    if (size > 0) std::memcpy(block.data(), bytes, std::min(size, block.size()));
    return DecodeConfig(block, current);
}

TVobiRegistry::TVobiRegistry(TWindowBounds& window, TConfig& config) : window_(window), config_(config) {}

TVobiRegistry::TVobiRegistry(TWindowBounds& window, TConfig& config,
                             std::shared_ptr<platform::RegistryBackend> backend)
    : window_(window), config_(config), registry_(std::move(backend))
{
}

void TVobiRegistry::ReadConfig()
{
    stored_.reset();
    for (bool created = false;; created = true) {
        KeyCloser closer(registry_);
        const bool opened = registry_.OpenKey(kKeyPath, false);
        // Lines of the store that could not be read were left out: the load
        // reads what is there and then reports them, with the first value
        // that failed, in one error.
        const std::string unreadLines = opened ? registry_.UnreadLines() : std::string();
        // A key without any of the clock's values is a first run that ended
        // before it stored them (the program was closed with the notice
        // open), not a damaged store: it is registered again. One whose
        // values may be among the lines left out is not.
        if (opened && (created || HoldsAnyClockValue() || !unreadLines.empty())) {
            try {
                LoadValues();
            } catch (const platform::RegistryError& error) {
                if (unreadLines.empty()) throw;
                throw platform::RegistryError(WithCause(unreadLines, error.what()));
            }
            if (!unreadLines.empty()) throw platform::RegistryError(unreadLines);
            return;
        }
        // A key that still cannot be opened right after it was created would
        // otherwise register it again and again.
        if (created) throw platform::RegistryError(CannotOpenKey());
        CreateConfig();
    }
}

void TVobiRegistry::LoadValues()
{
    window_.SetTop(registry_.ReadInteger("PosY"));
    window_.SetLeft(registry_.ReadInteger("PosX"));
    window_.SetHeight(registry_.ReadInteger("Height"));
    window_.SetWidth(registry_.ReadInteger("Width"));
    TConfigBlock bytes{};
    const std::size_t size = ReadConfigBytes(bytes);
    if (size > 0) config_ = ApplyConfigBytes(config_, bytes.data(), size);
    config_.WaveName = ReadText("WaveName");
    config_.AlarmMes = ReadText("AlarmMes");
    RememberStoredBlock(bytes, size);
}

void TVobiRegistry::RecoverConfig()
{
    stored_.reset();
    KeyCloser closer(registry_);
    bool opened = false;
    try {
        opened = registry_.OpenKey(kKeyPath, false);
    } catch (const platform::RegistryError&) {
        // A store that cannot be read at all: every value takes its default,
        // and the save moves the damaged file aside.
    }
    // Each read on its own: the error of one value has been shown once by the
    // load already and costs no other value.
    auto readOr = [opened](auto read, auto fallback) {
        if (opened) {
            try {
                return read();
            } catch (const platform::RegistryError&) {
            }
        }
        return fallback;
    };
    auto integerOr = [&](const char* name, int32_t fallback) {
        return readOr([&] { return registry_.ReadInteger(name); }, fallback);
    };
    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    window_.SetTop(integerOr("PosY", kFirstRunPlace));
    window_.SetLeft(integerOr("PosX", kFirstRunPlace));
    window_.SetHeight(integerOr("Height", FirstRunHeight(screen)));
    window_.SetWidth(integerOr("Width", FirstRunWidth(screen)));

    // A "Config" value that is missing or short is laid over the first-run
    // record, never over the all-zero one: the user sees the defaults for
    // whatever the store did not give.
    TConfig record = DefaultConfig();
    record.WaveName = readOr([&] { return ReadText("WaveName"); }, std::string());
    record.AlarmMes = readOr([&] { return ReadText("AlarmMes"); }, std::string());
    TConfigBlock bytes{};
    const std::size_t size = readOr([&] { return ReadConfigBytes(bytes); }, std::size_t{0});
    config_ = size > 0 ? ApplyConfigBytes(record, bytes.data(), size) : record;
    RememberStoredBlock(bytes, size);
}

bool TVobiRegistry::HoldsAnyClockValue()
{
    for (const char* name : {"PosX", "PosY", "Width", "Height", "Config", "WaveName", "AlarmMes", "Version"})
        if (registry_.ValueExists(name)) return true;
    return false;
}

std::size_t TVobiRegistry::ReadConfigBytes(TConfigBlock& bytes)
{
    return registry_.ReadBinaryData("Config", bytes.data(), bytes.size());
}

void TVobiRegistry::RememberStoredBlock(const TConfigBlock& bytes, std::size_t size)
{
    if (size == 0) stored_.reset();
    else stored_ = StoredBlock{bytes, size, EncodeConfig(config_)};
}

// The block of the record; while the record is as it was read, the stored bytes go
// back as they were (fill, slots and Boolean bytes other than 1 included).
// A value shorter than the block keeps its bytes and is completed from the
// record the clock ran with, so the next start shows the same clock whether
// the short value was laid over the all-zero or the first-run record.
TConfigBlock TVobiRegistry::BlockToSave() const
{
    TConfigBlock block = EncodeConfig(config_);
    if (stored_ && block == stored_->asLoaded) std::memcpy(block.data(), stored_->bytes.data(), stored_->size);
    return block;
}

std::string TVobiRegistry::ReadText(const std::string& name)
{
    return registry_.ValueExists(name) ? registry_.ReadString(name) : std::string();
}

void TVobiRegistry::WriteConfig()
{
    KeyCloser closer(registry_);
    // Created again if it has gone away while the clock ran, so the settings
    // are not lost.
    if (!registry_.OpenKey(kKeyPath, true)) {
        const std::string reason = registry_.OpenFailure();
        CannotSave(CannotOpenKey() + (reason.empty() ? "" : ": " + reason));
    }
    const TConfigBlock block = BlockToSave();
    registry_.WriteInteger("PosY", window_.Top());
    registry_.WriteInteger("PosX", window_.Left());
    registry_.WriteInteger("Height", window_.Height());
    registry_.WriteInteger("Width", window_.Width());
    registry_.WriteBinaryData("Config", block.data(), block.size());
    registry_.WriteString("WaveName", config_.WaveName);
    registry_.WriteString("AlarmMes", config_.AlarmMes);
    // The save lands whole or not at all.
    Flush();
    RememberStoredBlock(block, block.size());
}

void TVobiRegistry::CreateConfig()
{
    KeyCloser closer(registry_);
    if (!registry_.OpenKey(kFirstRunKeyPath, true)) {
        platform::ShowMessage(platform::MessageKind::Custom, WithCause(platform::Tr("TVobiRegistry", kRegisterFailedMessage), registry_.OpenFailure()));
        throw platform::ProgramExit{};
    }
    platform::ShowMessage(platform::MessageKind::Custom, platform::Tr("TVobiRegistry", kRegisteringMessage));
    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    registry_.WriteInteger("PosX", kFirstRunPlace);
    registry_.WriteInteger("PosY", kFirstRunPlace);
    registry_.WriteInteger("Width", FirstRunWidth(screen));
    registry_.WriteInteger("Height", FirstRunHeight(screen));
    registry_.WriteString("Version", "1042");
    config_ = DefaultConfig();
    const TConfigBlock block = EncodeConfig(config_);
    registry_.WriteBinaryData("Config", block.data(), block.size());
    Flush();
}

void TVobiRegistry::Flush()
{
    try {
        registry_.Flush();
    } catch (const platform::RegistryError& error) {
        CannotSave(error.what());
    }
}
