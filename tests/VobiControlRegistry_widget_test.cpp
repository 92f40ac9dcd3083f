// The store as the clock window starts and closes on it: a load stopped by one
// bad value is reported once, and the clock still comes up with everything
// else the user stored and writes it back at the close.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "core/store/Registry.h"
#include "core/store/VobiControlRegistry.h"
#include "picture/VobiGraph.h"
#include "support/ClockFixture.h"
#include "support/TestFiles.h"

namespace {

// The path is relative to HKEY_CURRENT_USER and names the key in the kStore header, so the reads
// after the close see what the clock wrote over the stored text.
constexpr const char* kKey = "Software\\Ruvo\\Tockabelle";

// A green head (a colour nothing else on the face has), second hand on, a
// quarter-second interval, and "PosX" stored as a text.
const std::string kStore =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n"
    "\"PosX\"=\"150\"\n"
    "\"PosY\"=dword:00000028\n"
    "\"Width\"=dword:0000012c\n"
    "\"Height\"=dword:000000fa\n"
    "\"Version\"=\"1042\"\n"
    "\"Config\"=hex:01,00,00,00,00,ff,00,00,01,00,00,00,fa,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,"
    "01,00,00,00\n"
    "\"AlarmMes\"=\"起きて\"\n";

// Both sides drop the alpha byte before comparing. qRgb gives an opaque 0xFF00FF00 for green,
// which would otherwise miss a pixel holding the same green with another alpha.
int PixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

class StoreAtStart : public ClockFixture {
protected:
    // Call it before CreateClock, since the load happens while the clock is being created. The
    // directory is made first because the file can't be created in a path that doesn't exist.
    void WriteStore(const std::string& text)
    {
        QDir().mkpath(QFileInfo(QString::fromStdString(StorePath())).path());
        WriteFile(StorePath(), text);
    }
};

}  // namespace

TEST_F(StoreAtStart, OneBadValueIsReportedOnceAndCostsNothingElse)
{
    WriteStore(kStore);
    auto clock = CreateClock();

    // An assertion rather than an expectation, because the next lines index shown[0] and must not
    // run on an empty list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(shown[0].text, "'PosX' のデータ型が無効です.");
    // Only x falls back, to 100, and the text "150" is not converted. The rest is stored hex: 0x28
    // is 40, 0x12c is 300 and 0xfa is 250.
    EXPECT_EQ(clock->geometry(), QRect(100, 40, 300, 250)) << "the bad place takes the first-run one";
    EXPECT_EQ(clock->Config.HeadColor, 0x0000FF00u);
    EXPECT_TRUE(clock->Config.SecondHand);
    EXPECT_EQ(clock->Config.Interval, 250);
    EXPECT_EQ(clock->Config.AlarmMes, "起きて");
    EXPECT_GT(PixelsOf(clock->FaceBuffer.ToImage(), qRgb(0, 255, 0)), 1000) << "the head is the stored green";
    EXPECT_TRUE(clock->ClockTimer->isActive());

    // The close does the saving, so the registry is opened only afterwards. PosX then reads as the
    // integer 100, which shows that the text value has been replaced by one of the right type.
    clock->close();
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    EXPECT_EQ(registry.ReadInteger("PosX"), 100);
    EXPECT_EQ(registry.ReadInteger("PosY"), 40);
    EXPECT_EQ(registry.ReadInteger("Width"), 300);
    EXPECT_EQ(registry.ReadInteger("Height"), 250);
    EXPECT_EQ(registry.ReadString("AlarmMes"), "起きて");
    EXPECT_EQ(registry.ReadString("Version"), "1042");
    TConfigBlock block{};
    // The returned count has to equal the block size; a shorter value would leave the tail of the
    // block at its zero initialisation and the decoding below would work on that.
    EXPECT_EQ(registry.ReadBinaryData("Config", block.data(), block.size()), block.size());
    EXPECT_EQ(DecodeConfig(block, clock->Config), clock->Config);
}

// Here "zz" is no hexadecimal number, so the text of the store itself can't be parsed, unlike a
// well-formed value of the wrong type. Everything falls back together, and still with a single
// message.
TEST_F(StoreAtStart, DamagedStoreIsReportedOnceAndTheClockHasItsFirstRunLooks)
{
    WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n\"PosX\"=dword:zz\n");
    auto clock = CreateClock();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(clock->Config, DefaultConfig());
    EXPECT_EQ(clock->geometry(), QRect(100, 100, 256, 256));
    EXPECT_TRUE(clock->ClockTimer->isActive());
}

// A key without values counts as a first run: the message is the registration one, of kind Custom,
// and not an error about missing values.
TEST_F(StoreAtStart, KeyLeftEmptyByAnEndedFirstRunIsRegisteredAgain)
{
    WriteStore("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\ruvo\\Tockabelle]\n");
    auto clock = CreateClock();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Custom);
    EXPECT_EQ(shown[0].text, "Tockabelleの設定をシステムに登録します。");
    EXPECT_EQ(clock->Config, DefaultConfig());
    EXPECT_EQ(clock->geometry(), QRect(100, 100, 256, 256));
}
