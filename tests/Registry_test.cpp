// The file hive behind platform::Registry: its syntax, typed reads, texts,
// Windows exports, saves that land whole or not at all (failures with their
// reason, kills at any moment, stale temporary files), unwritable, damaged
// and oversized files.

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sstream>

#include "core/store/Registry.h"
#include "core/store/RegistryHive.h"
#include "core/system/Errors.h"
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
        ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
        WriteFile(Path(), std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n" + valueLines);
    }

    std::shared_ptr<RegistryHive> hive() { return std::make_shared<RegistryHive>(Path()); }

    // Makes the hive unwritable. Root may write whatever the permission bits
    // say, so then a directory takes the place of the temporary file.
    // On Windows the read-only attribute is left alone and the directory is used too.
    void MakeUnwritable(const RegistryHive& h)
    {
#ifndef _WIN32
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
            return;
        }
#endif
        ASSERT_TRUE(std::filesystem::create_directory(h.TemporaryPath()));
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
    registry.Flush();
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
    registry.Flush();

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
    ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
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
    registry.Flush();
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
    EXPECT_FALSE(registry.OpenKey("", true));
    EXPECT_FALSE(registry.OpenKey("Software\\\\Ruvo", true));
}

TEST_F(RegistryHiveTest, CreatedKeyAndItsValuesReachTheFileTogetherAtFlush)
{
    // A first run killed between creating the key and storing its values
    // (closing without Flush is the same for the file) leaves no key behind:
    // the next start is a first run again, not a start with a half-made key.
    {
        Registry firstRun(hive());
        ASSERT_TRUE(firstRun.OpenKey("Software\\ruvo\\Tockabelle", true));
        firstRun.WriteInteger("PosX", 100);
        EXPECT_EQ(firstRun.ReadInteger("PosX"), 100) << "reads see what was written";
        EXPECT_FALSE(std::filesystem::exists(Path()));
    }
    Registry registry(hive());
    EXPECT_FALSE(registry.OpenKey(kKey, false));

    ASSERT_TRUE(registry.OpenKey("Software\\ruvo\\Tockabelle", true));
    registry.WriteInteger("PosX", 100);
    registry.Flush();
    registry.WriteInteger("PosY", 100);
    registry.CloseKey();  // PosY was never flushed
    EXPECT_EQ(ReadFile(Path()), std::string(kHeader) +
                                    "\n[HKEY_CURRENT_USER\\Software\\ruvo\\Tockabelle]\n"
                                    "\"PosX\"=dword:00000064\n");

    ASSERT_TRUE(registry.OpenKey("Software\\Ruvo\\Empty", true));
    registry.Flush();  // a key created without values is still created
    registry.CloseKey();
    EXPECT_TRUE(Registry(hive()).OpenKey("software\\ruvo\\empty", false));
    EXPECT_NE(ReadFile(Path()).find("[HKEY_CURRENT_USER\\Software\\ruvo\\Empty]"), std::string::npos)
        << "the parent keeps the spelling it has in the file";
}

TEST_F(RegistryHiveTest, ReadsComeFromTheCopyReadWhenTheKeyOpened)
{
    WriteKey("\"PosX\"=dword:00000001\n\"PosY\"=dword:00000002\n");
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    // The file is read once per opening, not once per value.
    WriteFile(Path(), "no longer a registry file");
    EXPECT_EQ(registry.ReadInteger("PosX"), 1);
    EXPECT_EQ(registry.ReadInteger("PosY"), 2);
}

// A store the user may read but not write runs: its key opens for reading,
// and every save says why it cannot be stored.
TEST_F(RegistryHiveTest, UnwritableFileIsReadAndEverySaveSaysWhy)
{
    WriteKey("\"PosX\"=dword:00000001\n");
    const std::string before = ReadFile(Path());
    auto h = hive();
    MakeUnwritable(*h);
    Registry registry(h);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 1);
    registry.WriteInteger("PosX", 2);
    const std::string why = "'" + Path() + "' に書き込めません: ";
    EXPECT_EQ(ErrorOf([&] { registry.Flush(); }).rfind(why, 0), 0u);
    // Opening to create, as a save does, fails with the same cause.
    EXPECT_FALSE(registry.OpenKey(kKey, true));
    EXPECT_EQ(registry.OpenFailure().rfind(why, 0), 0u) << registry.OpenFailure();
    EXPECT_EQ(ReadFile(Path()), before);
}

