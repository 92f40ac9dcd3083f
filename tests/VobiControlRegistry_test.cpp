// The "Config" block codec and the registry store, on a hive in a temporary
// XDG_CONFIG_HOME.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "core/store/Registry.h"
#include "core/store/RegistryHive.h"
#include "core/store/VobiControlRegistry.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "support/StoreSurroundings.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/WindowRect.h"

// Failures show the record field by field.
void PrintTo(const TConfig& c, std::ostream* out)
{
    *out << "{SecondHand " << c.SecondHand << ", Ticks " << c.Ticks << ", HeadColor " << std::hex << c.HeadColor
         << std::dec << ", AutoMode " << c.AutoMode << ", MoveEyes " << c.MoveEyes << ", SmoothMove " << c.SmoothMove
         << ", Interval " << c.Interval << ", AlarmOn " << c.AlarmOn << ", Alarm " << c.AlarmHour << ":"
         << c.AlarmMinute << ", WaveName \"" << c.WaveName << "\", AlarmMes \"" << c.AlarmMes << "\"}";
}

namespace {

constexpr const char* kRegistering = "Tockabelleの設定をシステムに登録します。";
constexpr const char* kRegisterFailed = "設定の登録に失敗しました.Tockabelleを強制終了します。";
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n";
constexpr const char* kSection = "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n";

const TConfigBlock kDefaultBlock = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00,
                                    0xE8, 0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A record with every field away from its default and zero.
TConfig Unusual()
{
    TConfig c;
    c.SecondHand = false;
    c.Ticks = true;
    c.HeadColor = 0x00123456;
    c.AutoMode = false;
    c.MoveEyes = true;
    c.SmoothMove = true;
    c.Interval = -2;
    c.AlarmOn = true;
    c.AlarmHour = 23;
    c.AlarmMinute = 0x01020304;
    return c;
}

// The value lines of the file, in file order ("PosX"=dword:...).
std::vector<std::string> ValueLines(const std::string& file)
{
    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '"') lines.push_back(line);
    return lines;
}

std::vector<std::string> ValueNames(const std::string& file)
{
    std::vector<std::string> names;
    for (const std::string& line : ValueLines(file)) names.push_back(line.substr(1, line.find('"', 1) - 1));
    return names;
}

template <typename Action>
std::string RegistryErrorOf(Action action)
{
    try {
        action();
    } catch (const platform::RegistryError& error) {
        return error.what();
    }
    return "";
}

class StoreTest : public ::testing::Test, protected StoreSurroundings {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        configHome = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", home.path());
        SetUpSurroundings();
    }

    void TearDown() override
    {
        TearDownSurroundings();
        configHome.reset();
    }

    std::string Path() const { return home.filePath("Ruvo/Tockabelle.reg"); }

    // The store's own backend, found through XDG_CONFIG_HOME. On Windows that
    // is the system's registry, whose cases WindowsRegistry_test runs; these
    // run there on the file hive, as the store would read a copied file.
    std::shared_ptr<platform::RegistryBackend> Backend() const
    {
#ifdef _WIN32
        return std::make_shared<platform::RegistryHive>(Path());
#else
        return platform::DefaultRegistryBackend();
#endif
    }

    // A hive holding the key with these value lines.
    void WriteKey(const std::string& valueLines, const char* section = kSection)
    {
        std::filesystem::create_directories(home.filePath("Ruvo"));
        WriteFile(Path(), std::string(kHeader) + section + valueLines);
    }

    void Load()
    {
        TVobiRegistry store(window, config, Backend());
        store.ReadConfig();
    }

    void Save()
    {
        TVobiRegistry store(window, config, Backend());
        store.WriteConfig();
    }

    TemporaryFolder home;
    std::unique_ptr<ScopedEnvironment> configHome;
    Rect window;
};

// "00,00,...": a hex list of `count` zero bytes.
std::string HexZeros(int count)
{
    std::string list = "00";
    for (int i = 1; i < count; ++i) list += ",00";
    return list;
}

const char* const kPositionAndSize =
    "\"PosX\"=dword:0000000a\n\"PosY\"=dword:00000014\n\"Width\"=dword:0000001e\n\"Height\"=dword:00000028\n";

}  // namespace

// ---------------------------------------------------------------- block

TEST(ConfigBlock, DefaultBlockByteForByte)
{
    EXPECT_EQ(EncodeConfig(DefaultConfig()), kDefaultBlock);
    EXPECT_EQ(DecodeConfig(kDefaultBlock), DefaultConfig());
}

