/*
 * Replaces the clock's surroundings before each test and puts them back afterwards. The sources
 * and the store's directory are in place before CreateClock runs FormCreate, so the form starts
 * from them. The time source reads the fixture's now at each call, so a test can move the time
 * while a clock exists.
 */
#include "support/ClockFixture.h"

#include "core/store/VobiControlRegistry.h"
#include "core/system/Screen.h"
#include "platform/WaveDevice.h"

void ClockFixture::SetUp()
{
    ASSERT_TRUE(configHome_.isValid());
    previousConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome_.path().toUtf8());
    platform::SetScreenSizeSource([] { return platform::ScreenSize{1024, 768}; });
    platform::SetScreensSource([] {
        const platform::DesktopRect screen{0, 0, 1024, 768};
        return std::vector<platform::ScreenArea>{{screen, screen}};
    });
    platform::SetLocalTimeSource([this] { return now; });
    platform::SetMessagePresenter([this](platform::MessageKind kind, const std::string& text) {
        shown.push_back({kind, text});
    });
    platform::TheWaveDevice().Close();
}

void ClockFixture::TearDown()
{
    // The presenter and the time source hold this, so they must be gone before the fixture is.
    platform::SetMessagePresenter({});
    platform::SetLocalTimeSource({});
    platform::SetScreenSizeSource({});
    platform::SetScreensSource({});
    qputenv("XDG_CONFIG_HOME", previousConfigHome_);
}

std::unique_ptr<TVobiForm> ClockFixture::CreateClock()
{
    auto clock = std::make_unique<TVobiForm>();
    clock->FormCreate();
    return clock;
}

std::string ClockFixture::StorePath() const { return configHome_.filePath(QStringLiteral("Ruvo/Tockabelle.reg")).toStdString(); }
