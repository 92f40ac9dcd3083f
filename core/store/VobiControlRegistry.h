#pragma once
// The configuration record and its registry store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/store/Registry.h"

namespace platform {
using Color = uint32_t;  // 0x00BBGGRR
}

using TColor = platform::Color;

// Every user setting of the clock apart from the window's place and size.
struct TConfig {
    bool SecondHand = false;
    bool Ticks = false;
    TColor HeadColor = 0;
    bool AutoMode = false;
    bool MoveEyes = false;
    bool SmoothMove = false;
    int32_t Interval = 0;
    bool AlarmOn = false;
    int32_t AlarmHour = 0;
    int32_t AlarmMinute = 0;
    std::string WaveName;
    std::string AlarmMes;

    bool operator==(const TConfig&) const = default;
};

// The settings of a first run: second hand on, blue head, back to move mode
// after a resize, a tick every 1000 ms, alarm off at 0:00, no texts.
TConfig DefaultConfig();

// ---------------------------------------------------------------- "Config" block
//
// The record as the registry keeps it, 36 bytes, little-endian:
//   0 SecondHand   1 Ticks      2-3 fill     4-7 HeadColor
//   8 AutoMode     9 MoveEyes   10 SmoothMove 11 fill    12-15 Interval
//  16 AlarmOn     17-19 fill   20-23 AlarmHour 24-27 AlarmMinute
//  28-31 WaveName slot         32-35 AlarmMes slot
// A Boolean is written as 1 or 0 and read as true when nonzero; fill bytes are
// written as 0 and ignored. The texts live in values of their own: a slot only
// says whether its text is set (1) or empty (0) and is never read back.

constexpr std::size_t ConfigBlockSize = 36;
using TConfigBlock = std::array<uint8_t, ConfigBlockSize>;

TConfigBlock EncodeConfig(const TConfig& config);

// The fields of bytes 0 to 27 from the block; the texts are taken from `texts`.
TConfig DecodeConfig(const TConfigBlock& block, const TConfig& texts = {});

// A stored value of `size` bytes (at most 36) over `current`: the bytes replace
// those of `current`'s block at the same offsets, so a field the value covers
// only in part keeps its other bytes and a field beyond it keeps its value.
TConfig ApplyConfigBytes(const TConfig& current, const uint8_t* bytes, std::size_t size);

// ---------------------------------------------------------------- the store

// The clock window's outer bounds in screen pixels, which the store reads when
// it saves and sets, one at a time, when it loads. No clamping to the screen:
// a window partly off the left or top edge has a negative position.
class TWindowBounds {
public:
    virtual ~TWindowBounds() = default;
    virtual int32_t Left() const = 0;
    virtual int32_t Top() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetLeft(int32_t left) = 0;
    virtual void SetTop(int32_t top) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual void SetHeight(int32_t height) = 0;
};

// Keeps the record it is given and the clock window's place and size in the key
// HKEY_CURRENT_USER\Software\Ruvo\Tockabelle: "PosX", "PosY", "Width",
// "Height" (REG_DWORD), "Version" (REG_SZ "1042", first run only), "Config"
// (REG_BINARY, the block above), "WaveName" and "AlarmMes" (REG_SZ). Every
// operation opens the key and closes it again before it returns, errors
// included. Registry errors leave the operation and reach the caller; only
// RecoverConfig, which runs after such an error has been shown, keeps quiet.
class TVobiRegistry {
public:
    // Reads into and saves from `window` and `config`, which outlive the store.
    TVobiRegistry(TWindowBounds& window, TConfig& config);
    TVobiRegistry(TWindowBounds& window, TConfig& config, std::shared_ptr<platform::RegistryBackend> backend);

    // Sets the window's top, left, height and width and then the record, in that
    // order, each as soon as it is read; a failing value stops the load there.
    // A key that cannot be opened for full access, or that holds none of the
    // clock's values (a first run ended before it stored them), runs
    // CreateConfig first. Lines of the store that could not be read are
    // reported after the values (with the first value that failed), so the
    // load ends in an error and RecoverConfig gives their values defaults.
    void ReadConfig();
    // After a load that stopped on an error: reads every value again on its
    // own, so that one bad value costs no other. A value that cannot be read
    // takes its first-run default (place 100,100, a quarter of the screen's
    // width and a third of its height, DefaultConfig(), empty texts), and a
    // store that cannot be read at all gives the defaults throughout. The
    // next save replaces exactly those values; everything else it writes back
    // as it was read, unless the user has changed it since.
    void RecoverConfig();
    // Stores top, left, height, width, the record's block, WaveName and AlarmMes as one
    // save; creates the key again when it has gone away since start-up. A
    // "Config" value whose record the user has not changed is written back
    // with its bytes as they were read. A save that fails says so
    // ("設定を保存できません") with the file and the system's reason.
    void WriteConfig();
    // First run: creates the key, tells the user and stores the defaults
    // (the record becomes DefaultConfig()). When the key cannot be created the user
    // is told, with the file and the cause when the store can say, and
    // platform::ProgramExit is thrown.
    void CreateConfig();

private:
    // The "Config" value as it was read: its bytes and the block of the record
    // they gave, so that a save can tell whether the record has changed.
    struct StoredBlock {
        TConfigBlock bytes{};
        std::size_t size = 0;
        TConfigBlock asLoaded{};
    };

    void LoadValues();
    // Stores the values written; a failure names the save, not a value.
    void Flush();
    bool HoldsAnyClockValue();
    std::size_t ReadConfigBytes(TConfigBlock& bytes);
    void RememberStoredBlock(const TConfigBlock& bytes, std::size_t size);
    TConfigBlock BlockToSave() const;
    std::string ReadText(const std::string& name);

    TWindowBounds& window_;
    TConfig& config_;
    platform::Registry registry_;
    std::optional<StoredBlock> stored_;
};