TEST(ConfigBlock, EncodesEveryFieldAtItsOffset)
{
    TConfig c = Unusual();
    c.WaveName = "a.wav";
    const TConfigBlock expected = {0x00, 0x01, 0x00, 0x00, 0x56, 0x34, 0x12, 0x00, 0x00, 0x01, 0x01, 0x00,
                                   0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00,
                                   0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(EncodeConfig(c), expected);
}

TEST(ConfigBlock, RoundTripKeepsTextsOutOfTheBlock)
{
    TConfig texts;
    texts.WaveName = "C:\\wave.wav";
    texts.AlarmMes = "起きて";
    for (TConfig c : {TConfig{}, DefaultConfig(), Unusual()}) {
        c.WaveName = texts.WaveName;
        c.AlarmMes = texts.AlarmMes;
        EXPECT_EQ(DecodeConfig(EncodeConfig(c), texts), c);
        EXPECT_EQ(DecodeConfig(EncodeConfig(c)).WaveName, "") << "a slot never carries a text";
    }
}

TEST(ConfigBlock, TextSlotsSayOnlyWhetherTheTextIsSet)
{
    const struct {
        const char* wave;
        const char* message;
        uint8_t waveSlot, messageSlot;
    } cases[] = {{"", "", 0, 0}, {"a.wav", "", 1, 0}, {"", "x", 0, 1}, {"長い名前.wav", "起きて", 1, 1}};
    for (const auto& c : cases) {
        TConfig config;
        config.WaveName = c.wave;
        config.AlarmMes = c.message;
        const TConfigBlock block = EncodeConfig(config);
        EXPECT_EQ((std::vector<uint8_t>(block.begin() + 28, block.end())),
                  (std::vector<uint8_t>{c.waveSlot, 0, 0, 0, c.messageSlot, 0, 0, 0}))
            << c.wave << "|" << c.message;
    }
}

TEST(ConfigBlock, AnyNonzeroByteIsTrueAndFillIsIgnored)
{
    TConfigBlock block{};
    for (const std::size_t fill : {2, 3, 11, 17, 18, 19}) block[fill] = 0xFF;
    for (const std::size_t slot : {28, 29, 32, 35}) block[slot] = 0xAB;
    EXPECT_EQ(DecodeConfig(block), TConfig{});

    const struct {
        std::size_t offset;
        bool TConfig::*field;
    } booleans[] = {{0, &TConfig::SecondHand}, {1, &TConfig::Ticks},      {8, &TConfig::AutoMode},
                    {9, &TConfig::MoveEyes},   {10, &TConfig::SmoothMove}, {16, &TConfig::AlarmOn}};
    for (const auto& b : booleans) {
        for (const uint8_t byte : {0x01, 0x02, 0x80, 0xFF}) {
            TConfigBlock one{};
            one[b.offset] = byte;
            TConfig expected;
            expected.*b.field = true;
            EXPECT_EQ(DecodeConfig(one), expected) << "offset " << b.offset << " byte " << int(byte);
        }
    }
}

TEST(ConfigBlock, ShortValueReplacesOnlyTheBytesItHas)
{
    const TConfig current = Unusual();
    const TConfigBlock stored = EncodeConfig(DefaultConfig());

    // 20 bytes: SecondHand to AlarmOn from the value; the alarm time stays.
    TConfig expected = DefaultConfig();
    expected.AlarmHour = current.AlarmHour;
    expected.AlarmMinute = current.AlarmMinute;
    EXPECT_EQ(ApplyConfigBytes(current, stored.data(), 20), expected);

    // 14 bytes: the low half of Interval from the value (E8 03), the high half
    // kept (FF FF from -2).
    TConfig half = DefaultConfig();
    half.Interval = int32_t(0xFFFF03E8);
    half.AlarmOn = current.AlarmOn;
    half.AlarmHour = current.AlarmHour;
    half.AlarmMinute = current.AlarmMinute;
    EXPECT_EQ(ApplyConfigBytes(current, stored.data(), 14), half);

    EXPECT_EQ(ApplyConfigBytes(current, stored.data(), 0), current);
}

// ---------------------------------------------------------------- store

TEST_F(StoreTest, FirstRunRegistersDefaultsOnceFromTheScreenSize)
{
    const struct {
        int32_t screenWidth, screenHeight;
        int32_t width, height;
    } cases[] = {{1024, 768, 256, 256}, {1280, 1024, 320, 341}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        std::filesystem::remove(Path());
        shown.clear();
        config = TConfig{};
        window = Rect{};
        SetScreen(c.screenWidth, c.screenHeight);

        Load();
        EXPECT_EQ(shown, std::vector<std::string>{kRegistering});
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(config, DefaultConfig());
        // Written in this order, under the first run's spelling of the key.
        const std::string file = ReadFile(Path());
        EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\ruvo\\Tockabelle]"), std::string::npos);
        EXPECT_EQ(ValueNames(file),
                  (std::vector<std::string>{"PosX", "PosY", "Width", "Height", "Version", "Config"}));
        platform::Registry registry(Backend());
        ASSERT_TRUE(registry.OpenKey("Software\\Ruvo\\Tockabelle", false));
        EXPECT_EQ(registry.ReadInteger("PosX"), 100);
        EXPECT_EQ(registry.ReadInteger("PosY"), 100);
        EXPECT_EQ(registry.ReadInteger("Width"), c.width);
        EXPECT_EQ(registry.ReadInteger("Height"), c.height);
        EXPECT_EQ(registry.ReadString("Version"), "1042");
        TConfigBlock block{};
        EXPECT_EQ(registry.ReadBinaryData("Config", block.data(), block.size()), 36u);
        EXPECT_EQ(block, kDefaultBlock);
        registry.CloseKey();

        // The next start finds the key.
        shown.clear();
        config = TConfig{};
        window = Rect{};
        Load();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(config, DefaultConfig());
    }
}

