// The file hive behind platform::Registry: its syntax, typed reads, atomic
// replacement, unwritable and damaged files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Errors.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"

using platform::Registry;
using platform::RegistryError;
using platform::RegistryHive;

namespace {

constexpr const char* kKey = "Software\\Ruvo\\Tockabelle";
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n";

// The message of the RegistryError the action throws ("" when none).
template <typename Action>
std::string ErrorOf(Action action)
{
    try {
        action();
    } catch (const RegistryError& error) {
        return error.what();
    }
    return "";
}

class RegistryHiveTest : public ::testing::Test {
protected:
    std::string Path() const { return dir.filePath("Ruvo/Tockabelle.reg"); }

    // The hive file holding one key with the given value lines.
    void WriteKey(const std::string& valueLines)
    {
        ASSERT_EQ(::mkdir(dir.filePath("Ruvo").c_str(), 0755), 0);
        WriteFile(Path(), std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n" + valueLines);
    }

    std::shared_ptr<RegistryHive> hive() { return std::make_shared<RegistryHive>(Path()); }

    // Makes the hive unwritable. Root may write whatever the permission bits
    // say, so then a directory takes the place of the temporary file.
    void MakeUnwritable(const RegistryHive& h)
    {
        if (::geteuid() == 0) {
            ASSERT_EQ(::mkdir(h.TemporaryPath().c_str(), 0755), 0);
        } else {
            ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
        }
    }

    TemporaryFolder dir;
};

}  // namespace

TEST_F(RegistryHiveTest, WritesRegistryExportSyntaxAndReadsItBack)
{
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 100);
    registry.WriteInteger("PosY", -20);
    registry.WriteString("Version", "1042");
    registry.WriteString("AlarmMes", "起きて \"今\" C:\\wave");
    const uint8_t bytes[3] = {0x01, 0x00, 0xff};
    registry.WriteBinaryData("Small", bytes, sizeof bytes);
    registry.WriteBinaryData("Empty", bytes, 0);
    registry.CloseKey();

    EXPECT_EQ(ReadFile(Path()), std::string(kHeader) +
                                    "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n"
                                    "\"PosX\"=dword:00000064\n"
                                    "\"PosY\"=dword:ffffffec\n"
                                    "\"Version\"=\"1042\"\n"
                                    "\"AlarmMes\"=\"起きて \\\"今\\\" C:\\\\wave\"\n"
                                    "\"Small\"=hex:01,00,ff\n"
                                    "\"Empty\"=hex:\n");

    Registry again(hive());
    ASSERT_TRUE(again.OpenKey(kKey, false));
    EXPECT_EQ(again.ReadInteger("PosX"), 100);
    EXPECT_EQ(again.ReadInteger("PosY"), -20);
    EXPECT_EQ(again.ReadString("Version"), "1042");
    EXPECT_EQ(again.ReadString("AlarmMes"), "起きて \"今\" C:\\wave");
    uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(again.ReadBinaryData("Small", buffer, sizeof buffer), 3u);
    EXPECT_EQ(buffer[2], 0xff);
    EXPECT_EQ(buffer[3], 9);  // the rest of the buffer is left alone
    EXPECT_EQ(again.ReadBinaryData("Empty", buffer, sizeof buffer), 0u);
    EXPECT_EQ(again.ReadBinaryData("Missing", buffer, sizeof buffer), 0u);
    EXPECT_FALSE(again.ValueExists("Missing"));
    EXPECT_TRUE(again.ValueExists("posx"));  // value names ignore case too
}

TEST_F(RegistryHiveTest, LongBinaryWrapsAndTextWithLineBreaksRoundTrip)
{
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    std::vector<uint8_t> bytes(100);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    registry.WriteBinaryData("Long", bytes.data(), bytes.size());
    registry.WriteString("Lines", "一行目\r\n二行目\t終わり");

    const std::string file = ReadFile(Path());
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(file.find("\"Lines\"=hex(1):"), std::string::npos);

    Registry again(hive());
    ASSERT_TRUE(again.OpenKey(kKey, false));
    std::vector<uint8_t> back(100);
    EXPECT_EQ(again.ReadBinaryData("Long", back.data(), back.size()), 100u);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(again.ReadString("Lines"), "一行目\r\n二行目\t終わり");
}

