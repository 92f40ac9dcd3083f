// The core's English texts come from translations/tockabelle_en.ts without Qt:
// the generated catalogue holds the file's translations exactly (its XML
// decoded), the core's own messages read in English once it speaks English,
// and every text the catalogue lacks stays the Japanese source. The
// generator's handling of what a .ts may hold is pinned down on a file of
// such cases (tests/data/CatalogueCases.ts), compiled in as FixtureCatalogue.

#include <gtest/gtest.h>

#include <string>

#include "core/system/Errors.h"
#include "core/text/Catalogue.h"
#include "core/text/IntText.h"
#include "core/text/Translation.h"

namespace platform {
std::span<const CatalogueEntry> FixtureCatalogue();
}

namespace {

using platform::EnglishCatalogue;
using platform::FixtureCatalogue;
using platform::LookUpText;
using platform::Tr;

class CatalogueTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetTranslator({}); }
};

// Texts of the core as the .ts file holds them: entities, placeholders in
// another order, an ampersand of a shortcut, a long notice.
TEST_F(CatalogueTest, EnglishCatalogueGivesTheTranslationsOfTheTsFile)
{
    const struct {
        const char* context;
        const char* source;
        const char* english;
    } cases[] = {
        {"CheckedMath", "整数オーバーフロー", "Integer overflow"},
        {"IntText", "'%1' は整数ではありません", "'%1' is not a valid integer"},
        {"RegistryHive", "レジストリファイル '%1' の %2 行目が壊れています（%3）", "Line %2 of the registry file '%1' is damaged (%3)"},
        {"RegistryHiveFormat", "先頭行が \"%1\" ではありません", "the first line is not \"%1\""},
        {"TControlForm", "サイズ変更後、移動モードに(&M)", "&Move mode after resizing"},
        {"TVobiRegistry", "Tockabelleの設定をシステムに登録します。",
         "Tockabelle will now save its settings in ~/.config/Ruvo/Tockabelle.reg (in $XDG_CONFIG_HOME/Ruvo where that is set)."},
        {"WaveDevice", "(ｴﾗｰｺｰﾄﾞ:%1)", "(Error code: %1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(LookUpText(EnglishCatalogue(), c.context, c.source), c.english) << c.source;

    platform::SpeakEnglish();
    for (const auto& c : cases) EXPECT_EQ(Tr(c.context, c.source), c.english) << c.source;
    EXPECT_EQ(platform::Format(Tr("RegistryHive", "レジストリファイル '%1' の %2 行目が壊れています（%3）"), "a.reg", "3", "x"),
              "Line 3 of the registry file 'a.reg' is damaged (x)");
}

// The core's own message, from its call site: the text it passes is the one
// lupdate read into the .ts file.
TEST_F(CatalogueTest, CoreMessagesReadInEnglishOnceItSpeaksEnglish)
{
    auto message = [] {
        try {
            platform::StrToInt("abc");
        } catch (const platform::ConversionError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(), "'abc' は整数ではありません");
    platform::SpeakEnglish();
    EXPECT_EQ(message(), "'abc' is not a valid integer");
    platform::SetTranslator({});
    EXPECT_EQ(message(), "'abc' は整数ではありません");
}

TEST_F(CatalogueTest, TextsWithoutTranslationStayJapanese)
{
    platform::SpeakEnglish();
    EXPECT_EQ(Tr("CheckedMath", "まだ訳のない文"), "まだ訳のない文");
    EXPECT_EQ(Tr("IntText", "整数オーバーフロー"), "整数オーバーフロー");  // translated in another context only
    EXPECT_EQ(Tr("CheckedMath", "整数オーバーフロ"), "整数オーバーフロ");      // a part of a translated text
    EXPECT_EQ(Tr("CheckedMat", "整数オーバーフロー"), "整数オーバーフロー");  // a part of a context
    EXPECT_EQ(Tr("", ""), "");
}

// Every text of the catalogue is found by the search, the first and the
// last included, so the generated order and the search's agree.
TEST_F(CatalogueTest, EveryEntryIsFound)
{
    ASSERT_FALSE(EnglishCatalogue().empty());
    for (const auto& entry : EnglishCatalogue()) {
        EXPECT_FALSE(entry.translation.empty()) << entry.source;
        EXPECT_EQ(LookUpText(EnglishCatalogue(), entry.context, entry.source), entry.translation) << entry.source;
    }
    EXPECT_EQ(LookUpText({}, "CheckedMath", "整数オーバーフロー"), "");
}

// What lupdate writes for a text: XML entities, several lines, characters XML
// cannot hold (<byte value=.../>), numeric character references.
TEST_F(CatalogueTest, GeneratorDecodesTheTsFile)
{
    const struct {
        const char* source;
        const char* english;
    } cases[] = {
        {"'%1' と \"%2\" <&>", "'%1' and \"%2\" <&>"},
        {"一行目\n二行目", "First line\nsecond line"},
        {"全角\u3000空白と\tタブ", "Wide\u3000space and\ttab"},
        {"制御文字\x1bと復帰\r", "control\x1b" "and return\r"},
        {"C:\\フォルダ\\ファイル.wav", "C:\\folder\\file.wav"},
        {"二つ目の同名の文脈", "A second context of the same name"},
        {"同じ文", "Same text, first context"},
    };
    for (const auto& c : cases) EXPECT_EQ(LookUpText(FixtureCatalogue(), "Cases", c.source), c.english) << c.source;
    EXPECT_EQ(LookUpText(FixtureCatalogue(), "Zeta", "同じ文"), "Same text, last context");
}

// Messages Qt would not hand to platform::Tr, or not as a finished
// translation, are not in the catalogue: their Japanese source is shown.
TEST_F(CatalogueTest, GeneratorLeavesOutWhatIsNoFinishedPlainTranslation)
{
    for (const char* source : {"訳しかけ", "未訳", "空の訳", "廃止", "消えた文", "%n 個", "区別"})
        EXPECT_EQ(LookUpText(FixtureCatalogue(), "Cases", source), "") << source;
    EXPECT_EQ(FixtureCatalogue().size(), 8u);

    platform::SetTranslator(platform::CatalogueTranslator(FixtureCatalogue()));
    EXPECT_EQ(Tr("Cases", "訳しかけ"), "訳しかけ");
    EXPECT_EQ(Tr("Cases", "一行目\n二行目"), "First line\nsecond line");
}

}  // namespace