TEST_F(StoreTest, SaveWritesInItsOrderAndLoadRestoresExactly)
{
    WriteKey("");
    window = Bounds(-50, -20, 300, 250);  // partly off the screen: kept as it is
    config = Unusual();
    config.WaveName = "/home/ユーザー/音 \"1\"\\alarm.wav";
    config.AlarmMes = "起きて！ \"今すぐ\" \\ C:\\Temp";
    const TConfig saved = config;
    Save();

    const std::string file = ReadFile(Path());
    EXPECT_EQ(ValueNames(file),
              (std::vector<std::string>{"PosY", "PosX", "Height", "Width", "Config", "WaveName", "AlarmMes"}));
    EXPECT_NE(file.find("\"PosX\"=dword:ffffffce"), std::string::npos);
    EXPECT_NE(file.find("\"PosY\"=dword:ffffffec"), std::string::npos);
    EXPECT_NE(file.find("01,00,00,00,01,00,00,00\n"), std::string::npos) << "both text slots hold 1";

    config = TConfig{};
    window = Rect{};
    Load();
    EXPECT_EQ(window, Bounds(-50, -20, 300, 250));
    EXPECT_EQ(config, saved);
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreTest, NoConfigValueKeepsTheZeroRecord)
{
    WriteKey(kPositionAndSize);
    Load();
    EXPECT_EQ(window, Bounds(10, 20, 30, 40));
    EXPECT_EQ(config, TConfig{});
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreTest, TextsComeOnlyFromTheirOwnValues)
{
    // Slots set in the block, but no text values: the texts are empty.
    WriteKey(std::string(kPositionAndSize) +
             "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,"
             "05,06,07,08,09,0a,0b,0c\n");
    config.WaveName = "old.wav";
    config.AlarmMes = "old";
    Load();
    EXPECT_EQ(config, DefaultConfig());
}

TEST_F(StoreTest, ShortConfigValueTakesOnlyItsBytes)
{
    WriteKey(std::string(kPositionAndSize) +
             "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,01,00,00,00\n");
    config = Unusual();
    Load();
    TConfig expected = DefaultConfig();
    expected.AlarmOn = true;
    expected.AlarmHour = Unusual().AlarmHour;
    expected.AlarmMinute = Unusual().AlarmMinute;
    EXPECT_EQ(config, expected);
}

// Each value takes effect before the next is read: a bad value stops the load
// with what came before it applied and nothing after it.
TEST_F(StoreTest, BadValueStopsTheLoadWhereItStands)
{
    const std::string posY = "\"PosY\"=dword:00000014\n", posX = "\"PosX\"=dword:0000000a\n",
                      height = "\"Height\"=dword:00000028\n", width = "\"Width\"=dword:0000001e\n",
                      configLine = "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00\n";
    const Rect design;
    const struct {
        const char* name;
        std::string values;
        const char* message;
        Rect window;
        bool configRead;
    } cases[] = {
        {"no PosY", posX + height + width + configLine, "'PosY' のデータを取得できません", design, false},
        {"no PosX", posY + height + width + configLine, "'PosX' のデータを取得できません", Bounds(324, 20, 216, 183), false},
        {"PosX of text", posY + "\"PosX\"=\"10\"\n" + height + width, "'PosX' のデータ型が無効です",
         Bounds(324, 20, 216, 183), false},
        {"Height too long", posY + posX + "\"Height\"=hex(4):28,00,00,00,00\n" + width,
         "'Height' のデータサイズが無効です", Bounds(10, 20, 216, 183), false},
        {"no Width", posY + posX + height + configLine, "'Width' のデータを取得できません", Bounds(10, 20, 216, 40), false},
        {"Config of 40 bytes", posY + posX + height + width + "\"Config\"=hex:" + HexZeros(40) + "\n",
         "'Config' のデータサイズが無効です", Bounds(10, 20, 30, 40), false},
        {"Config of text", posY + posX + height + width + "\"Config\"=\"01000000\"\n", "'Config' のデータ型が無効です",
         Bounds(10, 20, 30, 40), false},
        {"WaveName of dword", posY + posX + height + width + configLine + "\"WaveName\"=dword:00000001\n",
         "'WaveName' のデータ型が無効です", Bounds(10, 20, 30, 40), true},
        {"AlarmMes of binary", posY + posX + height + width + configLine + "\"WaveName\"=\"a.wav\"\n\"AlarmMes\"=hex:41\n",
         "'AlarmMes' のデータ型が無効です", Bounds(10, 20, 30, 40), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(c.values);
        const std::string before = ReadFile(Path());
        window = Rect{};
        config = Unusual();
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), c.message);
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(config.Interval, c.configRead ? 1000 : Unusual().Interval);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(ReadFile(Path()), before);
    }
}

TEST_F(StoreTest, KeyInAnyCaseIsTheSameKey)
{
    WriteKey(kPositionAndSize, "\n[hkey_current_user\\SOFTWARE\\RUVO\\tockabelle]\n");
    Load();
    EXPECT_EQ(window, Bounds(10, 20, 30, 40));
    EXPECT_TRUE(shown.empty());
    Save();
    const std::string file = ReadFile(Path());
    EXPECT_EQ(file.find("[HKEY_CURRENT_USER"), std::string::npos) << "no second section: " << file;
    EXPECT_EQ(ValueNames(file),
              (std::vector<std::string>{"PosX", "PosY", "Width", "Height", "Config", "WaveName", "AlarmMes"}));
}

