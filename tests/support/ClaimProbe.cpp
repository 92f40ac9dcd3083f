// A start of the clock in a process of its own, for the single-instance
// tests: claims the store of the lock given as its argument and prints what
// it found (runs, answered, unreachable, still-closing), its one line for the
// user on the error output. A probe that runs prints "front" for each later
// start that asks, and takes commands on its input:
//   close MS   begins to close (prints "closing"), serving later starts for
//              MS milliseconds as a box of the close would, then ends
//   exhaust    uses up its descriptors (prints "exhausted")
// It ends when its input ends.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/SingleInstance.h"

using platform::SingleInstance;

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

const char* Named(SingleInstance::Outcome outcome)
{
    switch (outcome) {
    case SingleInstance::Outcome::Runs: return "runs";
    case SingleInstance::Outcome::Answered: return "answered";
    case SingleInstance::Outcome::Unreachable: return "unreachable";
    case SingleInstance::Outcome::StillClosing: return "still-closing";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) return 2;
    SingleInstance::Claimed claimed = SingleInstance::Claim(argv[1], [] { Say("front"); });
    if (!claimed.line.empty()) std::fprintf(stderr, "%s\n", claimed.line.c_str());
    Say(Named(claimed.outcome));
    if (!claimed.instance) return 0;

    std::vector<int> used;
    std::string input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char bytes[256];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        input.append(bytes, std::size_t(n));
        for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string command = input.substr(0, end);
            if (command.starts_with("close ")) {
                claimed.instance->BeginClosing();
                Say("closing");
                QTimer::singleShot(std::stoi(command.substr(6)), [] { QCoreApplication::quit(); });
            } else if (command == "exhaust") {
                for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) used.push_back(fd);
                Say("exhausted");
            }
        }
    });
    return QCoreApplication::exec();
}