// Only a file that is no export at all cannot be read: its first line is not
// the header.
TEST_F(RegistryHiveTest, FileWithoutTheHeaderIsAnErrorNamingFileAndLine)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n\"PosX\"=dword:00000064\n";
    const struct {
        const char* name;
        std::string text;
        int line;
    } cases[] = {
        {"empty file", "", 1},
        {"wrong header", "REGEDIT4\n" + key, 1},
        {"no header", key, 1},
        {"binary garbage", "\x7f" "ELF\x02\x01\x01\0\n" + key, 1},
        {"UTF-16 export", std::string("\xff\xfeW\0i\0n\0", 8), 1},
        {"UTF-16 cut in the middle of a unit", std::string("\xff\xfeW\0i\0\n\0\n\0x", 11), 3},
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

// One line that cannot be read costs the one value it held: every other value
// reads, the lines are named with the file, and the save keeps the file as it
// was before it writes what could be read with the new values. What editors
// and copy commands leave in an export (other line ends, a byte-order mark at
// the start of a line, two exports joined, a Ctrl+Z at the end) reads as it is.
TEST_F(RegistryHiveTest, LineThatCannotBeReadCostsOnlyItsValue)
{
    const std::string header = "Windows Registry Editor Version 5.00";
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]";
    // Lines 1 to 6; the case's lines follow from line 7, then "After".
    auto storeWith = [&](const std::string& lines) {
        return header + "\n\n" + key + "\n\"Before\"=dword:00000001\n\"Bin\"=hex:01,02,\\\n  03\n" + lines +
               "\"After\"=\"last\"\n";
    };
    auto joined = [](std::string text, const std::string& end) {
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size()) text.replace(at, 1, end);
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::vector<int> skipped;  // line numbers
        const char* reason;        // of the first
        std::vector<std::string> lost;
        const char* okKey = nullptr;  // the key that holds "Ok" = 3
    } cases[] = {
        // Lines that do not read.
        {"nine-digit dword", storeWith("\"PosX\"=dword:000000064\n"), {7}, "dword のデータは16進数8桁です", {"PosX"}},
        {"blank after dword:", storeWith("\"PosX\"=dword: 000000dc\n"), {7}, "dword のデータは16進数8桁です", {"PosX"}},
        {"NUL in a line", storeWith(std::string("\"PosX\"=dword:0000") + '\0' + "064\n"), {7}, "テキストではありません", {"PosX"}},
        {"control characters", storeWith("\"PosX\"=dword:0000\x01\x02\xff\n"), {7}, "テキストではありません", {"PosX"}},
        {"unclosed text", storeWith("\"Version\"=\"10\n"), {7}, "文字列が閉じていません", {"Version"}},
        {"unknown escape", storeWith("\"Version\"=\"a\\tb\"\n"), {7}, "文字列のエスケープが不正です", {"Version"}},
        {"short dword", storeWith("\"PosX\"=dword:0000006\n"), {7}, "dword のデータは16進数8桁です", {"PosX"}},
        {"bad hex byte", storeWith("\"Config\"=hex:01,0g\n"), {7}, "16進数のデータが不正です", {"Config"}},
        {"bad byte in a continued list, its other lines skipped with it",
         storeWith("\"Config\"=hex:01,02,\\\n  0x,04,\\\n  05\n"), {8}, "16進数のデータが不正です", {"Config"}},
        {"missing '='", storeWith("\"PosX\" dword:00000064\n"), {7}, "値の名前の後に '=' がありません", {"PosX"}},
        {"unknown data", storeWith("\"PosX\"=qword:1\n"), {7}, "値のデータの形式が不正です", {"PosX"}},
        {"stray line", storeWith("PosX=1\n"), {7}, "行の形式が不正です", {}},
        {"odd UTF-16 text", storeWith("\"Text\"=hex(1):41,00,42\n"), {7}, "文字列のデータが UTF-16 ではありません", {"Text"}},
        {"three bad lines", storeWith("\"PosX\"=dword:1\n\"PosY\"=dword:2\n\"Ok\"=dword:00000003\n\"Width\"=\n"),
         {7, 8, 10}, "dword のデータは16進数8桁です", {"PosX", "PosY", "Width"}},
        {"hex list cut off at the end", storeWith("") + "\"Config\"=hex:01,02,\\\n", {8}, "データが途中で終わっています",
         {"Config"}},
        {"unreadable key line: its values go with it",
         storeWith("[HKEY_CURRENT_USER\\Software\\Other\n\"PosX\"=dword:00000001\n" + key + "\n"), {7},
         "キーの行が ']' で閉じていません", {"PosX"}},
        {"value before any key", header + "\n\"PosX\"=dword:00000064\n" + key +
                                     "\n\"Before\"=dword:00000001\n\"Bin\"=hex:01,02,03\n\"After\"=\"last\"\n",
         {2}, "キーの前に値があります", {"PosX"}},
        // What editors leave: read as it is.
        {"CRLF line ends", joined(storeWith("\"Ok\"=dword:00000003\n"), "\r\n"), {}, "", {}, kKey},
        {"CR line ends", joined(storeWith("\"Ok\"=dword:00000003\n"), "\r"), {}, "", {}, kKey},
        {"Ctrl+Z at the end", storeWith("\"Ok\"=dword:00000003\n") + "\x1a", {}, "", {}, kKey},
        {"Ctrl+Z after the last line without its end", storeWith("") + "\"Ok\"=dword:00000003\x1a", {}, "", {}, kKey},
        {"byte-order mark at the start of a line", storeWith("\xEF\xBB\xBF\"Ok\"=dword:00000003\n"), {}, "", {}, kKey},
        {"two exports joined", storeWith("") + "\xEF\xBB\xBF" + header + "\n\n[HKEY_CURRENT_USER\\Software\\Other]\n" +
                                   "\"Ok\"=dword:00000003\n",
         {}, "", {}, "Software\\Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        dir.swap(here);
        WriteKey("");
        WriteFile(Path(), c.text);

        Registry registry(hive());
        ASSERT_TRUE(registry.OpenKey(kKey, false));
        const std::string unread = registry.UnreadLines();
        if (c.skipped.empty()) {
            EXPECT_EQ(unread, "");
        } else {
            EXPECT_EQ(unread.rfind("レジストリファイル '" + Path() + "' の " + std::to_string(c.skipped[0]) +
                                       " 行目が壊れています（" + c.reason + "）",
                                   0),
                      0u)
                << unread;
            for (std::size_t i = 1; i < c.skipped.size(); ++i)
                EXPECT_NE(unread.find("\n" + std::to_string(c.skipped[i]) + " 行目が壊れています（"), std::string::npos)
                    << unread;
        }
        auto expectOthers = [&](Registry& r) {
            EXPECT_EQ(r.ReadInteger("Before"), 1);
            uint8_t bytes[3] = {};
            EXPECT_EQ(r.ReadBinaryData("Bin", bytes, 3), 3u);
            EXPECT_EQ(bytes[2], 3);
            EXPECT_EQ(r.ReadString("After"), "last");
            for (const std::string& name : c.lost) EXPECT_FALSE(r.ValueExists(name)) << name;
        };
        expectOthers(registry);
        if (c.okKey) {
            Registry holder(hive());
            ASSERT_TRUE(holder.OpenKey(c.okKey, false));
            EXPECT_EQ(holder.ReadInteger("Ok"), 3);
        }
        EXPECT_EQ(ReadFile(Path()), c.text) << "reading changes nothing";

        // The save keeps the file as it was and writes every value that read.
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        registry.WriteInteger("New", 7);
        registry.Flush();
        registry.CloseKey();
        EXPECT_EQ(std::filesystem::exists(Path() + ".damaged"), !c.skipped.empty());
        if (!c.skipped.empty()) {
            EXPECT_EQ(ReadFile(Path() + ".damaged"), c.text);
        }
        Registry again(hive());
        ASSERT_TRUE(again.OpenKey(kKey, false));
        EXPECT_EQ(again.UnreadLines(), "");
        expectOthers(again);
        EXPECT_EQ(again.ReadInteger("New"), 7);
    }
}