// A store that can be read but not written (a read-only medium, a locked-down
// home) runs: it is read as it is, and the save says that the settings cannot
// be saved, with the file and the system's reason. A first run there ends
// after the documented text, the file and the reason.
TEST_F(StoreTest, UnwritableStoreRunsAndTheSaveSaysWhyItCannot)
{
    for (const bool firstRun : {false, true}) {
        SCOPED_TRACE(firstRun ? "first run" : "stored key");
        std::filesystem::remove_all(home.filePath("Ruvo"));
        shown.clear();
        window = Rect{};
        config = TConfig{};
        if (firstRun) WriteKey("", "\n[HKEY_CURRENT_USER\\Software\\Other]\n");
        else WriteKey(kPositionAndSize);
        const std::string before = ReadFile(Path());
        const std::string temporary = platform::RegistryHive(Path()).TemporaryPath();
        std::string cause = "'" + Path() + "' に書き込めません: ";
#ifndef _WIN32
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
            cause += std::strerror(EACCES);
        } else
#endif
        {
            // Root writes whatever the permission bits say (and on Windows the
            // read-only attribute is left alone); a directory where the next
            // version of the file would go stops it all the same.
            ASSERT_TRUE(std::filesystem::create_directory(temporary));
#ifndef _WIN32
            cause += std::strerror(EEXIST);
#endif
        }
        if (firstRun) {
            EXPECT_THROW(Load(), platform::ProgramExit);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].rfind(std::string(kRegisterFailed) + "\n" + cause, 0), 0u) << shown[0];
            EXPECT_EQ(window, Rect{});
        } else {
            Load();
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(window, Bounds(10, 20, 30, 40));
            window = Bounds(11, 20, 30, 40);
            const std::string message = RegistryErrorOf([&] { Save(); });
            EXPECT_EQ(message.rfind("設定を保存できません（", 0), 0u) << message;
            EXPECT_NE(message.find(cause), std::string::npos) << message;
        }
        EXPECT_EQ(ReadFile(Path()), before);
#ifndef _WIN32
        ::chmod(Path().c_str(), 0644);
#endif
    }
}

TEST_F(StoreTest, SaveCreatesTheKeyAgainWhenItHasGoneAway)
{
    Load();  // first run
    ASSERT_TRUE(std::filesystem::remove(Path()));
    window = Bounds(1, 2, 3, 4);
    config.AlarmMes = "まだ";
    Save();
    const std::string file = ReadFile(Path());
    EXPECT_EQ(ValueNames(file),
              (std::vector<std::string>{"PosY", "PosX", "Height", "Width", "Config", "WaveName", "AlarmMes"}))
        << "Version is written by the first run only";
    shown.clear();
    window = Rect{};
    config = TConfig{};
    Load();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(window, Bounds(1, 2, 3, 4));
    EXPECT_EQ(config.AlarmMes, "まだ");
}

TEST_F(StoreTest, ValueCutOffIsReportedAndTheNextSaveKeepsACopy)
{
    WriteKey(std::string(kPositionAndSize) + "\"Config\"=hex:01,00,00,\\\n");  // cut off mid-value
    const std::string damaged = ReadFile(Path());

    EXPECT_EQ(RegistryErrorOf([&] { Load(); }),
              "レジストリファイル '" + Path() + "' の 8 行目が壊れています（データが途中で終わっています）");
    EXPECT_TRUE(shown.empty()) << "a damaged store is not a first run";
    EXPECT_EQ(window, Bounds(10, 20, 30, 40)) << "the values before it are read";
    EXPECT_EQ(ReadFile(Path()), damaged);

    window = Bounds(5, 6, 70, 80);
    config = DefaultConfig();
    Save();
    EXPECT_EQ(ReadFile(Path() + ".damaged"), damaged);
    window = Rect{};
    config = TConfig{};
    Load();
    EXPECT_EQ(window, Bounds(5, 6, 70, 80));
    EXPECT_EQ(config, DefaultConfig());
    EXPECT_TRUE(shown.empty());
}

// ---------------------------------------------------------------- recovery

namespace {

// A user's store with every value away from the defaults: a window partly off
// the left edge, a red head, a half-second interval, an alarm at 7:30, both
// texts, a value the clock does not know, and a "Config" block with bytes no
// save of the clock writes (a Boolean of 2, nonzero fill and slots), so that
// any rewrite of it shows.
const std::vector<std::pair<std::string, std::string>> kUserValues = {
    {"PosX", "\"PosX\"=dword:ffffffe2"},
    {"PosY", "\"PosY\"=dword:00000028"},
    {"Width", "\"Width\"=dword:0000012c"},
    {"Height", "\"Height\"=dword:000000fa"},
    {"Version", "\"Version\"=\"1042\""},
    {"Config", "\"Config\"=hex:02,01,ee,00,ff,00,00,00,01,00,01,07,f4,01,00,00,01,00,00,00,07,00,00,00,1e,00,00,00,"
               "01,00,00,00,05,06,07,08"},
    {"WaveName", "\"WaveName\"=\"/home/user/ring.wav\""},
    {"AlarmMes", "\"AlarmMes\"=\"起きて\""},
    {"Extra", "\"Extra\"=dword:00000007"},
};

const Rect kUserWindow = Bounds(-30, 40, 300, 250);
const Rect kDefaultWindow = Bounds(100, 100, 256, 256);  // first run on 1024 x 768

TConfig UserConfig()
{
    TConfig c;
    c.SecondHand = true;
    c.Ticks = true;
    c.HeadColor = 0x000000FF;
    c.AutoMode = true;
    c.SmoothMove = true;
    c.Interval = 500;
    c.AlarmOn = true;
    c.AlarmHour = 7;
    c.AlarmMinute = 30;
    c.WaveName = "/home/user/ring.wav";
    c.AlarmMes = "起きて";
    return c;
}

// The user's value lines with `name`'s line replaced by `line` (left out when
// `line` is empty).
std::string UserValuesWith(const std::string& name = "", const std::string& line = "")
{
    std::string text;
    for (const auto& [valueName, valueLine] : kUserValues) {
        if (valueName != name) text += valueLine + "\n";
        else if (!line.empty()) text += line + "\n";
    }
    return text;
}

// Every value of the key in the hive at `path`, by name, as "type:hex bytes"
// (empty when missing), so that a failure shows what differs.
std::map<std::string, std::string> StoredValues(const std::string& path)
{
    std::map<std::string, std::string> values;
    platform::RegistryHive hive(path);
    const platform::RegistryKey key = hive.OpenKey("Software\\Ruvo\\Tockabelle", false);
    for (const auto& [name, line] : kUserValues) {
        const std::optional<platform::RegistryValue> value = key ? hive.QueryValue(key, name) : std::nullopt;
        if (!value) continue;
        std::ostringstream text;
        text << uint32_t(value->type) << ":" << std::hex;
        for (const uint8_t byte : value->data) text << int(byte) << ",";
        values[name] = text.str();
    }
    if (key) hive.CloseKey(key);
    return values;
}

TConfigBlock StoredBlock(const std::string& path)
{
    platform::RegistryHive hive(path);
    const platform::RegistryKey key = hive.OpenKey("Software\\Ruvo\\Tockabelle", false);
    const std::optional<platform::RegistryValue> value = hive.QueryValue(key, "Config");
    hive.CloseKey(key);
    TConfigBlock block{};
    if (value) std::copy_n(value->data.begin(), std::min(value->data.size(), block.size()), block.begin());
    return block;
}

}  // namespace

