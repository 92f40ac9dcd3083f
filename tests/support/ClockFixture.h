#pragma once
// A clock window on the offscreen platform with everything outside it pinned:
// a fresh store in a temporary XDG_CONFIG_HOME, a 1024 x 768 screen, a local
// time the test sets, and message boxes recorded instead of shown.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/Vobi.h"
#include "core/system/LocalTime.h"
#include "core/system/MessageDialogs.h"

struct ShownMessage {
    platform::MessageKind kind;
    std::string text;
};

class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A clock window after FormCreate.
    std::unique_ptr<TVobiForm> CreateClock();

    // The hive file of the temporary store.
    std::string StorePath() const;

    // Message boxes shown so far (queued ones after QCoreApplication::processEvents).
    std::vector<ShownMessage> shown;
    // What GetLocalTime returns.
    platform::LocalTimeRecord now = platform::TimeOfDay(10, 0, 0);

private:
    QTemporaryDir configHome_;
    QByteArray previousConfigHome_;
};