// A file of many bad lines is named by its first ten and how many more.
TEST_F(RegistryHiveTest, ManyBadLinesAreNamedByTheFirstTenAndACount)
{
    std::string lines = "\"PosX\"=dword:00000001\n";
    for (int i = 0; i < 250; ++i) lines += "x\n";
    WriteKey(lines);
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 1);
    const std::string unread = registry.UnreadLines();
    EXPECT_EQ(unread.rfind("レジストリファイル '" + Path() + "' の 5 行目が壊れています（行の形式が不正です）\n6 行目が壊れています", 0), 0u)
        << unread;
    EXPECT_NE(unread.find("\n14 行目が壊れています（行の形式が不正です）\nほかに壊れている行: 240"), std::string::npos) << unread;
    EXPECT_EQ(unread.find("15 行目"), std::string::npos) << unread;
}

// A store whose key line cannot be read is not a store without the key:
// opening it throws rather than answering "missing", which would start a
// first run over it.
TEST_F(RegistryHiveTest, KeyLineThatCannotBeReadIsNoMissingKey)
{
    WriteKey("");
    const std::string text = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle\n\"PosX\"=dword:00000001\n";
    WriteFile(Path(), text);
    Registry registry(hive());
    EXPECT_EQ(ErrorOf([&] { registry.OpenKey(kKey, false); }),
              "レジストリファイル '" + Path() + "' の 3 行目が壊れています（キーの行が ']' で閉じていません）");
    EXPECT_EQ(ReadFile(Path()), text);
}

TEST_F(RegistryHiveTest, FolderInTheFilesPlaceIsNoStore)
{
    ASSERT_TRUE(std::filesystem::create_directories(Path()));
    Registry registry(hive());
    const std::string message = ErrorOf([&] { registry.OpenKey(kKey, false); });
    EXPECT_EQ(message, "レジストリファイル '" + Path() + "' の 1 行目が壊れています（通常のファイルではありません）");
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(RegistryHiveTest, CreatingOnADamagedFileKeepsItAsideAndStartsAfresh)
{
    WriteKey("\"PosX\"=dword:00000064\n");
    const std::string damaged = "REGEDIT4\n" + ReadFile(Path());
    WriteFile(Path(), damaged);
    ASSERT_TRUE(std::filesystem::create_directory(Path() + ".damaged"));  // an earlier copy is never replaced

    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 7);
    registry.CloseKey();  // nothing saved: the damaged file stays as it is
    EXPECT_EQ(ReadFile(Path()), damaged);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".damaged.2"));

    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 7);
    registry.Flush();
    registry.CloseKey();

    EXPECT_EQ(ReadFile(Path() + ".damaged.2"), damaged);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 7);
}

#ifdef _WIN32
TEST_F(RegistryHiveTest, DefaultPathIsInTheRoamingApplicationData)
{
    {
        ScopedEnvironment appData("APPDATA", "C:\\Users\\\xE5\xA4\xAA\xE9\x83\x8E\\AppData\\Roaming\\");
        EXPECT_EQ(RegistryHive::DefaultPath(), "C:\\Users\\\xE5\xA4\xAA\xE9\x83\x8E\\AppData\\Roaming\\Ruvo\\Tockabelle.reg");
    }
    ScopedEnvironment appData("APPDATA", nullptr);
    ScopedEnvironment profile("USERPROFILE", "C:\\Users\\u");
    EXPECT_EQ(RegistryHive::DefaultPath(), "C:\\Users\\u\\AppData\\Roaming\\Ruvo\\Tockabelle.reg");
}
#else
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
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(RegistryHive::DefaultPath(), home + "/.config/Ruvo/Tockabelle.reg");
}
#endif

