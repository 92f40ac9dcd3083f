#pragma once
// The program's command line, answered before the application object exists:
// --help and --version print and end the program, an unknown option or an
// argument prints a usage line and ends it with status 2. The clock takes no
// arguments of its own; Qt's standard options (-platform, -display, -style,
// ...) pass through to the application object (see ArgumentsForQt).

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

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

// The program's arguments as Qt's application object reads them: an option of
// Qt's that takes a value and was written with it (-platform=xcb,
// --display=:1), which Qt would not recognise and so ignore, becomes the two
// words Qt reads (-platform xcb). Everything else stays as it is.
std::vector<std::string> ArgumentsForQt(int argc, char** argv);