TEST_F(RegistryHiveTest, TypedReadFailuresNameTheValue)
{
    WriteKey("\"Dword\"=dword:00000001\n"
             "\"Text\"=\"abc\"\n"
             "\"Bin4\"=hex:01,02,03,04\n"
             "\"Bin5\"=hex:01,02,03,04,05\n"
             "\"Short\"=hex(4):01,02\n"
             "\"Long\"=hex(4):01,02,03,04,05\n"
             "\"Multi\"=hex(7):41,00,00,00\n");
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    uint8_t buffer[4];
    const struct {
        const char* name;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"missing integer", [&] { registry.ReadInteger("Nope"); }, "'Nope' のデータを取得できません"},
        {"text as integer", [&] { registry.ReadInteger("Text"); }, "'Text' のデータ型が無効です"},
        {"binary as integer", [&] { registry.ReadInteger("Bin4"); }, "'Bin4' のデータ型が無効です"},
        {"short dword", [&] { registry.ReadInteger("Short"); }, "'Short' のデータサイズが無効です"},
        {"long dword", [&] { registry.ReadInteger("Long"); }, "'Long' のデータサイズが無効です"},
        {"missing text", [&] { registry.ReadString("Nope"); }, "'Nope' のデータを取得できません"},
        {"integer as text", [&] { registry.ReadString("Dword"); }, "'Dword' のデータ型が無効です"},
        {"multi-string as text", [&] { registry.ReadString("Multi"); }, "'Multi' のデータ型が無効です"},
        {"text as binary", [&] { registry.ReadBinaryData("Text", buffer, 4); }, "'Text' のデータ型が無効です"},
        {"integer as binary", [&] { registry.ReadBinaryData("Dword", buffer, 4); }, "'Dword' のデータ型が無効です"},
        {"binary too large", [&] { registry.ReadBinaryData("Bin5", buffer, 4); }, "'Bin5' のデータサイズが無効です"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.read), c.message) << c.name;
    EXPECT_EQ(registry.ReadBinaryData("Bin4", buffer, 4), 4u);  // exactly the buffer's size is fine
}

TEST_F(RegistryHiveTest, KeyPathsIgnoreCaseAndOtherContentIsKept)
{
    ASSERT_EQ(::mkdir(dir.filePath("Ruvo").c_str(), 0755), 0);
    WriteFile(Path(), std::string("\xEF\xBB\xBF") + kHeader +
                          "\r\n"
                          "; kept by hand\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                          "@=\"default\"\r\n"
                          "\r\n"
                          "[hkey_current_user\\SOFTWARE\\ruvo\\TOCKABELLE]\r\n"
                          "\"PosX\"=DWORD:0000000A\r\n"
                          "\"List\"=hex(7):41,00,00,00,\\\r\n"
                          "  00,00\r\n"
                          "\"Wide\"=hex(1):77,8d,4d,30,00,00\r\n");
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey("software\\RUVO\\tockabelle", false));
    EXPECT_EQ(registry.ReadInteger("POSX"), 10);
    EXPECT_EQ(registry.ReadString("Wide"), "起き");
    registry.WriteInteger("posx", 11);
    registry.CloseKey();
    EXPECT_TRUE(registry.OpenKey("Software", false)) << "a parent of a stored key exists";
    EXPECT_FALSE(registry.OpenKey("Software\\Ruvo\\Other", false));

    EXPECT_EQ(ReadFile(Path()), std::string(kHeader) +
                                    "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
                                    "@=\"default\"\n"
                                    "\n[hkey_current_user\\SOFTWARE\\ruvo\\TOCKABELLE]\n"
                                    "\"PosX\"=dword:0000000b\n"
                                    "\"List\"=hex(7):41,00,00,00,00,00\n"
                                    "\"Wide\"=\"起き\"\n");
}

TEST_F(RegistryHiveTest, MissingFileOrKeyDoesNotOpenAndCreatesNothing)
{
    Registry registry(hive());
    EXPECT_FALSE(registry.OpenKey(kKey, false));
    EXPECT_FALSE(std::filesystem::exists(Path()));
    ASSERT_TRUE(registry.OpenKey("Software\\ruvo\\Tockabelle", true));  // creates the folder too
    EXPECT_EQ(ReadFile(Path()), std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\ruvo\\Tockabelle]\n");
    EXPECT_FALSE(registry.OpenKey("Software\\Ruvo\\Elsewhere", false));
    EXPECT_FALSE(registry.OpenKey("", true));
    EXPECT_FALSE(registry.OpenKey("Software\\\\Ruvo", true));
}

