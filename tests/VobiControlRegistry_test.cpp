// The "Config" block codec and the registry store, on a hive in a temporary
// XDG_CONFIG_HOME.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "config/VobiControlRegistry.h"
#include "platform/Errors.h"
#include "platform/MessageDialogs.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "platform/Screen.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"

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

// The clock window as the store sees it: a plain rectangle, starting at the
// design bounds of the window's layout.
struct Rect : TWindowBounds {
    int32_t left = 324, top = 172, width = 216, height = 183;
    int32_t Left() const override { return left; }
    int32_t Top() const override { return top; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void SetLeft(int32_t v) override { left = v; }
    void SetTop(int32_t v) override { top = v; }
    void SetWidth(int32_t v) override { width = v; }
    void SetHeight(int32_t v) override { height = v; }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

Rect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    Rect r;
    r.left = left, r.top = top, r.width = width, r.height = height;
    return r;
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        configHome = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", home.path());
        platform::SetMessagePresenter([this](platform::MessageKind kind, const std::string& text) {
            EXPECT_EQ(kind, platform::MessageKind::Custom);
            shown.push_back(text);
        });
        SetScreen(1024, 768);
        Config = TConfig{};
    }

    void TearDown() override
    {
        platform::SetMessagePresenter({});
        platform::SetScreenSizeSource({});
        configHome.reset();
        Config = TConfig{};
    }

    static void SetScreen(int32_t width, int32_t height)
    {
        platform::SetScreenSizeSource([=] { return platform::ScreenSize{width, height}; });
    }

    std::string Path() const { return home.filePath("Ruvo/Tockabelle.reg"); }

    // A hive holding the key with these value lines.
    void WriteKey(const std::string& valueLines, const char* section = kSection)
    {
        std::filesystem::create_directories(home.filePath("Ruvo"));
        WriteFile(Path(), std::string(kHeader) + section + valueLines);
    }

    void Load()
    {
        TVobiRegistry store(window);
        store.ReadConfig();
    }

    void Save()
    {
        TVobiRegistry store(window);
        store.WriteConfig();
    }

    TemporaryFolder home;
    std::unique_ptr<ScopedEnvironment> configHome;
    std::vector<std::string> shown;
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
        Config = TConfig{};
        window = Rect{};
        SetScreen(c.screenWidth, c.screenHeight);

        Load();
        EXPECT_EQ(shown, std::vector<std::string>{kRegistering});
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(Config, DefaultConfig());
        // Written in this order, under the first run's spelling of the key.
        const std::string file = ReadFile(Path());
        EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\ruvo\\Tockabelle]"), std::string::npos);
        EXPECT_EQ(ValueNames(file),
                  (std::vector<std::string>{"PosX", "PosY", "Width", "Height", "Version", "Config"}));
        platform::Registry registry;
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
        Config = TConfig{};
        window = Rect{};
        Load();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(window, Bounds(100, 100, c.width, c.height));
        EXPECT_EQ(Config, DefaultConfig());
    }
}

TEST_F(StoreTest, SaveWritesInItsOrderAndLoadRestoresExactly)
{
    WriteKey("");
    window = Bounds(-50, -20, 300, 250);  // partly off the screen: kept as it is
    Config = Unusual();
    Config.WaveName = "/home/ユーザー/音 \"1\"\\alarm.wav";
    Config.AlarmMes = "起きて！ \"今すぐ\" \\ C:\\Temp";
    const TConfig saved = Config;
    Save();

    const std::string file = ReadFile(Path());
    EXPECT_EQ(ValueNames(file),
              (std::vector<std::string>{"PosY", "PosX", "Height", "Width", "Config", "WaveName", "AlarmMes"}));
    EXPECT_NE(file.find("\"PosX\"=dword:ffffffce"), std::string::npos);
    EXPECT_NE(file.find("\"PosY\"=dword:ffffffec"), std::string::npos);
    EXPECT_NE(file.find("01,00,00,00,01,00,00,00\n"), std::string::npos) << "both text slots hold 1";

    Config = TConfig{};
    window = Rect{};
    Load();
    EXPECT_EQ(window, Bounds(-50, -20, 300, 250));
    EXPECT_EQ(Config, saved);
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreTest, NoConfigValueKeepsTheZeroRecord)
{
    WriteKey(kPositionAndSize);
    Load();
    EXPECT_EQ(window, Bounds(10, 20, 30, 40));
    EXPECT_EQ(Config, TConfig{});
    EXPECT_TRUE(shown.empty());
}

TEST_F(StoreTest, TextsComeOnlyFromTheirOwnValues)
{
    // Slots set in the block, but no text values: the texts are empty.
    WriteKey(std::string(kPositionAndSize) +
             "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,00,00,00,00,00,00,"
             "05,06,07,08,09,0a,0b,0c\n");
    Config.WaveName = "old.wav";
    Config.AlarmMes = "old";
    Load();
    EXPECT_EQ(Config, DefaultConfig());
}

TEST_F(StoreTest, ShortConfigValueTakesOnlyItsBytes)
{
    WriteKey(std::string(kPositionAndSize) +
             "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,01,00,00,00\n");
    Config = Unusual();
    Load();
    TConfig expected = DefaultConfig();
    expected.AlarmOn = true;
    expected.AlarmHour = Unusual().AlarmHour;
    expected.AlarmMinute = Unusual().AlarmMinute;
    EXPECT_EQ(Config, expected);
}