// One bad value costs no other: the load reports it as before, the recovery
// gives every other value as stored and the bad one its first-run default, and
// the close replaces only that one. A missing "Config" or text is no error:
// the record stays all zero, the text empty, as a load without errors leaves
// them.
TEST_F(StoreTest, BadValueCostsNoOtherValueAcrossAStartAndAClose)
{
    auto withWindow = [](Rect r, int32_t Rect::*field, int32_t value) { r.*field = value; return r; };
    auto withConfig = [](TConfig c, std::string TConfig::*text) { c.*text = ""; return c; };
    TConfig defaultWithTexts = DefaultConfig();
    defaultWithTexts.WaveName = UserConfig().WaveName;
    defaultWithTexts.AlarmMes = UserConfig().AlarmMes;
    TConfig zeroWithTexts;
    zeroWithTexts.WaveName = UserConfig().WaveName;
    zeroWithTexts.AlarmMes = UserConfig().AlarmMes;

    const struct {
        const char* name;  // the damaged value
        const char* damage;
        std::string line;  // empty: the value is missing
        std::string error;
        Rect window;
        TConfig config;
    } cases[] = {
        {"PosY", "missing", "", "'PosY' のデータを取得できません", withWindow(kUserWindow, &Rect::top, 100), UserConfig()},
        {"PosY", "text", "\"PosY\"=\"40\"", "'PosY' のデータ型が無効です", withWindow(kUserWindow, &Rect::top, 100),
         UserConfig()},
        {"PosY", "5 bytes", "\"PosY\"=hex(4):28,00,00,00,00", "'PosY' のデータサイズが無効です",
         withWindow(kUserWindow, &Rect::top, 100), UserConfig()},
        {"PosX", "missing", "", "'PosX' のデータを取得できません", withWindow(kUserWindow, &Rect::left, 100),
         UserConfig()},
        {"PosX", "binary", "\"PosX\"=hex:e2,ff,ff,ff", "'PosX' のデータ型が無効です",
         withWindow(kUserWindow, &Rect::left, 100), UserConfig()},
        {"PosX", "2 bytes", "\"PosX\"=hex(4):e2,ff", "'PosX' のデータサイズが無効です",
         withWindow(kUserWindow, &Rect::left, 100), UserConfig()},
        {"Height", "missing", "", "'Height' のデータを取得できません", withWindow(kUserWindow, &Rect::height, 256),
         UserConfig()},
        {"Height", "qword", "\"Height\"=hex(b):fa,00,00,00,00,00,00,00", "'Height' のデータ型が無効です",
         withWindow(kUserWindow, &Rect::height, 256), UserConfig()},
        {"Height", "5 bytes", "\"Height\"=hex(4):fa,00,00,00,00", "'Height' のデータサイズが無効です",
         withWindow(kUserWindow, &Rect::height, 256), UserConfig()},
        {"Width", "missing", "", "'Width' のデータを取得できません", withWindow(kUserWindow, &Rect::width, 256),
         UserConfig()},
        {"Width", "text", "\"Width\"=\"300\"", "'Width' のデータ型が無効です",
         withWindow(kUserWindow, &Rect::width, 256), UserConfig()},
        {"Width", "3 bytes", "\"Width\"=hex(4):2c,01,00", "'Width' のデータサイズが無効です",
         withWindow(kUserWindow, &Rect::width, 256), UserConfig()},
        {"Config", "missing", "", "", kUserWindow, zeroWithTexts},
        {"Config", "text", "\"Config\"=\"02010000\"", "'Config' のデータ型が無効です", kUserWindow,
         defaultWithTexts},
        {"Config", "40 bytes", "\"Config\"=hex:" + HexZeros(40), "'Config' のデータサイズが無効です", kUserWindow,
         defaultWithTexts},
        {"WaveName", "missing", "", "", kUserWindow, withConfig(UserConfig(), &TConfig::WaveName)},
        {"WaveName", "dword", "\"WaveName\"=dword:00000001", "'WaveName' のデータ型が無効です", kUserWindow,
         withConfig(UserConfig(), &TConfig::WaveName)},
        {"AlarmMes", "missing", "", "", kUserWindow, withConfig(UserConfig(), &TConfig::AlarmMes)},
        {"AlarmMes", "binary", "\"AlarmMes\"=hex:41,00", "'AlarmMes' のデータ型が無効です", kUserWindow,
         withConfig(UserConfig(), &TConfig::AlarmMes)},
    };
    WriteKey(UserValuesWith());
    const std::map<std::string, std::string> user = StoredValues(Path());
    ASSERT_EQ(user.size(), kUserValues.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.damage);
        WriteKey(UserValuesWith(c.name, c.line));
        const std::map<std::string, std::string> damaged = StoredValues(Path());
        const std::string before = ReadFile(Path());
        window = Rect{};
        config = TConfig{};

        // Start: the load reports the first bad value; the recovery that
        // follows it says nothing more and writes nothing.
        TVobiRegistry store(window, config, Backend());
        EXPECT_EQ(RegistryErrorOf([&] { store.ReadConfig(); }), c.error);
        if (!c.error.empty()) {
            EXPECT_NO_THROW(store.RecoverConfig());
        }
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(config, c.config);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(ReadFile(Path()), before);

        // Close: every value that was good goes back as it was, the one that
        // was not gets what the clock ran with, unknown values stay.
        store.WriteConfig();
        std::map<std::string, std::string> saved = StoredValues(Path());
        EXPECT_TRUE(saved.count(c.name));
        if (!c.line.empty()) {
            EXPECT_NE(saved[c.name], damaged.at(c.name));
        }
        saved.erase(c.name);
        std::map<std::string, std::string> others = user;
        others.erase(c.name);
        EXPECT_EQ(saved, others);

        // The next start finds the same clock, without an error.
        window = Rect{};
        config = TConfig{};
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), "");
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(config, c.config);
        EXPECT_TRUE(shown.empty());
    }
}

