// The core's texts: a format's placeholders are filled in one pass, and a text
// comes from the installed translation where it has one, else it is the
// Japanese source itself.

#include <gtest/gtest.h>

#include <cstring>

#include "core/text/Translation.h"

namespace {

TEST(TranslationTest, FormatFillsEachPlaceholderOnce)
{
    const struct {
        const char* format;
        std::string expected;
    } cases[] = {
        {"'%1' に書き込めません: %2", "'a.reg' に書き込めません: 100%2"},  // an argument's % is not read again
        {"%2 / %1", "100%2 / a.reg"},                                // a translation may reorder them
        {"%3 と %1", "%3 と a.reg"},                                   // a number without an argument stays
        {"100% 完了 %", "100% 完了 %"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Format(c.format, std::string("a.reg"), "100%2"), c.expected) << c.format;
}

TEST(TranslationTest, TextComesFromTheTranslationOrIsTheSource)
{
    EXPECT_EQ(platform::Tr("Test", "整数オーバーフロー"), "整数オーバーフロー");
    platform::SetTranslator([](const char* context, const char* source) -> std::string {
        if (std::strcmp(context, "Test") == 0 && std::strcmp(source, "整数オーバーフロー") == 0) return "Integer overflow";
        return {};
    });
    EXPECT_EQ(platform::Tr("Test", "整数オーバーフロー"), "Integer overflow");
    EXPECT_EQ(platform::Tr("Other", "整数オーバーフロー"), "整数オーバーフロー");  // no translation in that context
    EXPECT_EQ(platform::Tr("Test", "範囲チェックエラー"), "範囲チェックエラー");
    platform::SetTranslator({});
    EXPECT_EQ(platform::Tr("Test", "整数オーバーフロー"), "整数オーバーフロー");
}

}  // namespace