// Each value takes effect before the next is read: a bad value stops the load
// with what came before it applied and nothing after it.
TEST_F(StoreTest, BadValueStopsTheLoadWhereItStands)
{
    const std::string posY = "\"PosY\"=dword:00000014\n", posX = "\"PosX\"=dword:0000000a\n",
                      height = "\"Height\"=dword:00000028\n", width = "\"Width\"=dword:0000001e\n",
                      config = "\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00\n";
    const Rect design;
    const struct {
        const char* name;
        std::string values;
        const char* message;
        Rect window;
        bool configRead;
    } cases[] = {
        {"no PosY", posX + height + width + config, "'PosY' のデータを取得できません", design, false},
        {"no PosX", posY + height + width + config, "'PosX' のデータを取得できません", Bounds(324, 20, 216, 183), false},
        {"PosX of text", posY + "\"PosX\"=\"10\"\n" + height + width, "'PosX' のデータ型が無効です",
         Bounds(324, 20, 216, 183), false},
        {"Height too long", posY + posX + "\"Height\"=hex(4):28,00,00,00,00\n" + width,
         "'Height' のデータサイズが無効です", Bounds(10, 20, 216, 183), false},
        {"no Width", posY + posX + height + config, "'Width' のデータを取得できません", Bounds(10, 20, 216, 40), false},
        {"Config of 40 bytes", posY + posX + height + width + "\"Config\"=hex:" + HexZeros(40) + "\n",
         "'Config' のデータサイズが無効です", Bounds(10, 20, 30, 40), false},
        {"Config of text", posY + posX + height + width + "\"Config\"=\"01000000\"\n", "'Config' のデータ型が無効です",
         Bounds(10, 20, 30, 40), false},
        {"WaveName of dword", posY + posX + height + width + config + "\"WaveName\"=dword:00000001\n",
         "'WaveName' のデータ型が無効です", Bounds(10, 20, 30, 40), true},
        {"AlarmMes of binary", posY + posX + height + width + config + "\"WaveName\"=\"a.wav\"\n\"AlarmMes\"=hex:41\n",
         "'AlarmMes' のデータ型が無効です", Bounds(10, 20, 30, 40), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(c.values);
        const std::string before = ReadFile(Path());
        window = Rect{};
        Config = Unusual();
        EXPECT_EQ(RegistryErrorOf([&] { Load(); }), c.message);
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(Config.Interval, c.configRead ? 1000 : Unusual().Interval);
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

TEST_F(StoreTest, UnwritableKeyEndsTheProgramAfterTheFailureMessage)
{
    WriteKey(kPositionAndSize);
    const std::string before = ReadFile(Path());
    const std::string temporary = platform::RegistryHive(Path()).TemporaryPath();
    if (::geteuid() == 0) {
        // Root writes whatever the permission bits say; a directory where the
        // next version of the file would go stops it all the same.
        ASSERT_EQ(::mkdir(temporary.c_str(), 0755), 0);
    } else {
        ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
    }
    EXPECT_THROW(Load(), platform::ProgramExit);
    EXPECT_EQ(shown, std::vector<std::string>{kRegisterFailed});
    EXPECT_EQ(window, Rect{});
    EXPECT_EQ(Config, TConfig{});
    EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(StoreTest, SaveCreatesTheKeyAgainWhenItHasGoneAway)
{
    Load();  // first run
    ASSERT_TRUE(std::filesystem::remove(Path()));
    window = Bounds(1, 2, 3, 4);
    Config.AlarmMes = "まだ";
    Save();
    const std::string file = ReadFile(Path());
    EXPECT_EQ(ValueNames(file),
              (std::vector<std::string>{"PosY", "PosX", "Height", "Width", "Config", "WaveName", "AlarmMes"}))
        << "Version is written by the first run only";
    shown.clear();
    window = Rect{};
    Config = TConfig{};
    Load();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(window, Bounds(1, 2, 3, 4));
    EXPECT_EQ(Config.AlarmMes, "まだ");
}

TEST_F(StoreTest, DamagedHiveStopsTheLoadAndTheNextSaveKeepsACopy)
{
    WriteKey(std::string(kPositionAndSize) + "\"Config\"=hex:01,00,00,\\\n");  // cut off mid-value
    const std::string damaged = ReadFile(Path());

    EXPECT_EQ(RegistryErrorOf([&] { Load(); }),
              "レジストリファイル '" + Path() + "' の 8 行目が壊れています（データが途中で終わっています）");
    EXPECT_TRUE(shown.empty()) << "a damaged store is not a first run";
    EXPECT_EQ(window, Rect{});
    EXPECT_EQ(ReadFile(Path()), damaged);

    window = Bounds(5, 6, 70, 80);
    Config = DefaultConfig();
    Save();
    EXPECT_EQ(ReadFile(Path() + ".damaged"), damaged);
    window = Rect{};
    Config = TConfig{};
    Load();
    EXPECT_EQ(window, Bounds(5, 6, 70, 80));
    EXPECT_EQ(Config, DefaultConfig());
    EXPECT_TRUE(shown.empty());
}