// A store that cannot be read at all: the load reports the file once, every
// value takes its first-run default (never the all-zero record), and the close
// moves the damaged file aside before it writes a new one.
TEST_F(StoreTest, DamagedFileGivesTheDefaultsAndIsKeptAsideAtTheClose)
{
    const std::string user = std::string(kHeader) + kSection + UserValuesWith();
    const struct {
        const char* name;
        std::string file;
        const char* error;
    } cases[] = {
        {"junk", "\x7f" "ELF\x02\x01 not a store at all\n", "壊れています"},
        {"emptied", "", "壊れています"},
        {"header lost", user.substr(user.find('\n') + 1), "壊れています"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path() + ".damaged");
        WriteKey("");
        WriteFile(Path(), c.file);
        window = Rect{};
        config = TConfig{};

        TVobiRegistry store(window, config, Backend());
        const std::string error = RegistryErrorOf([&] { store.ReadConfig(); });
        EXPECT_NE(error.find(Path()), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NO_THROW(store.RecoverConfig());
        EXPECT_EQ(window, kDefaultWindow);
        EXPECT_EQ(config, DefaultConfig());
        EXPECT_TRUE(shown.empty()) << "a damaged store is not a first run";
        EXPECT_EQ(ReadFile(Path()), c.file);

        store.WriteConfig();
        EXPECT_EQ(ReadFile(Path() + ".damaged"), c.file);
        window = Rect{};
        config = TConfig{};
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), "");
        EXPECT_EQ(window, kDefaultWindow);
        EXPECT_EQ(config, DefaultConfig());
        EXPECT_TRUE(shown.empty());
    }
}

// A first run ended while its notice was open leaves a key without values.
// Such a key, or one holding only values the clock does not know, is
// registered again; a key holding any of the clock's values is not.
TEST_F(StoreTest, KeyWithoutAnyClockValueRunsTheFirstRunAgain)
{
    const struct {
        const char* name;
        std::string values;
        bool firstRun;
    } cases[] = {
        {"empty key", "", true},
        {"unknown value only", "\"Extra\"=dword:00000007\n", true},
        {"Version only", "\"Version\"=\"1042\"\n", false},
        {"AlarmMes only", "\"AlarmMes\"=\"起きて\"\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(c.values);
        shown.clear();
        window = Rect{};
        config = TConfig{};

        const std::string error = RegistryErrorOf([&] { Load(); });
        if (c.firstRun) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(shown, std::vector<std::string>{kRegistering});
            EXPECT_EQ(window, kDefaultWindow);
            EXPECT_EQ(config, DefaultConfig());
            if (!c.values.empty()) {
                EXPECT_EQ(StoredValues(Path()).count("Extra"), 1u) << "kept";
            }
        } else {
            EXPECT_EQ(error, "'PosY' のデータを取得できません");
            EXPECT_TRUE(shown.empty());
        }
    }
}