namespace {

// The names in the store's folder other than the store itself.
std::vector<std::string> OthersBeside(const std::string& path)
{
    const std::filesystem::path store(path);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(store.parent_path()))
        if (entry.path().filename() != store.filename()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}
#ifndef _WIN32
// Runs `action` in a child process and returns the text it hands back; the
// child may change what the parent must not (its user, its limits).
std::string InChild(const std::function<std::string()>& action)
{
    int pipe[2];
    if (::pipe(pipe) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const std::string text = action();
        (void)!::write(pipe[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}
#endif

std::string Utf16LeWithByteOrderMark(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

}  // namespace

// Another user, a file size limit and a child process: POSIX means.
#ifndef _WIN32
TEST_F(RegistryHiveTest, FailedSaveChangesNothingAndGivesTheSystemsReason)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const struct {
        const char* name;
        bool asNobody;                                 // root may write anywhere
        std::function<void(const RegistryHive&)> obstruct;  // after the key opened
        int error;
    } cases[] = {
        {"a folder stands where the temporary file goes", false,
         [](const RegistryHive& h) { ::mkdir(h.TemporaryPath().c_str(), 0755); }, EEXIST},
        {"the disk takes no more bytes", false,
         [](const RegistryHive&) {
             ::signal(SIGXFSZ, SIG_IGN);
             const rlimit small{16, 16};
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         EFBIG},
        {"the folder became read-only", true,
         [this](const RegistryHive&) { ::chmod(dir.filePath("Ruvo").c_str(), 0555); }, EACCES},
    };
    for (const auto& c : cases) {
        TemporaryFolder here;
        dir.swap(here);
        WriteKey("\"PosY\"=dword:00000001\n");
        const std::string before = ReadFile(Path());
        if (c.asNobody) {
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            ASSERT_EQ(::chown(dir.filePath("Ruvo").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const std::string message = InChild([&] {
            if (c.asNobody && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) return std::string("setuid");
            auto h = hive();
            Registry registry(h);
            if (!registry.OpenKey(kKey, true)) return std::string("not opened");
            c.obstruct(*h);
            registry.WriteInteger("PosY", 2);
            registry.WriteInteger("PosX", 3);
            return ErrorOf([&] { registry.Flush(); });
        });
        // The save as a whole failed: the message names its file and the
        // system's reason, and no value, since none was written.
        EXPECT_EQ(message.find("PosY"), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("'" + Path()), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(ReadFile(Path()), before) << c.name;
        const std::vector<std::string> others = OthersBeside(Path());
        EXPECT_TRUE(others.empty() || (c.error == EEXIST && others.size() == 1)) << c.name << ": " << Joined(others);
        ::chmod(dir.filePath("Ruvo").c_str(), 0755);
    }
}
#endif

#ifndef _WIN32
// A first run in a folder the user may not write: the key cannot be created,
// and the store says which file and why.
TEST_F(RegistryHiveTest, ReadOnlyFolderNamesTheFileAndTheCause)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.filePath("Ruvo").c_str(), 0555), 0);
    const std::string failure = InChild([&] {
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) return std::string("setuid");
        Registry registry(hive());
        if (registry.OpenKey(kKey, true)) return std::string("opened");
        return registry.OpenFailure();
    });
    ::chmod(dir.filePath("Ruvo").c_str(), 0755);
    EXPECT_EQ(failure, "'" + Path() + "' に書き込めません: " + std::strerror(EACCES));
    EXPECT_FALSE(std::filesystem::exists(Path()));
}
#endif

#ifndef _WIN32
namespace {

// Makes `folder` read-only for this process: as root a read-only bind mount
// in a mount namespace of its own (root writes through any mode), else the
// folder's mode. Nothing on success, else why not; the reason the system
// gives a write there is in `error`.
std::optional<std::string> MakeReadOnly(const std::string& folder, int& error)
{
    if (::geteuid() != 0) {
        error = EACCES;
        if (::chmod(folder.c_str(), 0555) != 0) return std::string("chmod: ") + std::strerror(errno);
        return std::nullopt;
    }
    error = EROFS;
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("mount: ") + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

// A store that can be read in a folder that cannot be written (a live
// system, a locked-down home): its values are read, nothing is written, and
// a save says why.
TEST_F(RegistryHiveTest, StoreInAReadOnlyFolderIsReadAndSaysWhyItCannotBeSaved)
{
    WriteKey("\"PosX\"=dword:00000005\n\"PosY\"=dword:123456789\n");
    const std::string before = ReadFile(Path());
    int error = 0;
    const std::string result = InChild([&] {
        if (const std::optional<std::string> why = MakeReadOnly(dir.filePath("Ruvo"), error)) return "skip " + *why;
        Registry registry(hive());
        if (!registry.OpenKey(kKey, false)) return "not opened: " + registry.OpenFailure();
        std::string answer = std::to_string(registry.ReadInteger("PosX")) + "|";
        registry.WriteInteger("PosX", 6);
        answer += ErrorOf([&] { registry.Flush(); }) + "|";
        (void)registry.OpenKey(kKey, true);
        return answer + registry.OpenFailure();
    });
    ::chmod(dir.filePath("Ruvo").c_str(), 0755);
    if (result.rfind("skip ", 0) == 0) GTEST_SKIP() << "no read-only folder can be made here: " << result.substr(5);
    MakeReadOnly(dir.filePath("Ruvo"), error);  // which reason the child met, EROFS or EACCES
    ::chmod(dir.filePath("Ruvo").c_str(), 0755);
    const std::string why = "'" + Path() + "' に書き込めません: " + std::strerror(error);
    EXPECT_EQ(result, "5|" + why + "|" + why);
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_TRUE(OthersBeside(Path()).empty()) << Joined(OthersBeside(Path()));
}
#endif

// A store damaged again and again keeps its newest few copies, whatever
// number the copies have reached.
TEST_F(RegistryHiveTest, OnlyTheNewestDamagedCopiesStay)
{
    WriteKey("\"PosX\"=dword:00000064\n\"PosY\"=dword:123456789\n");
    const std::string damaged = ReadFile(Path());
    const auto copy = [this](int n) { return Path() + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n)); };
    for (int n = 1; n <= 999; ++n)
        if (n != 3) WriteFile(copy(n), "copy " + std::to_string(n));
    ASSERT_TRUE(std::filesystem::create_directory(copy(3)));  // not the clock's: kept
    WriteFile(Path() + ".damaged.0017", "not the clock's either");

    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 7);
    EXPECT_EQ(ErrorOf([&] { registry.Flush(); }), "");
    registry.CloseKey();

    EXPECT_EQ(ReadFile(copy(1000)), damaged);
    std::vector<std::string> expected = {"Tockabelle.reg.damaged.0017", "Tockabelle.reg.damaged.3"};
    for (int n = 996; n <= 1000; ++n) expected.push_back("Tockabelle.reg.damaged." + std::to_string(n));
    std::vector<std::string> others = OthersBeside(Path());
    std::sort(others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(others, expected);
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 7);
}

#ifndef _WIN32
// Run by store_nolinks.sh on a file system without hard links (exFAT, FAT),
// which it mounts for the test: the damaged store is kept by a copy, and
// every save lands.
TEST(RegistryHiveWithoutLinks, DamagedStoreIsKeptByACopyAndTheSaveLands)
{
    const char* folder = std::getenv("TOCKABELLE_NOLINKS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "runs on a file system without links, through store_nolinks.sh";
    const std::string path = std::string(folder) + "/Ruvo/Tockabelle.reg";
    std::filesystem::create_directories(std::string(folder) + "/Ruvo");
    const std::string damaged = std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n"
                                "\"PosX\"=dword:00000064\n\"PosY\"=dword:123456789\n";
    WriteFile(path, damaged);
    for (int n = 2; n <= 7; ++n) WriteFile(path + ".damaged." + std::to_string(n), "older");
    ASSERT_NE(::link(path.c_str(), (path + ".link").c_str()), 0) << "this file system has links";

    for (int save = 1; save <= 2; ++save) {
        Registry registry(std::make_shared<RegistryHive>(path));
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        EXPECT_EQ(registry.ReadInteger("PosX"), 100);
        registry.WriteInteger("PosY", save);
        EXPECT_EQ(ErrorOf([&] { registry.Flush(); }), "") << "save " << save;
        registry.CloseKey();
        ASSERT_TRUE(registry.OpenKey(kKey, false));
        EXPECT_EQ(registry.ReadInteger("PosY"), save);
    }
    // The first save kept the damaged store; the second had nothing damaged.
    EXPECT_EQ(ReadFile(path + ".damaged.8"), damaged);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged.9"));
    std::vector<std::string> others = OthersBeside(path);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<std::string>{"Tockabelle.reg.damaged.4", "Tockabelle.reg.damaged.5", "Tockabelle.reg.damaged.6",
                                                "Tockabelle.reg.damaged.7", "Tockabelle.reg.damaged.8"}));
}
#endif

TEST_F(RegistryHiveTest, EveryTextComesBackAsItWas)
{
    const struct {
        const char* name;
        std::string written;
        std::string read;
    } cases[] = {
        {"DEL", "Wake\x7fup", "Wake\x7fup"},
        {"byte-order mark first", "\xEF\xBB\xBF" "おはよう", "\xEF\xBB\xBF" "おはよう"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"quotes and backslashes", "\"C:\\\\\" \\\"", "\"C:\\\\\" \\\""},
        {"ends in a backslash", "C:\\wave\\", "C:\\wave\\"},
        {"line breaks", "a\r\nb\nc\r", "a\r\nb\nc\r"},
        {"tab first", "\tx", "\tx"},
        {"other controls", "\x01\x1b[0m\x1f", "\x01\x1b[0m\x1f"},
        {"C1 control", "\xC2\x85", "\xC2\x85"},
        {"Japanese", "目覚まし時計「起きて」", "目覚まし時計「起きて」"},
        {"beyond 16 bits", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"empty", "", ""},
        {"blanks around", "  x  ", "  x  "},
        {"looks like a comment", "; x", "; x"},
        {"looks like a key", "[HKEY_CURRENT_USER\\X]", "[HKEY_CURRENT_USER\\X]"},
        {"looks like data", "=hex:01,\\", "=hex:01,\\"},
        // Not typed, but must not spoil the file:
        {"not UTF-8", "a\xFF" "b\xE3\x81", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"NUL ends the text", std::string("ab\0cd", 5), "ab"},
    };
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    for (const auto& c : cases) registry.WriteString(c.name, c.written);
    registry.Flush();

    Registry again(hive());
    ASSERT_TRUE(again.OpenKey(kKey, false));
    for (const auto& c : cases) EXPECT_EQ(again.ReadString(c.name), c.read) << c.name;
}

TEST_F(RegistryHiveTest, ReadsAWindowsExportAsItIsAndSavesUtf8)
{
    ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
    WriteFile(Path(), Utf16LeWithByteOrderMark(
                          u"Windows Registry Editor Version 5.00\r\n"
                          u"\r\n"
                          u"[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\r\n"
                          u"\"PosX\"=dword:00000064\r\n"
                          u"\"Config\"=hex:01,00,00,00,00,00,ff,00,01,00,00,00,e8,03,00,00,00,00,00,00,00,00,\\\r\n"
                          u"  00,00,00,00,00,00,00,00,00,00,00,00,00,00\r\n"
                          u"\"AlarmMes\"=\"起きて \\\"今\\\"\"\r\n"
                          u"\"WaveName\"=hex(1):43,00,3a,00,5c,00,77,00,61,00,76,00,0a,00,00,00\r\n"
                          u"\r\n"));
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    const uint8_t defaults[36] = {1, 0, 0, 0, 0, 0, 0xff, 0, 1, 0, 0, 0, 0xe8, 3};
    auto expectValues = [&](Registry& r) {
        EXPECT_EQ(r.ReadInteger("PosX"), 100);
        uint8_t block[36];
        ASSERT_EQ(r.ReadBinaryData("Config", block, sizeof block), 36u);
        EXPECT_EQ(std::memcmp(block, defaults, 36), 0);
        EXPECT_EQ(r.ReadString("AlarmMes"), "起きて \"今\"");
        EXPECT_EQ(r.ReadString("WaveName"), "C:\\wav\n");
    };
    expectValues(registry);
    registry.WriteInteger("PosY", 5);
    registry.Flush();

    const std::string saved = ReadFile(Path());
    EXPECT_EQ(saved.rfind(kHeader, 0), 0u) << "UTF-8 without a byte-order mark";
    EXPECT_EQ(saved.find('\r'), std::string::npos);
    Registry again(hive());
    ASSERT_TRUE(again.OpenKey(kKey, false));
    expectValues(again);
    EXPECT_EQ(again.ReadInteger("PosY"), 5);
}

TEST_F(RegistryHiveTest, FileOverOneMebibyteIsDamagedWithoutBeingRead)
{
    // Header, key, one value, and comment lines up to the size.
    auto fileOf = [](std::size_t size) {
        std::string text = std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n\"PosX\"=dword:00000001\n";
        while (text.size() < size) {
            const std::size_t line = std::min<std::size_t>(size - text.size(), 100);
            text += line == 1 ? std::string("\n") : ";" + std::string(line - 2, 'x') + "\n";
        }
        return text;
    };
    ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));

