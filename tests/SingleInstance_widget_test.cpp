// One clock per store: the lock beside the store, the request to come to the
// front through the local socket, and a lock left by a dead process.

#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <string>

#include "platform/SingleInstance.h"
#include "support/TestFiles.h"

namespace {

using platform::SingleInstance;

TEST(SingleInstance, ASecondClaimFailsAndBringsTheFirstToTheFront)
{
    QTemporaryDir home;
    const std::string lock = home.path().toStdString() + "/Ruvo/Tockabelle.lock";
    int fronts = 0;
    auto first = SingleInstance::Claim(lock, [&] { ++fronts; });
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(lock))) << "the folder is created for the lock";

    EXPECT_EQ(SingleInstance::Claim(lock, [] { ADD_FAILURE() << "the second start is never asked"; }), nullptr);
    EXPECT_TRUE(RunUntil([&] { return fronts == 1; }));

    // Another store is another clock.
    QTemporaryDir otherHome;
    auto other = SingleInstance::Claim(otherHome.path().toStdString() + "/Ruvo/Tockabelle.lock", [] {});
    EXPECT_NE(other, nullptr);

    // Released at the end of the run: the next start claims it.
    first.reset();
    EXPECT_NE(SingleInstance::Claim(lock, [] {}), nullptr);
    EXPECT_EQ(fronts, 1);
}

TEST(SingleInstance, ALockOfADeadProcessIsTakenOver)
{
    QTemporaryDir home;
    const std::string lock = home.path().toStdString() + "/Tockabelle.lock";
    // What QLockFile writes: pid, application name, host name. No process has pid 2^22 + 1.
    WriteFile(lock, "4194305\ntockabelle\n" + QSysInfo::machineHostName().toStdString() + "\n");
    EXPECT_NE(SingleInstance::Claim(lock, [] {}), nullptr);
}

TEST(SingleInstance, APlaceWhereNoLockCanBeWrittenDoesNotStopTheClock)
{
    QTemporaryDir home;
    WriteFile(home.path().toStdString() + "/Ruvo", "not a folder");
    EXPECT_NE(SingleInstance::Claim(home.path().toStdString() + "/Ruvo/Tockabelle.lock", [] {}), nullptr);
}

TEST(SingleInstance, TheLockLivesBesideTheStore)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/someone/.conf");
    EXPECT_EQ(SingleInstance::DefaultLockPath(), "/home/someone/.conf/Ruvo/Tockabelle.lock");
    qputenv("XDG_CONFIG_HOME", previous);
}

}  // namespace
