// The command line is answered before the application object exists: help and
// version end the program with status 0, anything the clock does not take
// ends it with status 2 and a usage line, and Qt's own options pass through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

using Action = CommandLineAnswer::Action;

QStringList Arguments(std::initializer_list<const char*> words)
{
    QStringList arguments{QStringLiteral("/usr/bin/tockabelle")};
    for (const char* word : words) arguments << QString::fromUtf8(word);
    return arguments;
}

TEST(CommandLineTest, AnswersEachKindOfCommandLine)
{
    const struct {
        std::initializer_list<const char*> words;
        Action action;
        int exitCode;
    } cases[] = {
        {{}, Action::RunClock, 0},
        // Qt's standard options, with one dash or two, with a separate or joined value.
        {{"-platform", "xcb", "-display", ":1"}, Action::RunClock, 0},
        {{"--platform=offscreen", "-style", "fusion", "-reverse"}, Action::RunClock, 0},
        {{"-qwindowgeometry", "100x100+0+0", "-session", "abc"}, Action::RunClock, 0},
        {{"--help"}, Action::PrintHelp, 0},
        {{"-h"}, Action::PrintHelp, 0},
        {{"-platform", "xcb", "--help"}, Action::PrintHelp, 0},
        {{"--version"}, Action::PrintVersion, 0},
        {{"-v"}, Action::PrintVersion, 0},
        {{"--bogus"}, Action::UsageError, 2},
        {{"-x"}, Action::UsageError, 2},
        {{"--help", "--bogus"}, Action::UsageError, 2},  // a bad option wins over help
        {{"alarm.wav"}, Action::UsageError, 2},          // the clock takes no file
        {{"-platform"}, Action::UsageError, 2},          // a Qt option without its value
    };
    for (const auto& c : cases) {
        const QStringList arguments = Arguments(c.words);
        const CommandLineAnswer answer = ParseCommandLine(arguments);
        EXPECT_EQ(answer.action, c.action) << arguments.join(' ').toStdString();
        EXPECT_EQ(answer.exitCode, c.exitCode) << arguments.join(' ').toStdString();
    }
}

TEST(CommandLineTest, UsageErrorNamesTheWordAsTypedThenTheUsageLine)
{
    const struct {
        std::initializer_list<const char*> words;
        const char* text;
    } cases[] = {
        {{"--bogus"}, "tockabelle: 不明なオプション: --bogus\n使い方: tockabelle [オプション]\n"},
        {{"-hv"}, "tockabelle: 不明なオプション: -hv\n使い方: tockabelle [オプション]\n"},
        {{"--frob=1"}, "tockabelle: 不明なオプション: --frob\n使い方: tockabelle [オプション]\n"},
        {{"alarm.wav"}, "tockabelle: 引数は受け付けません: alarm.wav\n使い方: tockabelle [オプション]\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(Arguments(c.words)).text.toStdString(), c.text);
}

TEST(CommandLineTest, HelpListsTheProgramsOwnOptionsOnly)
{
    const std::string help = ParseCommandLine(Arguments({"--help"})).text.toStdString();
    EXPECT_TRUE(help.starts_with("使い方: tockabelle [オプション]\n")) << help;
    EXPECT_NE(help.find("--help"), std::string::npos) << help;
    EXPECT_NE(help.find("--version"), std::string::npos) << help;
    // Qt's options belong to Qt's documentation: the help says they are
    // taken, and lists none of them as the clock's own.
    EXPECT_EQ(help.find("  -platform"), std::string::npos) << help;
    EXPECT_EQ(help.find("--platform"), std::string::npos) << help;
    EXPECT_NE(help.find("Qt の標準オプション（-display、-platform など）も受け付けます。\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("<executable_name>"), std::string::npos) << help;
}

// The help tells where the settings are kept: the store's own path.
TEST(CommandLineTest, HelpNamesTheSettingsFile)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/someone/conf");
    const std::string help = ParseCommandLine(Arguments({"--help"})).text.toStdString();
    EXPECT_NE(help.find("\n設定ファイル: /home/someone/conf/Ruvo/Tockabelle.reg\n"), std::string::npos) << help;
    if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", saved);
}

TEST(CommandLineTest, VersionIsTheProjectsVersion)
{
    EXPECT_EQ(ParseCommandLine(Arguments({"--version"})).text.toStdString(), "Tockabelle 1.0\n");
}

// Qt reads its options only as two words: one written with its value joined
// (-platform=xcb) reaches it as Qt reads it, not ignored.
TEST(CommandLineTest, QtOptionsWithJoinedValuesReachQtAsTwoWords)
{
    const struct {
        std::vector<std::string> words, forQt;
    } cases[] = {
        {{"-platform=nosuch"}, {"-platform", "nosuch"}},
        {{"--platform=xcb", "--display=:1"}, {"-platform", "xcb", "-display", ":1"}},
        {{"-style=fusion", "-reverse"}, {"-style", "fusion", "-reverse"}},
        {{"-qwindowgeometry=100x100+0+0"}, {"-qwindowgeometry", "100x100+0+0"}},
        {{"-platform", "xcb", "-display", ":1"}, {"-platform", "xcb", "-display", ":1"}},
        {{"-platform=offscreen:fontengine=freetype"}, {"-platform", "offscreen:fontengine=freetype"}},
        // Not Qt's, or without a value: as written.
        {{"--help=1", "-reverse=1", "-platformx=1", "a=b"}, {"--help=1", "-reverse=1", "-platformx=1", "a=b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"/usr/bin/tockabelle=1"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        std::vector<std::string> expected{"/usr/bin/tockabelle=1"};
        expected.insert(expected.end(), c.forQt.begin(), c.forQt.end());
        EXPECT_EQ(ArgumentsForQt(int(argv.size()), argv.data()), expected) << c.words.front();
    }
}

}  // namespace
