// The termination signals: SIGTERM, SIGHUP and SIGINT become one call on the
// GUI thread. The handler runs between any two instructions of the program,
// so it must neither block nor change what the interrupted code sees, and the
// pipe it writes to belongs to this process alone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <vector>

#include "platform/TerminationSignals.h"

namespace {

std::vector<int> OpenDescriptors()
{
    std::vector<int> fds;
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
        fds.push_back(name.toInt());
    std::sort(fds.begin(), fds.end());
    return fds;
}

class TerminationSignals : public ::testing::Test {
protected:
    // The signal pipe is made once per process: the descriptors that the
    // first catch opens are its two ends.
    static void SetUpTestSuite()
    {
        const std::vector<int> before = OpenDescriptors();
        platform::CatchTerminationSignals();
        const std::vector<int> after = OpenDescriptors();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(pipeEnds));
    }

    static std::vector<int> pipeEnds;
};

std::vector<int> TerminationSignals::pipeEnds;

TEST_F(TerminationSignals, ThePipeNeitherBlocksNorPassesToAnotherProgram)
{
    ASSERT_EQ(pipeEnds.size(), 2u);
    for (int fd : pipeEnds) {
        EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK) << "descriptor " << fd;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    }
}

// Thousands of signals before the GUI thread reads any: the pipe fills up,
// the handler must still return at once, leave errno as it found it, and the
// program sees one request to end.
TEST_F(TerminationSignals, ABurstOfSignalsIsOneRequestAndKeepsErrno)
{
    int requests = 0;
    platform::InstallTerminationHandler([&requests] { ++requests; });
    // A handler that blocks on a full pipe would wait forever for the thread
    // it interrupted: the alarm ends the test program instead.
    ::alarm(20);
    for (int i = 0; i < 5000; ++i) {
        errno = ERANGE;
        std::raise(i % 2 ? SIGTERM : SIGHUP);
        ASSERT_EQ(errno, ERANGE) << "after signal " << i;
    }
    ::alarm(0);
    EXPECT_TRUE(platform::TerminationRequested());
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(requests, 1);
    platform::InstallTerminationHandler({});
}

}  // namespace
