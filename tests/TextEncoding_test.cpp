// UTF-8 and UTF-16 between the program and the registry, and the registry's
// way of comparing names.

#include <gtest/gtest.h>

#include <string>

#include "core/text/TextEncoding.h"

using platform::SameNameIgnoringCase;
using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Both directions are checked against written-out text instead of feeding one converter's result
// to the other, so two matching mistakes cannot cancel out.
TEST(TextEncoding, WellFormedTextRoundTrips)
{
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"PosX", u"PosX"},
        {"Tockabelleの設定をシステムに登録します。", u"Tockabelleの設定をシステムに登録します。"},
        {"C:\\音\\é.wav", u"C:\\音\\é.wav"},
        {"\xF0\x9F\x95\x90 1 o'clock", u"\U0001F550 1 o'clock"},  // a surrogate pair
        {"\xEF\xBF\xBF", u"\uFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

// A rejected byte yields its own U+FFFD and reading goes on at the next byte: E3 81 without its
// third byte gives two, F4 90 80 80 gives four, and the x after FF survives.
TEST(TextEncoding, MalformedInputBecomesReplacementCharacters)
{
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                  // stray continuation byte
        {"a\xE3\x81", u"a\uFFFD\uFFFD"},          // cut off at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate spelled in UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFFx", u"\uFFFDx"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;

    // An unpaired surrogate becomes EF BF BD, which is U+FFFD in UTF-8. The literal is split
    // because b is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

TEST(TextEncoding, NamesCompareWithoutRegardToCase)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Software\\Ruvo\\Tockabelle", "software\\ruvo\\TOCKABELLE", true},
        {"HKEY_CURRENT_USER", "hkey_current_user", true},
        {"Größe", "GRÖSSE", false},  // no multi-letter folding, as the registry
        {"Öl", "öL", true},
        {"Ĳsel", "ĳSEL", true},
        {"Łódź", "łÓDŹ", true},
        {"Время", "вРЕМЯ", true},
        {"ＡＢＣ", "ａｂｃ", true},
        // Once folded differently by the two registries:
        {"Ÿ", "ÿ", true},
        {"ΪΫ", "ϊϋ", true},
        {"İ", "i", false},
        {"×", "÷", false},
        {"\xFF", "\xFE", false},  // not text: compared byte for byte
        {"時計", "時計", true},
        {"PosX", "PosY", false},
        {"Pos", "PosX", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        // Compared both ways round, since a folding applied to one side alone would pass in one
        // order.
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

TEST(TextEncoding, Utf16LeBytesAsExportFilesAndRegSzHoldThem)
{
    // The length is given because the literal holds zero bytes: ten bytes are five units, the
    // fourth of them zero.
    const std::string bytes("P\0o\0s\0\0\0X\0", 10);
    // With true the text ends at the first zero unit; with false that unit is kept as a character.
    EXPECT_EQ(platform::Utf16LeToUtf8(bytes, true), "Pos");
    EXPECT_EQ(platform::Utf16LeToUtf8(bytes, false), std::string("Pos\0X", 5));
    EXPECT_EQ(platform::Utf16LeToUtf8(std::string("\x77\x8d\x3d", 3), false), "起") << "an odd last byte is not read";
    // D83D DD50 is a pair and gives U+1F550; the D800 left at the end has no partner and is
    // replaced.
    EXPECT_EQ(platform::Utf16LeToUtf8(std::string("\x3d\xd8\x50\xdd\x00\xd8", 6), false), "\xF0\x9F\x95\x90\xEF\xBF\xBD");

    // The result carries a closing zero unit, so even empty text gives two bytes.
    EXPECT_EQ(platform::Utf8ToUtf16Le("起\xFF"), (std::vector<uint8_t>{0x77, 0x8d, 0xfd, 0xff, 0, 0}));
    EXPECT_EQ(platform::Utf8ToUtf16Le(""), (std::vector<uint8_t>{0, 0}));
}
