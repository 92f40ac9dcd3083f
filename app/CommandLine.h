#pragma once
// The program's command line, answered before the application object exists:
// --help and --version print and end the program, an unknown option or an
// argument prints a usage line and ends it with status 2. The clock takes no
// arguments of its own; Qt's standard options (-platform, -display, -style,
// ...) pass through to the application object unchanged.

#include <QString>
#include <QStringList>

#include <optional>

struct CommandLineAnswer {
    enum class Action { RunClock, PrintHelp, PrintVersion, UsageError };
    Action action = Action::RunClock;
    QString text;      // what to print: on stdout for help and version, on stderr for a usage error
    int exitCode = 0;  // the program's exit status unless the clock runs
};

// `arguments` as the program received them, the program's own path first.
CommandLineAnswer ParseCommandLine(const QStringList& arguments);

// For main(): parses argv, prints the answer, and returns the exit status when
// the program is to end here rather than start the clock.
std::optional<int> AnswerCommandLine(int argc, char** argv);