TEST_F(RegistryHiveTest, UnwritableFileCannotBeOpenedForFullAccess)
{
    WriteKey("\"PosX\"=dword:00000001\n");
    const std::string before = ReadFile(Path());
    auto h = hive();
    MakeUnwritable(*h);
    Registry registry(h);
    EXPECT_FALSE(registry.OpenKey(kKey, false));
    EXPECT_FALSE(registry.OpenKey(kKey, true));
    EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(RegistryHiveTest, FailedWriteKeepsEverythingWrittenBefore)
{
    auto h = hive();
    Registry registry(h);
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosY", 5);
    const std::string before = ReadFile(Path());
    ASSERT_EQ(::mkdir(h->TemporaryPath().c_str(), 0755), 0);  // the next version cannot be written
    EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("PosX", 6); }), "'PosX' のデータを書き込めません");
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_EQ(registry.ReadInteger("PosY"), 5);
    EXPECT_FALSE(registry.ValueExists("PosX"));
}

TEST_F(RegistryHiveTest, WriteToAKeyRemovedSinceOpeningFails)
{
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    ASSERT_TRUE(std::filesystem::remove(Path()));
    EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("PosX", 1); }), "'PosX' のデータを書き込めません");
    EXPECT_EQ(ErrorOf([&] { registry.ReadInteger("PosX"); }), "'PosX' のデータを取得できません");
}

TEST_F(RegistryHiveTest, DamagedFileIsAnErrorNamingFileAndLine)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n";
    const struct {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"empty file", "", 1},
        {"wrong header", "REGEDIT4\n" + key, 1},
        {"binary garbage", std::string(kHeader) + "\n" + key + "\"PosX\"=dword:0000\x01\x02\xff\n", 4},
        {"UTF-16 export", std::string("\xff\xfeW\0i\0n\0", 8), 1},
        {"unclosed key", std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\n", 2},
        {"value before any key", std::string(kHeader) + "\"PosX\"=dword:00000064\n", 2},
        {"unclosed text", std::string(kHeader) + key + "\"Version\"=\"10\n", 3},
        {"unknown escape", std::string(kHeader) + key + "\"Version\"=\"a\\tb\"\n", 3},
        {"truncated dword", std::string(kHeader) + key + "\"PosX\"=dword:0000006\n", 3},
        {"bad hex byte", std::string(kHeader) + key + "\"Config\"=hex:01,0g\n", 3},
        {"truncated hex list", std::string(kHeader) + key + "\"Config\"=hex:01,02,\\\n  03,\\\n", 4},
        {"missing '='", std::string(kHeader) + key + "\"PosX\" dword:00000064\n", 3},
        {"unknown data", std::string(kHeader) + key + "\"PosX\"=qword:1\n", 3},
        {"stray line", std::string(kHeader) + key + "PosX=1\n", 3},
        {"odd UTF-16 text", std::string(kHeader) + key + "\"Text\"=hex(1):41,00,42\n", 3},
    };
    for (const auto& c : cases) {
        TemporaryFolder here;
        const std::string path = here.filePath("Tockabelle.reg");
        WriteFile(path, c.text);
        Registry registry(std::make_shared<RegistryHive>(path));
        const std::string message = ErrorOf([&] { registry.OpenKey(kKey, false); });
        EXPECT_EQ(message.rfind("レジストリファイル '" + path + "' の " + std::to_string(c.line) + " 行目が壊れています", 0), 0u)
            << c.name << ": " << message;
        EXPECT_EQ(ReadFile(path), c.text) << c.name;
    }
}

TEST_F(RegistryHiveTest, CreatingOnADamagedFileKeepsItAsideAndStartsAfresh)
{
    WriteKey("\"PosX\"=dword:00000064\n\"Config\"=hex:01,02,\\\n");
    const std::string damaged = ReadFile(Path());
    ASSERT_EQ(::mkdir((Path() + ".damaged").c_str(), 0755), 0);  // an earlier copy is never replaced

    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 7);
    registry.CloseKey();

    EXPECT_EQ(ReadFile(Path() + ".damaged.2"), damaged);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 7);
}

TEST_F(RegistryHiveTest, DefaultPathFollowsXdgConfigHome)
{
    const char* homeVariable = std::getenv("HOME");
    const std::string home = homeVariable ? homeVariable : "";
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config/");
        EXPECT_EQ(RegistryHive::DefaultPath(), "/somewhere/config/Ruvo/Tockabelle.reg");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/is/ignored");
        EXPECT_EQ(RegistryHive::DefaultPath(), home + "/.config/Ruvo/Tockabelle.reg");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(RegistryHive::DefaultPath(), home + "/.config/Ruvo/Tockabelle.reg");
    }
}