    WriteFile(Path(), fileOf(1 << 20));
    ASSERT_EQ(ReadFile(Path()).size(), std::size_t(1) << 20);
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, false)) << "exactly 1 MiB is still a store";
    EXPECT_EQ(registry.ReadInteger("PosX"), 1);
    registry.CloseKey();

    WriteFile(Path(), fileOf((1 << 20) + 1));
    EXPECT_NE(ErrorOf([&] { registry.OpenKey(kKey, false); }).find("1 行目が壊れています（1 MiB を超える"), std::string::npos);

    // A size that would exhaust memory if read, beyond 32 bits: the size alone
    // decides. (On Windows a file's end reserves its space, so less there.)
#ifdef _WIN32
    const std::uintmax_t huge = (std::uintmax_t(4) << 30) + 1;
#else
    const std::uintmax_t huge = std::uintmax_t(64) << 30;
#endif
    std::filesystem::resize_file(Path(), huge);
    EXPECT_NE(ErrorOf([&] { registry.OpenKey(kKey, false); }).find("1 MiB を超える"), std::string::npos);

    // The next save keeps it aside, as any damaged file.
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 2);
    registry.Flush();
    EXPECT_EQ(std::filesystem::file_size(Path() + ".damaged"), huge);
    EXPECT_LT(ReadFile(Path()).size(), 200u);
    std::filesystem::remove(Path() + ".damaged");
}

