// The Windows registry backend against the real registry API (on Windows, or
// Wine's implementation of it), and the store's cases on top of it. Every test
// works below a scratch key of its own under HKEY_CURRENT_USER, removed
// afterwards; the user's own settings are never touched.

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/store/Registry.h"
#include "core/store/VobiControlRegistry.h"
#include "core/store/WindowsRegistry.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "core/text/TextEncoding.h"
#include "support/StoreSurroundings.h"
#include "support/WindowRect.h"

using platform::Registry;
using platform::RegistryError;
using platform::WindowsRegistry;

namespace {

// Spelled Ruvo here while the store creates ruvo; the registry ignores case, so raw access through
// this path reaches the store's key.
constexpr const char* kKey = "Software\\Ruvo\\Tockabelle";
constexpr const char* kRegistering = "Tockabelleの設定をシステムに登録します。";

// The 36-byte Config value of the defaults, little-endian. The tests below place Ticks at byte 1,
// HeadColor at 4 to 7 (00 00 FF 00, so 0x00FF0000), Interval at 12 (E8 03, so 1000), AlarmOn at
// 16, the alarm time from 20 and two text slots in the last eight bytes.
const TConfigBlock kDefaultBlock = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00,
                                    0xE8, 0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A REG_SZ as the registry holds it: UTF-16LE with its terminator.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    // Goes by code unit, low byte first: u"10" gives 31 00 30 00 00 00, and a character beyond
    // U+FFFF gives four bytes.
    for (const char16_t unit : text + u'\0') {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

std::vector<uint8_t> Dword(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Returns the message of the RegistryError the action throws, or an empty string when it throws
// nothing, so one comparison covers success and failure. An exception of another type passes
// through and fails the test.
template <typename Action>
std::string RegistryErrorOf(Action action)
{
    try {
        action();
    } catch (const RegistryError& error) {
        return error.what();
    }
    return "";
}

// Type and bytes are compared together, so a right number under a wrong type fails. An empty
// REG_BINARY differs from a missing value by its type.
struct RawValue {
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
    bool operator==(const RawValue&) const = default;
};

// GoogleTest prints a failed comparison through this. The bytes go out as int, since a uint8_t
// would print as a character: a DWORD of 7 reads "type 4: 7 0 0 0".
std::ostream& operator<<(std::ostream& out, const RawValue& value)
{
    out << "type " << value.type << ":";
    for (const uint8_t byte : value.data) out << " " << int(byte);
    return out;
}

// A scratch key below HKEY_CURRENT_USER and raw access to the values of the
// clock's key below it, straight through the API.
class ScratchKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        // The random name keeps test processes running at the same time out of each other's keys.
        // The backend gets the same base, so paths opened through Registry and paths built by Full
        // meet at one key.
        base = "Software\\TockabelleTests\\" + std::to_string(std::mt19937(seed())());
        backend = std::make_shared<WindowsRegistry>(base);
    }

    void TearDown() override
    {
        // Removes the whole tree below base. RegDeleteKeyW refuses a key that still has subkeys,
        // so the shared parent survives while another scratch key is in it; both results are
        // ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, platform::Utf8ToWide(base).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TockabelleTests");  // only when no other test uses it
    }

    std::wstring Full(const std::string& path) const { return platform::Utf8ToWide(base + "\\" + path); }

    void SetRaw(const std::string& name, DWORD type, const std::vector<uint8_t>& data, const std::string& path = kKey)
    {
        HKEY key = nullptr;
        // Opens the key or creates it with its missing parents, so a test's first SetRaw also
        // brings the clock's key into being. A failed ASSERT leaves just this helper, not the
        // calling test.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Full(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The bytes go in as given, with no terminator added, which lets tests store malformed
        // values.
        ASSERT_EQ(RegSetValueExW(key, platform::Utf8ToWide(name).c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The value as stored; type REG_NONE with no data when it is missing.
    RawValue Raw(const std::string& name, const std::string& path = kKey) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Full(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
        RawValue value;
        DWORD size = 0;
        // The first call, without a buffer, gives type and size; the second fills the resized
        // buffer. An empty value succeeds with size 0 and keeps its type.
        if (RegQueryValueExW(key, platform::Utf8ToWide(name).c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
            value.data.resize(size);
            RegQueryValueExW(key, platform::Utf8ToWide(name).c_str(), nullptr, &value.type, value.data.data(), &size);
        }
        RegCloseKey(key);
        return value;
    }

    // The names of the subkeys of `path`, as the registry spells them.
    std::vector<std::string> Subkeys(const std::string& path) const { return Names(path, RegEnumKeyExW); }

    // The value names of `path` in the order the registry enumerates them.
    std::vector<std::string> ValueNames(const std::string& path = kKey) const { return Names(path, RegEnumValueW); }

    // The names RegEnumKeyExW or RegEnumValueW gives for `path`, in order.
    template <class Enumerate>
    std::vector<std::string> Names(const std::string& path, Enumerate enumerate) const
    {
        std::vector<std::string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Full(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // Set anew each round: the call reads it as the buffer's capacity and overwrites it
            // with the name's length, so a short name would leave too little room for a longer one
            // after it.
            DWORD length = 256;
            // Both functions take eight parameters with the name and its length in the same
            // places, so one call serves either. The error past the last index ends the loop.
            if (enumerate(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.push_back(platform::Utf16ToUtf8(std::u16string(name, name + length)));
        }
        RegCloseKey(key);
        return names;
    }

    std::string base;
    std::shared_ptr<WindowsRegistry> backend;
};

}  // namespace

// ---------------------------------------------------------------- backend

using WindowsRegistryTest = ScratchKey;

TEST_F(WindowsRegistryTest, MissingKeyOpensOnlyWhenCreatedAndNamesIgnoreCase)
{
    Registry registry(backend);
    EXPECT_FALSE(registry.OpenKey(kKey, false));
    EXPECT_FALSE(registry.HasCurrentKey());
    EXPECT_TRUE(Subkeys("").empty()) << "opening without create made nothing";

    ASSERT_TRUE(registry.OpenKey("Software\\ruvo\\Tockabelle", true));  // parents too
    registry.WriteInteger("PosX", 7);
    registry.CloseKey();
    EXPECT_EQ(Subkeys("Software"), std::vector<std::string>{"ruvo"}) << "the spelling of its creation";

    // A spelling unlike the one it was created with, and posx for PosX: lookups ignore case, and
    // opening an existing key does not rename it.
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\RUVO\\tockabelle", false));
    EXPECT_EQ(registry.ReadInteger("posx"), 7);
    EXPECT_EQ(Subkeys("Software\\ruvo"), std::vector<std::string>{"Tockabelle"});
}

TEST_F(WindowsRegistryTest, ValuesAreStoredWithTheirRegistryTypes)
{
    Registry registry(backend);
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", -50);
    registry.WriteString("Version", "1042");
    registry.WriteString("AlarmMes", "起きて！ \"今すぐ\" \\ C:\\Temp\r\n\U0001F550");
    // The explicit length 12 carries the NUL and the five letters after it into the string. The
    // stored text is cut at the NUL: six letters and a terminator, 14 bytes.
    registry.WriteString("Cut", std::string("before\0after", 12));
    const TConfigBlock block = kDefaultBlock;
    registry.WriteBinaryData("Config", block.data(), block.size());
    registry.WriteBinaryData("Empty", nullptr, 0);

    // -50 is stored as its two's complement, 2^32 - 50 = 0xFFFFFFCE, and reads back signed below.
    EXPECT_EQ(Raw("PosX"), (RawValue{REG_DWORD, Dword(0xFFFFFFCE)}));
    EXPECT_EQ(Raw("Version"), (RawValue{REG_SZ, Utf16Bytes(u"1042")}));
    // U+1F550 takes two UTF-16 units, D83D DD50, so this covers surrogate pairs as well.
    EXPECT_EQ(Raw("AlarmMes"), (RawValue{REG_SZ, Utf16Bytes(u"起きて！ \"今すぐ\" \\ C:\\Temp\r\n\U0001F550")}));
    EXPECT_EQ(Raw("Cut"), (RawValue{REG_SZ, Utf16Bytes(u"before")}));
    EXPECT_EQ(Raw("Config"), (RawValue{REG_BINARY, std::vector<uint8_t>(block.begin(), block.end())}));
    EXPECT_EQ(Raw("Empty"), (RawValue{REG_BINARY, {}}));

    EXPECT_EQ(registry.ReadInteger("PosX"), -50);
    EXPECT_EQ(registry.ReadString("AlarmMes"), "起きて！ \"今すぐ\" \\ C:\\Temp\r\n\U0001F550");
    EXPECT_EQ(registry.ReadString("Cut"), "before");
    TConfigBlock back{};
    EXPECT_EQ(registry.ReadBinaryData("Config", back.data(), back.size()), 36u);
    EXPECT_EQ(back, block);
    EXPECT_EQ(registry.ReadBinaryData("Empty", back.data(), back.size()), 0u);
}

// Values written by other programs: the checks of the typed reads.
TEST_F(WindowsRegistryTest, TypedReadsCheckTypeAndSize)
{
    SetRaw("Dword8", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    SetRaw("Dword2", REG_DWORD, {1, 0});
    SetRaw("Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    // Exactly the four bytes of a DWORD, so the type alone makes ReadInteger refuse it.
    SetRaw("Binary4", REG_BINARY, {1, 0, 0, 0});
    SetRaw("Text", REG_SZ, Utf16Bytes(u"10"));
    SetRaw("Expand", REG_EXPAND_SZ, Utf16Bytes(u"%TEMP%"));
    SetRaw("Bytes40", REG_BINARY, std::vector<uint8_t>(40, 7));
    SetRaw("Bytes20", REG_BINARY, std::vector<uint8_t>(20, 7));
    // A text stored without its terminator, with an odd byte at its end.
    SetRaw("Unterminated", REG_SZ, {'a', 0, 'b', 0, 'c'});

    Registry registry(backend);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    // Expected messages of ReadInteger and of ReadBinaryData into 36 bytes, empty for no error.
    // Type is checked before size: Bytes40 is wrong in both for an integer and reports its type. A
    // missing value is an error for an integer but not for binary data, which may be shorter than
    // the buffer but not longer.
    const struct {
        const char* name;
        const char* integerError;
        const char* binaryError;
    } cases[] = {
        {"Missing", "'Missing' のデータを取得できません", ""},
        {"Dword8", "'Dword8' のデータサイズが無効です", "'Dword8' のデータ型が無効です"},
        {"Dword2", "'Dword2' のデータサイズが無効です", "'Dword2' のデータ型が無効です"},
        {"Qword", "'Qword' のデータ型が無効です", "'Qword' のデータ型が無効です"},
        {"Binary4", "'Binary4' のデータ型が無効です", ""},
        {"Text", "'Text' のデータ型が無効です", "'Text' のデータ型が無効です"},
        {"Expand", "'Expand' のデータ型が無効です", "'Expand' のデータ型が無効です"},
        {"Bytes40", "'Bytes40' のデータ型が無効です", "'Bytes40' のデータサイズが無効です"},
        {"Bytes20", "'Bytes20' のデータ型が無効です", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegistryErrorOf([&] { registry.ReadInteger(c.name); }), c.integerError) << c.name;
        TConfigBlock block{};
        EXPECT_EQ(RegistryErrorOf([&] { registry.ReadBinaryData(c.name, block.data(), block.size()); }), c.binaryError)
            << c.name;
    }
    TConfigBlock block{};
    EXPECT_EQ(registry.ReadBinaryData("Missing", block.data(), block.size()), 0u);
    EXPECT_EQ(registry.ReadBinaryData("Bytes20", block.data(), block.size()), 20u);
    // The 20 bytes fill indexes 0 to 19; the rest of the buffer keeps what it held.
    EXPECT_EQ(block[19], 7);
    EXPECT_EQ(block[20], 0);
    // Five bytes make two whole units; the odd fifth is dropped, and the missing terminator does
    // no harm.
    EXPECT_EQ(registry.ReadString("Unterminated"), "ab");
    EXPECT_EQ(RegistryErrorOf([&] { registry.ReadString("Expand"); }), "'Expand' のデータ型が無効です");
}

TEST_F(WindowsRegistryTest, WritingToAClosedKeyFailsNamingTheValue)
{
    Registry registry(backend);
    // No OpenKey came before, so there is no current key: a write throws, while ValueExists just
    // returns false.
    EXPECT_EQ(RegistryErrorOf([&] { registry.WriteInteger("PosX", 1); }), "'PosX' のデータを書き込めません");
    EXPECT_FALSE(registry.ValueExists("PosX"));
}

TEST_F(WindowsRegistryTest, TheProgramsBackendIsTheWindowsRegistry)
{
    EXPECT_NE(dynamic_cast<WindowsRegistry*>(platform::DefaultRegistryBackend().get()), nullptr);
}

// ---------------------------------------------------------------- the store

namespace {

// The settings made here are non-zero, so a field that a load leaves alone can be told from one it
// fills. Interval -2 and AlarmMinute 0x01020304 must also survive a save and a load without being
// clamped.
TConfig Unusual()
{
    TConfig c;
    c.Ticks = true;
    c.HeadColor = 0x00123456;
    c.MoveEyes = true;
    c.SmoothMove = true;
    c.Interval = -2;
    c.AlarmOn = true;
    c.AlarmHour = 23;
    c.AlarmMinute = 0x01020304;
    return c;
}

// Load and Save each build a new store around the same window, config and backend. Once a test has
// reset window and config, what a save hands to a load can come from the registry alone.
class StoreOnWindowsRegistry : public ScratchKey, protected StoreSurroundings {
protected:
    void SetUp() override
    {
        ScratchKey::SetUp();
        SetUpSurroundings();
    }

    void TearDown() override
    {
        TearDownSurroundings();
        ScratchKey::TearDown();
    }

    void Load()
    {
        TVobiRegistry store(window, config, backend);
        store.ReadConfig();
    }

    void Save()
    {
        TVobiRegistry store(window, config, backend);
        store.WriteConfig();
    }

    // Position and size as DWORDs: 10, 20, 30 x 40.
    void SetPositionAndSize()
    {
        // Four different numbers, so a mix-up shows. Writing them also creates the key, so a Load
        // that follows is not a first run.
        SetRaw("PosX", REG_DWORD, Dword(10));
        SetRaw("PosY", REG_DWORD, Dword(20));
        SetRaw("Width", REG_DWORD, Dword(30));
        SetRaw("Height", REG_DWORD, Dword(40));
    }

    Rect window;
};

}  // namespace

TEST_F(StoreOnWindowsRegistry, FirstRunRegistersDefaultsOnceFromTheScreenSize)
{
    // The sizes fit a quarter of the screen's width and a third of its height, rounded down: 1280
    // / 4 = 320 and 1024 / 3 = 341. The first case gives 256 for both sides and could not tell
    // them apart.
    const struct {
        int32_t screenWidth, screenHeight;
        int32_t width, height;
    } cases[] = {{1024, 768, 256, 256}, {1280, 1024, 320, 341}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        // Removes what the previous case registered; otherwise its key would make this load an
        // ordinary one.
        RegDeleteTreeW(HKEY_CURRENT_USER, platform::Utf8ToWide(base).c_str());
        shown.clear();
        config = TConfig{};
        window = Rect{};
        SetScreen(c.screenWidth, c.screenHeight);

        Load();  // no key at all
        EXPECT_EQ(shown, std::vector<std::string>{kRegistering});
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(config, DefaultConfig());
        EXPECT_EQ(Subkeys("Software"), std::vector<std::string>{"ruvo"});
        EXPECT_EQ(Raw("PosX"), (RawValue{REG_DWORD, Dword(100)}));
        EXPECT_EQ(Raw("PosY"), (RawValue{REG_DWORD, Dword(100)}));
        EXPECT_EQ(Raw("Width"), (RawValue{REG_DWORD, Dword(uint32_t(c.width))}));
        EXPECT_EQ(Raw("Height"), (RawValue{REG_DWORD, Dword(uint32_t(c.height))}));
        EXPECT_EQ(Raw("Version"), (RawValue{REG_SZ, Utf16Bytes(u"1042")}));
        EXPECT_EQ(Raw("Config"), (RawValue{REG_BINARY, std::vector<uint8_t>(kDefaultBlock.begin(), kDefaultBlock.end())}));

        // The next start finds the key and registers nothing.
        shown.clear();
        config = TConfig{};
        window = Rect{};
        Load();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(config, DefaultConfig());
    }
}

TEST_F(StoreOnWindowsRegistry, ConfigValueOfEachSizeAndType)
{
    std::vector<uint8_t> block20(kDefaultBlock.begin(), kDefaultBlock.begin() + 20);
    block20[16] = 1;  // AlarmOn
    // The 20 bytes end before AlarmHour, so the settings up to AlarmOn come from the value and the
    // alarm time stays as Unusual had it, 23 and 0x01020304, instead of the defaults' zeros.
    TConfig expected20 = DefaultConfig();
    expected20.AlarmOn = true;
    expected20.AlarmHour = Unusual().AlarmHour;  // beyond the value: kept
    expected20.AlarmMinute = Unusual().AlarmMinute;

    // A value shorter than the record is laid over its start; one that is too long or of another
    // type is refused whole and leaves config as it was.
    const struct {
        const char* name;
        DWORD type;
        std::vector<uint8_t> data;
        const char* error;
        TConfig config;
    } cases[] = {
        {"20 bytes", REG_BINARY, block20, "", expected20},
        {"36 bytes", REG_BINARY, std::vector<uint8_t>(kDefaultBlock.begin(), kDefaultBlock.end()), "", DefaultConfig()},
        {"40 bytes", REG_BINARY, std::vector<uint8_t>(40, 1), "'Config' のデータサイズが無効です", Unusual()},
        {"REG_SZ", REG_SZ, Utf16Bytes(u"01000000"), "'Config' のデータ型が無効です", Unusual()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPositionAndSize();
        SetRaw("Config", c.type, c.data);
        window = Rect{};
        config = Unusual();
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), c.error);
        EXPECT_EQ(window, Bounds(10, 20, 30, 40)) << "position and size come first";
        EXPECT_EQ(config, c.config);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Raw("Config"), (RawValue{c.type, c.data})) << "the load changes nothing";
    }
}

TEST_F(StoreOnWindowsRegistry, KeyWithoutConfigKeepsTheZeroRecord)
{
    SetPositionAndSize();
    // The key exists, so this is no first run: no message appears and no defaults are filled in. A
    // missing Config counts as 0 bytes read and is no error, unlike a missing PosX.
    Load();
    EXPECT_EQ(window, Bounds(10, 20, 30, 40));
    EXPECT_EQ(config, TConfig{});
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreOnWindowsRegistry, MissingPosXStopsTheLoadAfterTheTopEdge)
{
    SetRaw("PosY", REG_DWORD, Dword(20));
    SetRaw("Width", REG_DWORD, Dword(30));
    SetRaw("Height", REG_DWORD, Dword(40));
    SetRaw("Config", REG_BINARY, std::vector<uint8_t>(kDefaultBlock.begin(), kDefaultBlock.end()));
    config = Unusual();
    EXPECT_EQ(RegistryErrorOf([&] { Load(); }), "'PosX' のデータを取得できません");
    // The top edge is read first, so 20 from PosY is in place when PosX throws. Width 30 and
    // Height 40 are in the key but not applied.
    EXPECT_EQ(window, Bounds(324, 20, 216, 183));
    EXPECT_EQ(config, Unusual());
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreOnWindowsRegistry, SaveAndLoadKeepJapaneseTextsAndNegativePositions)
{
    SetPositionAndSize();
    window = Bounds(-50, -20, 300, 250);
    config = Unusual();
    config.WaveName = "C:\\Users\\ユーザー\\音 \"1\"\\目覚まし.wav";
    config.AlarmMes = "起きて！ 今すぐ\r\n二行目";
    const TConfig saved = config;
    Save();

    EXPECT_EQ(Raw("PosX"), (RawValue{REG_DWORD, Dword(0xFFFFFFCE)}));
    EXPECT_EQ(Raw("PosY"), (RawValue{REG_DWORD, Dword(0xFFFFFFEC)}));
    EXPECT_EQ(Raw("WaveName"), (RawValue{REG_SZ, Utf16Bytes(u"C:\\Users\\ユーザー\\音 \"1\"\\目覚まし.wav")}));
    EXPECT_EQ(Raw("AlarmMes"), (RawValue{REG_SZ, Utf16Bytes(u"起きて！ 今すぐ\r\n二行目")}));
    const RawValue block = Raw("Config");
    // Stops the test on a short block, before the iterator arithmetic below could leave the
    // vector.
    ASSERT_EQ(block.data.size(), 36u);
    EXPECT_EQ(block.type, DWORD(REG_BINARY));
    // The texts lie in values of their own. In the block each has a four-byte slot, 1 here because
    // both are set, 0 when they are empty.
    EXPECT_EQ(std::vector<uint8_t>(block.data.begin() + 28, block.data.end()),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Raw("Version"), RawValue{}) << "written by the first run only";

    config = TConfig{};
    window = Rect{};
    Load();
    EXPECT_EQ(window, Bounds(-50, -20, 300, 250));
    EXPECT_EQ(config, saved);
    EXPECT_TRUE(shown.empty());
}

// A key an earlier installation left: six values, no texts. Its place, size and
// settings come back byte for byte, and a save leaves it readable to that
// installation: same types, a 36-byte block, Version untouched.
TEST_F(StoreOnWindowsRegistry, KeyOfAnEarlierInstallationLoadsAndStaysReadable)
{
    std::vector<uint8_t> block(kDefaultBlock.begin(), kDefaultBlock.end());
    block[1] = 1;                                        // Ticks
    // Bytes 4 to 7 now read as 0x00008000; byte 6 has to be cleared because the default holds FF
    // there.
    block[4] = 0x00, block[5] = 0x80, block[6] = 0x00;  // a green head
    block[12] = 0xF4, block[13] = 0x01;                  // 500 ms
    // Leftovers in the first text slot: the load must not take them for a text, and the save
    // writes zeros over them.
    block[28] = 0x60, block[29] = 0x1A, block[30] = 0x4B;  // what its slots held
    SetRaw("PosX", REG_DWORD, Dword(1500));
    SetRaw("PosY", REG_DWORD, Dword(0xFFFFFFF6));
    SetRaw("Width", REG_DWORD, Dword(256));
    SetRaw("Height", REG_DWORD, Dword(256));
    SetRaw("Version", REG_SZ, Utf16Bytes(u"1042"));
    SetRaw("Config", REG_BINARY, block);

    Load();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(window, Bounds(1500, -10, 256, 256));
    TConfig expected = DefaultConfig();
    expected.Ticks = true;
    expected.HeadColor = 0x00008000;
    expected.Interval = 500;
    EXPECT_EQ(config, expected);

    Save();
    EXPECT_EQ(Raw("PosX"), (RawValue{REG_DWORD, Dword(1500)}));
    EXPECT_EQ(Raw("PosY"), (RawValue{REG_DWORD, Dword(0xFFFFFFF6)}));
    EXPECT_EQ(Raw("Version"), (RawValue{REG_SZ, Utf16Bytes(u"1042")}));
    // The save writes the block out of the record, so equality in the other bytes shows that
    // loading and saving kept them.
    std::vector<uint8_t> written = block;
    written[28] = written[29] = written[30] = 0;  // the texts are empty
    EXPECT_EQ(Raw("Config"), (RawValue{REG_BINARY, written}));
}
