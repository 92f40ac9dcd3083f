/*
 * Decides from the arguments alone whether the clock starts. AnswerCommandLine turns argv into Qt
 * strings, has ParseCommandLine reduce them to an answer (action, text, exit status), and prints
 * that answer unless it is to run the clock. ArgumentsForQt works on argv separately and rewrites
 * options for the application object. Both paths read the same table of Qt options that take a
 * value, so an option added there is accepted by the parser and split for Qt alike.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

#include "core/store/RegistryHive.h"
#include "core/text/Translation.h"

#ifndef TOCKABELLE_VERSION
#define TOCKABELLE_VERSION "0"
#endif

namespace {

// Answered before the application object exists: the texts come through the
// core's translation, which the program's language reaches at once.
QString Text(const std::string& translated) { return QString::fromStdString(translated); }

// Options the application object takes for itself (QGuiApplication,
// QApplication and the xcb platform). They are accepted here so that they reach
// it, and left out of the help, as Qt programs do.
const char* const kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowicon", "icon", "qwindowtitle", "title", "session", "display", "name", "style",
    "stylesheet", "visual", "ncols", "qmljsdebugger",
};
// None of these takes a value, so ArgumentsForQt leaves them as they are, even when written with
// one.
const char* const kQtSwitches[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "cmap"};

QString ProgramName(const QStringList& arguments)
{
    // The last path component: /usr/bin/clock gives clock. An empty list or an empty file name
    // falls to the fixed name below.
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("tockabelle") : name;
}

QString UsageLine(const QString& program) { return Text(platform::Tr("CommandLine", "使い方: %1 [オプション]")).arg(program); }

// The option as the user wrote it (-x, --xyz, -xyz=1), for the error message.
QString AsTyped(const QString& name, const QStringList& arguments)
{
    // mid(1) passes over the program's own path. Each word is cut at its first '=', so -xyz=1 is
    // compared as -xyz and returned without the value.
    for (const QString& argument : arguments.mid(1)) {
        const QString word = argument.section(QLatin1Char('='), 0, 0);
        if (word == QLatin1Char('-') + name || word == QStringLiteral("--") + name) return word;
    }
    return name;
}

QCommandLineOption QtOption(const char* name, bool takesValue)
{
    // A non-empty value name is what makes Qt expect a value; the empty one declares a plain
    // switch.
    QCommandLineOption option(QString::fromLatin1(name), QString(), takesValue ? QStringLiteral("value") : QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

}  // namespace

CommandLineAnswer ParseCommandLine(const QStringList& arguments)
{
    const QString program = ProgramName(arguments);
    QCommandLineParser parser;
    // Qt's own options are written with one dash (-platform, -display).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(Text(platform::Tr("CommandLine", "楕円の窓に丸い顔の時計を表示するデスクトップ時計です。")));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, Text(platform::Tr("CommandLine", "この説明を表示して終了します。")));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, Text(platform::Tr("CommandLine", "版を表示して終了します。")));
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kQtOptionsWithValue) parser.addOption(QtOption(name, true));
    for (const char* name : kQtSwitches) parser.addOption(QtOption(name, false));

    // All three texts go into one arg call, so a %1 typed by the user is printed and not filled
    // in.
    const auto usageError = [&](const QString& reason) {
        return CommandLineAnswer{CommandLineAnswer::Action::UsageError,
                                 QStringLiteral("%1: %2\n%3\n").arg(program, reason, UsageLine(program)), 2};
    };
    // parse only records the result; process would print and exit by itself. A failure here comes
    // before help and version, so --help with an unknown option is a usage error.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) return usageError(Text(platform::Tr("CommandLine", "不明なオプション: %1")).arg(AsTyped(unknown.first(), arguments)));
        // Failures with no unknown name, such as an option missing its value, keep Qt's own
        // wording.
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        // Qt's help text names the program only when an application object exists.
        QString text = parser.helpText();
        const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, firstLineEnd, UsageLine(program));
        text.replace(QStringLiteral("\nOptions:\n"), QLatin1Char('\n') + Text(platform::Tr("CommandLine", "オプション:")) + QLatin1Char('\n'));
        // Where the settings are kept, and that Qt's own options reach Qt.
        text += QLatin1Char('\n');
#ifndef _WIN32
        text += Text(platform::Format(platform::Tr("CommandLine", "設定ファイル: %1"), platform::RegistryHive::DefaultPath())) + QLatin1Char('\n');
#endif
        text += Text(platform::Tr("CommandLine", "Qt の標準オプション（-display、-platform など）も受け付けます。")) + QLatin1Char('\n');
        return {CommandLineAnswer::Action::PrintHelp, text, 0};
    }
    if (parser.isSet(version)) {
        return {CommandLineAnswer::Action::PrintVersion, QStringLiteral("Tockabelle %1\n").arg(QStringLiteral(TOCKABELLE_VERSION)), 0};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usageError(Text(platform::Tr("CommandLine", "引数は受け付けません: %1")).arg(parser.positionalArguments().first()));
    }
    return {};
}

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLineAnswer answer = ParseCommandLine(arguments);
    if (answer.action == CommandLineAnswer::Action::RunClock) return std::nullopt;
    std::FILE* stream = answer.action == CommandLineAnswer::Action::UsageError ? stderr : stdout;
    std::fputs(answer.text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return answer.exitCode;
}

std::vector<std::string> ArgumentsForQt(int argc, char** argv)
{
    std::vector<std::string> words;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        const std::size_t equals = word.find('=');
        // The double dash is tested first, since such a word also starts with a single one. 0
        // means no option.
        const std::size_t dashes = word.rfind("--", 0) == 0 ? 2 : word.rfind('-', 0) == 0 ? 1 : 0;
        bool split = false;
        // The program's own path is left whole, even with '=' in it.
        if (i > 0 && dashes > 0 && equals != std::string::npos)
            for (const char* name : kQtOptionsWithValue)
                if (word.substr(dashes, equals - dashes) == name) split = true;
        if (!split) {
            words.push_back(word);
            continue;
        }
        // --display=:1 has dashes 2 and equals 9, so the name is the 7 characters from 2, and the
        // words become -display and :1. Later '=' signs stay in the value.
        words.push_back("-" + word.substr(dashes, equals - dashes));
        words.push_back(word.substr(equals + 1));
    }
    return words;
}