TEST_F(RegistryHiveTest, StoreOfFourThousandValuesLoads)
{
    std::string lines;
    for (int i = 0; i < 4000; ++i) lines += "\"Value" + std::to_string(i) + "\"=dword:" + std::string(8, '0') + "\n";
    lines += "\"PosX\"=dword:00000007\n";
    WriteKey(lines);
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("posx"), 7);
    EXPECT_EQ(registry.ReadInteger("VALUE3999"), 0);
}

#ifndef _WIN32
TEST_F(RegistryHiveTest, SaveKilledAtAnyMomentLeavesTheOldOrTheNewStore)
{
    static const char* const kNames[] = {"PosY", "PosX", "Height", "Width", "Config", "WaveName", "AlarmMes"};
    // Every value of a save holds the same generation number.
    auto save = [&](Registry& registry, int generation) {
        for (const char* name : kNames) registry.WriteString(name, std::to_string(generation) + "\n" + name);
        registry.Flush();
    };
    auto generationOf = [&](int round) {
        Registry registry(hive());
        if (!registry.OpenKey(kKey, false)) {
            ADD_FAILURE() << "round " << round << ": no key";
            return -1;
        }
        const std::string first = registry.ReadString(kNames[0]);
        const int generation = std::stoi(first);
        for (const char* name : kNames)
            EXPECT_EQ(registry.ReadString(name), std::to_string(generation) + "\n" + name) << "round " << round;
        return generation;
    };
    {
        Registry registry(hive());
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        save(registry, 0);
    }
    std::mt19937 random(20261214);
    int last = 0;
    bool leftTemporaries = false;
    for (int round = 0; round < 100; ++round) {
        // The child saves over and over and says when its first save is done,
        // so that every round also kills a later save at a random moment,
        // however slow the machine (or the sanitizers) make a save.
        int firstSaved[2];
        ASSERT_EQ(::pipe(firstSaved), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            for (int generation = last + 1;; ++generation) {
                Registry registry(std::make_shared<RegistryHive>(Path()));
                if (registry.OpenKey(kKey, true)) save(registry, generation);
                if (generation == last + 1) (void)!::write(firstSaved[1], "1", 1);
            }
        }
        ::close(firstSaved[1]);
        char done;
        const bool saved = ::read(firstSaved[0], &done, 1) == 1;
        ::close(firstSaved[0]);
        if (saved) ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(saved) << "round " << round << ": the child never saved";
        const int generation = generationOf(round);
        ASSERT_GT(generation, last) << "round " << round << ": the finished save is lost";
        last = generation;
        leftTemporaries = leftTemporaries || !OthersBeside(Path()).empty();
    }
    // Kills that left a temporary file behind are cleaned up by the next save.
    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    save(registry, last + 1);
    EXPECT_EQ(OthersBeside(Path()), std::vector<std::string>()) << "left temporaries during the rounds: " << leftTemporaries;
}