// The close writes "Config" as it was read while the record is unchanged
// (bytes the clock would not write included); once the user has changed the
// record, or a text whose slot says whether it is set, the block is written
// afresh.
TEST_F(StoreTest, UnchangedConfigGoesBackByteForByte)
{
    const TConfigBlock stored = {0x02, 0x01, 0xEE, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x07,
                                 0xF4, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
                                 0x1E, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x06, 0x07, 0x08};
    const struct {
        const char* name;
        void (*change)(TConfig&);
        bool storedBytes;
    } cases[] = {
        {"no change", [](TConfig&) {}, true},
        {"head colour", [](TConfig& c) { c.HeadColor = 0x00FF0000; }, false},
        {"message emptied", [](TConfig& c) { c.AlarmMes.clear(); }, false},
        {"second hand off", [](TConfig& c) { c.SecondHand = false; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(UserValuesWith());
        config = TConfig{};
        TVobiRegistry store(window, config, Backend());
        store.ReadConfig();
        ASSERT_EQ(config, UserConfig());
        c.change(config);
        store.WriteConfig();
        EXPECT_EQ(StoredBlock(Path()), c.storedBytes ? stored : EncodeConfig(config));
    }
}

// A "Config" shorter than the block is laid over the record the clock starts
// from: the all-zero record after a clean load, the first-run record after a
// recovery. The close keeps its bytes and completes the block from the record
// the clock ran with, so the next start shows the same clock.
TEST_F(StoreTest, ShortConfigIsCompletedAtTheClose)
{
    // 6 bytes: SecondHand 2, Ticks 1, fill EE 00, the low half of HeadColor.
    const std::string shortConfig = "\"Config\"=hex:02,01,ee,00,ff,00";
    TConfig overZero;
    overZero.SecondHand = overZero.Ticks = true;
    overZero.HeadColor = 0x000000FF;
    TConfig overDefaults = DefaultConfig();
    overDefaults.Ticks = true;
    overDefaults.HeadColor = 0x00FF00FF;  // the high half stays blue

    const struct {
        const char* name;
        std::string values;
        bool failedLoad;
        TConfig expected;
    } cases[] = {
        {"clean load", UserValuesWith("Config", shortConfig), false, overZero},
        {"after a bad PosX", UserValuesWith("PosX") + shortConfig + "\n", true, overDefaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(c.values);
        config = TConfig{};
        TVobiRegistry store(window, config, Backend());
        EXPECT_EQ(RegistryErrorOf([&] { store.ReadConfig(); }).empty(), !c.failedLoad);
        if (c.failedLoad) store.RecoverConfig();
        TConfig expected = c.expected;
        expected.WaveName = UserConfig().WaveName;
        expected.AlarmMes = UserConfig().AlarmMes;
        EXPECT_EQ(config, expected);

        store.WriteConfig();
        TConfigBlock written = EncodeConfig(expected);
        const uint8_t prefix[] = {0x02, 0x01, 0xEE, 0x00, 0xFF, 0x00};
        std::copy(std::begin(prefix), std::end(prefix), written.begin());
        EXPECT_EQ(StoredBlock(Path()), written);

        config = TConfig{};
        Load();
        EXPECT_EQ(config, expected);
    }
}

// A save that cannot be stored reports it and leaves the store as it was: no
// value of the save lands without the others.
TEST_F(StoreTest, FailingSaveLeavesTheStoreAsItWas)
{
    WriteKey(UserValuesWith());
    Load();
    const std::string before = ReadFile(Path());
    // Root writes whatever the permission bits say; a directory where the next
    // version of the file would go stops the save all the same.
    const std::string temporary = platform::RegistryHive(Path()).TemporaryPath();
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    window = Bounds(1, 2, 3, 4);
    config = DefaultConfig();

    // The user is told why, in the system's words.
    const std::string message = RegistryErrorOf([&] { Save(); });
    EXPECT_EQ(message.rfind("設定を保存できません（", 0), 0u) << message;
    EXPECT_NE(message.find("に書き込めません: "), std::string::npos) << message;
#ifndef _WIN32
    EXPECT_NE(message.find(std::strerror(EEXIST)), std::string::npos) << message;
#endif
    EXPECT_EQ(ReadFile(Path()), before);
    std::filesystem::remove(temporary);
}

// One line that cannot be read costs the value it held, nothing else: the
// start reports the file and the line (with the value that then failed) in
// one error, the clock runs with every other value and the first-run value
// for that one, and the close replaces only that value and keeps the store
// as it was beside it. What editors leave in an export reads as it is.
TEST_F(StoreTest, BadLineCostsOnlyItsValueAcrossAStartAndAClose)
{
    const std::string user = std::string(kHeader) + kSection + UserValuesWith();
    auto replaced = [&](const std::string& name, const std::string& line) {
        return std::string(kHeader) + kSection + UserValuesWith(name, line);
    };
    auto withEnds = [&](const std::string& end) {
        std::string text = user;
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size()) text.replace(at, 1, end);
        return text;
    };
    auto line = [&](int number, const std::string& reason) {
        return "レジストリファイル '" + Path() + "' の " + std::to_string(number) + " 行目が壊れています（" + reason + "）";
    };
    Rect leftDefault = kUserWindow;
    leftDefault.left = 100;
    Rect widthDefault = kUserWindow;
    widthDefault.width = 256;
    TConfig noMessage = UserConfig();
    noMessage.AlarmMes.clear();
    TConfig defaultWithTexts = DefaultConfig();
    defaultWithTexts.WaveName = UserConfig().WaveName;
    defaultWithTexts.AlarmMes = UserConfig().AlarmMes;

    const struct {
        const char* form;
        const char* name;  // the value whose line is bad; "" when all read
        std::string text;
        std::string error;
        Rect window;
        TConfig config;
    } cases[] = {
        {"nine-digit dword", "PosX", replaced("PosX", "\"PosX\"=dword:0ffffffe2"),
         line(4, "dword のデータは16進数8桁です") + "\n'PosX' のデータを取得できません", leftDefault, UserConfig()},
        {"blank after dword:", "Width", replaced("Width", "\"Width\"=dword: 0000012c"),
         line(6, "dword のデータは16進数8桁です") + "\n'Width' のデータを取得できません", widthDefault, UserConfig()},
        {"NUL in a text", "AlarmMes", replaced("AlarmMes", std::string("\"AlarmMes\"=\"起き") + '\0' + "て\""),
         line(11, "テキストではありません"), kUserWindow, noMessage},
        {"bad byte in Config", "Config", replaced("Config", "\"Config\"=hex:02,01,zz,00"),
         line(9, "16進数のデータが不正です"), kUserWindow, defaultWithTexts},
        {"byte-order mark at the start of a line", "", replaced("Height", "\xEF\xBB\xBF\"Height\"=dword:000000fa"), "",
         kUserWindow, UserConfig()},
        {"two exports joined", "",
         user + "\xEF\xBB\xBF" + kHeader + "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"PosX\"=dword:00000001\n", "",
         kUserWindow, UserConfig()},
        {"CRLF line ends", "", withEnds("\r\n"), "", kUserWindow, UserConfig()},
        {"CR line ends", "", withEnds("\r"), "", kUserWindow, UserConfig()},
        {"Ctrl+Z at the end", "", user + "\x1a", "", kUserWindow, UserConfig()},
    };
    const std::map<std::string, std::string> stored = [&] {
        WriteKey(UserValuesWith());
        return StoredValues(Path());
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::filesystem::remove(Path() + ".damaged");
        WriteKey("");
        WriteFile(Path(), c.text);
        window = Rect{};
        config = TConfig{};

        // Start: one error, then the recovery, which says nothing more.
        TVobiRegistry store(window, config, Backend());
        EXPECT_EQ(RegistryErrorOf([&] { store.ReadConfig(); }), c.error);
        if (!c.error.empty()) {
            EXPECT_NO_THROW(store.RecoverConfig());
        }
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(config, c.config);
        EXPECT_TRUE(shown.empty()) << "a damaged store is not a first run";
        EXPECT_EQ(ReadFile(Path()), c.text);

        // Close: every other value as it was, the bad one replaced, the store
        // as it was kept beside it.
        store.WriteConfig();
        std::map<std::string, std::string> saved = StoredValues(Path());
        std::map<std::string, std::string> expected = stored;
        if (*c.name) {
            EXPECT_TRUE(saved.count(c.name)) << "replaced by what the clock ran with";
            saved.erase(c.name);
            expected.erase(c.name);
        }
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(std::filesystem::exists(Path() + ".damaged"), *c.name != '\0');
        if (*c.name) {
            EXPECT_EQ(ReadFile(Path() + ".damaged"), c.text);
        }

        // The next start finds the same clock, without an error.
        window = Rect{};
        config = TConfig{};
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), "");
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(config, c.config);
    }
}

