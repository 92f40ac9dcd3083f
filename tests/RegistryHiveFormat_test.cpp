// The file hive's text on its own: reading takes time in proportion to the
// text (a store of 240,000 values reads, as 4,000 did not in reasonable time),
// and names compare without regard to case beyond ASCII.

#include <gtest/gtest.h>

#include "core/store/RegistryHiveFormat.h"
#include "core/text/TextEncoding.h"

namespace hive = platform::hive;

TEST(RegistryHiveFormatTest, TwoHundredFortyThousandValuesReadAndWriteBack)
{
    // Larger than the file hive accepts (1 MiB): the reader itself must cope.
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n";
    for (int i = 0; i < 240000; ++i) text += "\"V" + std::to_string(i) + "\"=dword:0000002a\n";
    text += "\"v0\"=\"again\"\n";  // the same name in another case replaces the value

    const hive::Hive read = hive::Parse(text).hive;
    ASSERT_EQ(read.Keys().size(), 1u);
    const hive::Key& key = read.Keys()[0];
    EXPECT_EQ(key.Values().size(), 240000u);
    ASSERT_NE(key.Find("v239999"), nullptr);
    EXPECT_EQ(key.Find("v239999")->value.data, (std::vector<uint8_t>{0x2a, 0, 0, 0}));
    EXPECT_EQ(key.Find("V0")->name, "V0") << "the first spelling stays";
    EXPECT_EQ(key.Find("V0")->value.type, platform::RegistryType::String);

    const std::string written = hive::Serialize(read);
    EXPECT_EQ(hive::Serialize(hive::Parse(written).hive), written);
}

TEST(RegistryHiveFormatTest, NamesCompareWithoutCase)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"PosX", "posx", true},
        {"ÄÖÜ É", "äöü é", true},
        {"ΑΛΦΑ", "αλφα", true},
        {"ПРИВЕТ Ё", "привет ё", true},
        {"ＰＯＳ", "ｐｏｓ", true},
        {"起きて", "起きて", true},
        {"PosX", "PosY", false},
        {"×", "÷", false},  // not a letter pair
        {"ß", "ss", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FoldCase(c.a) == platform::FoldCase(c.b), c.same) << c.a << " / " << c.b;
}