TEST_F(RegistryHiveTest, SaveRemovesOnlyTemporaryFilesOfDeadProcesses)
{
    WriteKey("");
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string base = Path() + ".tmp.";
    const std::vector<std::string> kept = {base + "1" /* init runs */, base + "notapid", Path() + ".damaged"};
    WriteFile(base + std::to_string(dead), "half a save");
    for (const std::string& path : kept) WriteFile(path, "x");

    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 1);
    registry.Flush();
    EXPECT_FALSE(std::filesystem::exists(base + std::to_string(dead)));
    for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

namespace {

std::string LinkText(const std::string& path)
{
    char text[4096];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string("(no link)") : std::string(text, std::size_t(n));
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Names in a folder that are a save's temporary files.
std::vector<std::string> TemporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) names.push_back(entry.path().string());
    return names;
}

// Holds the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

}  // namespace

// A store kept among the user's dotfiles and linked into place stays a link:
// the save replaces the file at the end of the chain of links, through a
// temporary file in that file's own folder, and the file keeps its mode.
TEST_F(RegistryHiveTest, LinkedStoreStaysALinkAndItsTargetGetsTheValues)
{
    // "@" stands for the test's folder.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // where, and what it says
        std::string target;
        bool targetExists;
    } cases[] = {
        {"absolute link", {{"Ruvo/Tockabelle.reg", "@dots/tockabelle.reg"}}, "dots/tockabelle.reg", true},
        {"relative link", {{"Ruvo/Tockabelle.reg", "../dots/tockabelle.reg"}}, "dots/tockabelle.reg", true},
        {"chain of links",
         {{"Ruvo/Tockabelle.reg", "../dots/current.reg"}, {"dots/current.reg", "versions/tockabelle.reg"}},
         "dots/versions/tockabelle.reg", true},
        {"link to a store not made yet", {{"Ruvo/Tockabelle.reg", "../dots/tockabelle.reg"}}, "dots/tockabelle.reg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        dir.swap(here);
        const std::string target = dir.filePath(c.target);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
        if (c.targetExists) {
            WriteFile(target, std::string(kHeader) + "\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n\"Old\"=dword:00000001\n");
            ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        }
        for (auto [where, text] : c.links) {
            if (text[0] == '@') text = dir.filePath(text.substr(1));
            ASSERT_EQ(::symlink(text.c_str(), dir.filePath(where).c_str()), 0) << where;
        }
        const std::string linkText = LinkText(Path());

        auto h = hive();
        const std::filesystem::path temporary(h->TemporaryPath());
        EXPECT_TRUE(std::filesystem::equivalent(temporary.parent_path(), std::filesystem::path(target).parent_path()))
            << temporary;
        EXPECT_EQ(temporary.filename().string().rfind(std::filesystem::path(target).filename().string() + ".tmp.", 0), 0u)
            << temporary;
        Registry registry(h);
        ASSERT_EQ(registry.OpenKey(kKey, false), c.targetExists);
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        registry.WriteInteger("PosX", 7);
        registry.Flush();
        registry.WriteInteger("PosY", 8);  // a second save replaces the file the first made
        registry.Flush();
        registry.CloseKey();

        for (const auto& [where, text] : c.links) EXPECT_TRUE(S_ISLNK(ModeOf(dir.filePath(where)))) << where;
        EXPECT_EQ(LinkText(Path()), linkText);
        EXPECT_TRUE(S_ISREG(ModeOf(target)));
        if (c.targetExists) {
            EXPECT_EQ(ModeOf(target) & 07777, 0600u);
        }
        const std::string file = ReadFile(target);
        EXPECT_NE(file.find("\"PosX\"=dword:00000007"), std::string::npos) << file;
        EXPECT_NE(file.find("\"PosY\"=dword:00000008"), std::string::npos) << file;
        EXPECT_EQ(file.find("\"Old\"") != std::string::npos, c.targetExists) << file;
        EXPECT_EQ(TemporariesIn(dir.filePath("Ruvo")), std::vector<std::string>());
        EXPECT_EQ(TemporariesIn(std::filesystem::path(target).parent_path().string()), std::vector<std::string>());
    }
}

