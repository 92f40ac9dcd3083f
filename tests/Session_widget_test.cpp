// The desktop session's log-out: asked to commit its data, the clock saves
// what the close would save and runs on, since the log-out may still be
// cancelled; the session's end, which Qt delivers as its quit, closes it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>

#include <cstdio>
#include <string>

#include "app/Session.h"
#include "support/ClockFixture.h"
#include "support/TestFiles.h"

namespace {

using SessionEnd = ClockFixture;

bool Holds(const std::string& store, const std::string& line) { return store.find(line) != std::string::npos; }

TEST_F(SessionEnd, ACommitSavesAndTheClockRunsOn)
{
    auto clock = CreateClock();
    clock->show();
    // The place the user chose (a window-manager move alone is not one).
    clock->SetLeft(333);
    clock->SetTop(222);
    clock->Config.AlarmMes = "会議";

    CommitSessionData(*clock->VobiRegistry);
    const std::string store = ReadFile(StorePath());
    EXPECT_TRUE(Holds(store, "\"PosX\"=dword:0000014d")) << store;
    EXPECT_TRUE(Holds(store, "\"PosY\"=dword:000000de")) << store;
    EXPECT_TRUE(Holds(store, "\"AlarmMes\"=\"会議\"")) << store;
    // The log-out is cancelled: nothing more comes, and the clock is still there.
    QCoreApplication::processEvents();
    EXPECT_TRUE(clock->isVisible());
    EXPECT_TRUE(clock->TickPlanned());

    // It saves again at the next commit, and the close saves as before.
    clock->SetLeft(300);
    CommitSessionData(*clock->VobiRegistry);
    EXPECT_TRUE(Holds(ReadFile(StorePath()), "\"PosX\"=dword:0000012c"));
    clock->SetLeft(310);
    clock->close();
    EXPECT_TRUE(Holds(ReadFile(StorePath()), "\"PosX\"=dword:00000136"));
}

TEST_F(SessionEnd, AFailedSaveIsReportedAndTheClockRunsOn)
{
    auto clock = CreateClock();
    clock->show();
    shown.clear();
    // A folder where the store was: the save cannot replace it.
    ASSERT_EQ(std::remove(StorePath().c_str()), 0);
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(StorePath())));
    CommitSessionData(*clock->VobiRegistry);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(clock->isVisible());
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(StorePath())));
}

// The session manager's last word ("die") reaches Qt as its quit event: the
// clock then closes as its exit item does, and the close saves.
TEST_F(SessionEnd, TheSessionsEndClosesAndSaves)
{
    auto clock = CreateClock();
    clock->show();
    clock->SetLeft(333);
    clock->SetTop(222);
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(clock->isVisible());
    EXPECT_TRUE(Holds(ReadFile(StorePath()), "\"PosX\"=dword:0000014d"));
}

}  // namespace