// A store whose key line cannot be read is reported, never registered again
// over the user's values.
TEST_F(StoreTest, UnreadableKeyLineIsNoFirstRun)
{
    WriteKey("");
    const std::string text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle\n" + UserValuesWith();
    WriteFile(Path(), text);
    TVobiRegistry store(window, config, Backend());
    EXPECT_EQ(RegistryErrorOf([&] { store.ReadConfig(); }),
              "レジストリファイル '" + Path() + "' の 3 行目が壊れています（キーの行が ']' で閉じていません）");
    store.RecoverConfig();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(window, kDefaultWindow);
    EXPECT_EQ(config, DefaultConfig());
    store.WriteConfig();
    EXPECT_EQ(ReadFile(Path() + ".damaged"), text);
}

#ifndef _WIN32
namespace {

// The disk takes no more than `bytes` bytes of any file this process writes.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousSignal_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

}  // namespace

// A save that fails as a whole (the disk is full) stored no value: its error
// names the save, then the file and the system's reason, not one value. The
// first run's save says the same, after its notice.
TEST_F(StoreTest, SaveThatFailsAsAWholeNamesTheSaveAndWhy)
{
    const struct {
        const char* name;
        bool firstRun;
    } cases[] = {{"close", false}, {"first run", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path());
        shown.clear();
        if (!c.firstRun) WriteKey(UserValuesWith());
        const std::string before = c.firstRun ? "" : ReadFile(Path());
        window = Bounds(1, 2, 3, 4);
        std::string message;
        {
            const ScopedFileSizeLimit limit(16);
            message = RegistryErrorOf([&] {
                if (c.firstRun) Load();
                else Save();
            });
        }
        EXPECT_EQ(message.rfind("設定を保存できません（'" + Path() + ".tmp.", 0), 0u) << message;
        EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
        EXPECT_EQ(message.find("PosY"), std::string::npos) << message;
        EXPECT_EQ(message.find("PosX"), std::string::npos) << message;
        EXPECT_EQ(shown, c.firstRun ? std::vector<std::string>{kRegistering} : std::vector<std::string>{});
        if (c.firstRun) {
            EXPECT_FALSE(std::filesystem::exists(Path()));
        } else {
            EXPECT_EQ(ReadFile(Path()), before);
        }
    }
}
#endif