// Something other than a regular file at the end of the store's link (a
// device such as /dev/null, a folder, a named pipe) is never replaced: a save
// would make a file of the device's mode (0666, for anyone to change) or write
// where the user's files are not. No key opens for full access on it, a save
// already under way is refused with the reason, and the link and what it
// points to stay as they were.
TEST_F(RegistryHiveTest, LinkToSomethingOtherThanAFileIsNeverReplaced)
{
    const struct {
        const char* name;
        std::function<std::string(const std::string& folder)> make;  // returns its path
    } cases[] = {
        {"the null device",
         [](const std::string& folder) {
             // A device of its own where the user may make one, so that no
             // fault can touch the system's; the system's /dev/null otherwise,
             // where the user cannot write anyway.
             const std::string path = folder + "/null";
             return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : std::string("/dev/null");
         }},
        {"a folder",
         [](const std::string& folder) {
             ::mkdir((folder + "/folder").c_str(), 0755);
             return folder + "/folder";
         }},
        {"a named pipe",
         [](const std::string& folder) {
             ::mkfifo((folder + "/pipe").c_str(), 0666);
             return folder + "/pipe";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        dir.swap(here);
        WriteKey("\"PosX\"=dword:00000001\n");
        const std::string thing = c.make(dir.path());
        struct stat before {};
        ASSERT_EQ(::lstat(thing.c_str(), &before), 0);

        // A save under way when the store is replaced by such a link.
        Registry registry(hive());
        ASSERT_TRUE(registry.OpenKey(kKey, true));
        registry.WriteInteger("PosX", 2);
        ASSERT_TRUE(std::filesystem::remove(Path()));
        ASSERT_EQ(::symlink(thing.c_str(), Path().c_str()), 0);
        const std::string message = ErrorOf([&] { registry.Flush(); });
        EXPECT_NE(message.find("'" + thing + "' は通常のファイルではありません"), std::string::npos) << message;
        registry.CloseKey();

        // The next start reads nothing from it, the next save opens no key on it.
        EXPECT_NE(ErrorOf([&] { registry.OpenKey(kKey, false); }).find("通常のファイルではありません"), std::string::npos);
        EXPECT_FALSE(registry.OpenKey(kKey, true));
        EXPECT_EQ(registry.OpenFailure(), "'" + Path() + "' → '" + thing + "' は通常のファイルではありません");

        struct stat after {};
        ASSERT_EQ(::lstat(thing.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(LinkText(Path()), thing);
        EXPECT_EQ(TemporariesIn(dir.filePath("Ruvo")), std::vector<std::string>());
    }
}

// A save never widens who may change the store: a file it replaces keeps its
// mode, and a new store gets the mode the umask gives, without group or world
// write whatever the umask allows.
TEST_F(RegistryHiveTest, SaveKeepsTheModeAndNeverAddsGroupOrWorldWrite)
{
    const struct {
        const char* name;
        mode_t umask;
        mode_t existing;  // 0: no store yet
        mode_t expected;
    } cases[] = {
        {"new store, umask 022", 022, 0, 0644},
        {"new store, umask 077", 077, 0, 0600},
        {"new store, umask 002", 002, 0, 0644},
        {"new store, umask 000", 000, 0, 0644},
        {"0600 store, umask 022", 022, 0600, 0600},
        {"0600 store, umask 000", 000, 0600, 0600},
        {"0640 store, umask 077", 077, 0640, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder here;
        dir.swap(here);
        ASSERT_TRUE(std::filesystem::create_directory(dir.filePath("Ruvo")));
        if (c.existing) {
            WriteFile(Path(), std::string(kHeader));
            ASSERT_EQ(::chmod(Path().c_str(), c.existing), 0);
        }
        const ScopedUmask mask(c.umask);
        for (int save = 0; save < 2; ++save) {
            Registry registry(hive());
            ASSERT_TRUE(registry.OpenKey(kKey, true));
            registry.WriteInteger("PosX", save);
            registry.Flush();
            EXPECT_EQ(ModeOf(Path()) & 07777, c.expected) << "save " << save;
        }
    }
}
#else
namespace {

// This test program started again, suspended: a process that runs until it
// is ended, or, ended at once, one that has run.
struct ChildProcess {
    explicit ChildProcess(bool end)
    {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &info))
            return;
        ::CloseHandle(info.hThread);
        if (end) {
            ::TerminateProcess(info.hProcess, 0);
            ::WaitForSingleObject(info.hProcess, INFINITE);
        }
    }
    ~ChildProcess()
    {
        if (!info.hProcess) return;
        ::TerminateProcess(info.hProcess, 0);
        ::CloseHandle(info.hProcess);
    }
    std::string Id() const { return std::to_string(info.dwProcessId); }
    PROCESS_INFORMATION info{};
};

}  // namespace

TEST_F(RegistryHiveTest, SaveRemovesOnlyTemporaryFilesOfDeadProcesses)
{
    WriteKey("");
    const ChildProcess dead(true), running(false);
    ASSERT_TRUE(dead.info.hProcess && running.info.hProcess);
    const std::string base = Path() + ".tmp.";
    const std::vector<std::string> kept = {base + running.Id(), base + "notapid", Path() + ".damaged"};
    WriteFile(base + dead.Id(), "half a save");
    for (const std::string& path : kept) WriteFile(path, "x");

    Registry registry(hive());
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteInteger("PosX", 1);
    registry.Flush();
    EXPECT_FALSE(std::filesystem::exists(base + dead.Id()));
    for (const std::string& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST_F(RegistryHiveTest, FailedSaveChangesNothingAndNamesTheFile)
{
    WriteKey("\"PosY\"=dword:00000001\n");
    const std::string before = ReadFile(Path());
    auto h = hive();
    Registry registry(h);
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    ASSERT_TRUE(std::filesystem::create_directory(h->TemporaryPath()));
    registry.WriteInteger("PosY", 2);
    registry.WriteInteger("PosX", 3);
    const std::string message = ErrorOf([&] { registry.Flush(); });
    EXPECT_EQ(message.rfind("'" + h->TemporaryPath() + "' を作成できません: ", 0), 0u) << message;
    EXPECT_EQ(ReadFile(Path()), before);
}
#endif
