// The clock window on the offscreen platform: start-up on a fresh and on an
// existing store, the two modes and their menu items and shortcuts, presses in
// size mode, the once-a-second redraw, and the guard around the tick.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/store/VobiControlRegistry.h"
#include "core/system/Errors.h"
#include "core/system/LocalTime.h"
#include "core/system/Screen.h"
#include "picture/VobiGraph.h"
#include "support/ClockFixture.h"
#include "support/TestFiles.h"

namespace {

constexpr const char* kRegistering = "Tockabelleの設定をシステムに登録します。";
constexpr TColor kMarker = 0x00123456;

// Paints the hands picture over with a colour the clock never uses, so that the
// next redraw, which starts from a copy of the face, shows.
void MarkHandsPicture(TVobiForm& clock)
{
    THandBuffer& hands = clock.HandBuffer;
    hands.Canvas().SetBrushColor(kMarker);
    hands.Canvas().FillRect(0, 0, hands.Width(), hands.Height());
}

bool Redrawn(const TVobiForm& clock) { return (clock.HandBuffer.Image().pixel(0, 0) & 0xFFFFFF) != 0x563412; }

void SendMouse(QWidget& widget, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(widget.mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press at `from`, a move by `by` with the button held, a release there.
void Drag(QWidget& widget, QPoint from, QPoint by)
{
    SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    if (!by.isNull()) SendMouse(widget, QEvent::MouseMove, from + by, Qt::NoButton, Qt::LeftButton);
    SendMouse(widget, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

bool InMoveMode(const TVobiForm& clock)
{
    return !clock.SizeMode && clock.GoTo1->isChecked() && !clock.GoTo1->isEnabled() && !clock.Size1->isChecked() &&
           clock.Size1->isEnabled();
}

bool InSizeMode(const TVobiForm& clock)
{
    return clock.SizeMode && clock.Size1->isChecked() && !clock.Size1->isEnabled() && !clock.GoTo1->isChecked() &&
           clock.GoTo1->isEnabled();
}

using ClockWindow = ClockFixture;

}  // namespace

TEST_F(ClockWindow, FirstStartRegistersDefaultsAndSetsEverythingUp)
{
    now = platform::TimeOfDay(7, 45, 12);
    auto clock = CreateClock();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Custom);
    EXPECT_EQ(shown[0].text, kRegistering);
    EXPECT_EQ(clock->geometry(), QRect(100, 100, 256, 256));
    EXPECT_EQ(clock->Config, DefaultConfig());
    EXPECT_TRUE(InMoveMode(*clock));
    EXPECT_EQ(clock->mask(), QRegion(0, 0, 256, 256, QRegion::Ellipse));
    EXPECT_EQ(clock->FaceBuffer.Width(), 256);
    EXPECT_EQ(clock->FaceBuffer.Height(), 256);
    EXPECT_EQ(clock->HandBuffer.Width(), 256);
    EXPECT_EQ(clock->HandBuffer.Height(), 256);
    EXPECT_EQ(clock->LastTime.second, 12);
    EXPECT_TRUE(clock->ClockTimer->isActive());
    EXPECT_EQ(clock->ClockTimer->interval(), 1000);
}

TEST_F(ClockWindow, SecondStartLoadsWhatTheCloseStored)
{
    {
        auto first = CreateClock();
        first->SetLeft(-40);  // as a drag and a resize leave it
        first->SetTop(30);
        first->SetWidth(300);
        first->SetHeight(200);
        first->Config.HeadColor = 0x0000FF00;
        first->Config.AlarmMes = "おはよう";
        first->Config.Interval = 250;
        first->close();
    }
    shown.clear();
    auto second = CreateClock();

    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(second->geometry(), QRect(-40, 30, 300, 200));
    EXPECT_EQ(second->Config.HeadColor, 0x0000FF00u);
    EXPECT_EQ(second->Config.AlarmMes, "おはよう");
    EXPECT_EQ(second->Config.Interval, 250);
    // The stored interval waits for the settings dialog; start-up ticks every second.
    EXPECT_EQ(second->ClockTimer->interval(), 1000);
    EXPECT_EQ(second->FaceBuffer.Width(), 300);
    EXPECT_EQ(second->FaceBuffer.Height(), 200);
}

TEST_F(ClockWindow, LoadStoppedByAMissingValueStillStartsTheClock)
{
    CreateClock()->close();
    std::string store = ReadFile(StorePath());
    const auto posX = store.find("\"PosX\"");
    ASSERT_NE(posX, std::string::npos);
    store.erase(posX, store.find('\n', posX) - posX + 1);
    WriteFile(StorePath(), store);
    shown.clear();

    auto clock = CreateClock();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_NE(shown[0].text.find("PosX"), std::string::npos) << shown[0].text;
    EXPECT_EQ(clock->geometry().top(), 100);  // read before the missing value
    EXPECT_GE(clock->width(), 50);
    EXPECT_GE(clock->height(), 50);
    EXPECT_EQ(clock->FaceBuffer.Width(), clock->width());
    EXPECT_FALSE(clock->mask().isEmpty());
    EXPECT_TRUE(clock->TickPlanned());

    now.second = 1;
    clock->PaintVobi();
    EXPECT_EQ(clock->LastTime.second, 1);
}

TEST_F(ClockWindow, DamagedStoreIsReportedAndKeptUntilTheNextSave)
{
    CreateClock()->close();
    WriteFile(StorePath(), "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Ruvo\\Tockabelle]\n\"PosX\"=dword:zz\n");
    shown.clear();

    auto clock = CreateClock();

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_NE(shown[0].text.find("Tockabelle.reg"), std::string::npos) << shown[0].text;
    EXPECT_NE(ReadFile(StorePath()).find("dword:zz"), std::string::npos);
    EXPECT_TRUE(clock->ClockTimer->isActive());

    clock->close();
    EXPECT_NE(ReadFile(StorePath()).find("\"PosX\"=dword:"), std::string::npos);
    EXPECT_NE(ReadFile(StorePath() + ".damaged").find("dword:zz"), std::string::npos);
}

// The window takes what FormCreate made for the run with it, and leaves no
// program-wide name pointing at it or at what it freed (ASan: no use after
// free, no double free).
TEST_F(ClockWindow, DestroyedWindowFreesWhatItMadeAndLeavesNoNameDangling)
{
    auto clock = CreateClock();
    ASSERT_TRUE(clock->VobiRegistry);
    clock.reset();

    auto windowOnly = std::make_unique<TVobiForm>();  // never created: it made nothing
    windowOnly.reset();

    clock = CreateClock();  // a second window after the first is gone
    EXPECT_TRUE(clock->VobiRegistry);
}

TEST_F(ClockWindow, MenuItemsKeepTheModeInvariant)
{
    auto clock = CreateClock();
    EXPECT_TRUE(InMoveMode(*clock));
    clock->Size1->trigger();
    EXPECT_TRUE(InSizeMode(*clock));
    clock->Size1->trigger();  // disabled: nothing happens
    EXPECT_TRUE(InSizeMode(*clock));
    clock->GoTo1->trigger();
    EXPECT_TRUE(InMoveMode(*clock));
}

TEST_F(ClockWindow, ShortcutsActWhileTheClockHasTheFocus)
{
    auto clock = CreateClock();
    clock->show();
    clock->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(clock.get()));

    EXPECT_EQ(clock->GoTo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_EQ(clock->Size1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_EQ(clock->Config1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    QTest::keyClick(clock.get(), Qt::Key_M, Qt::ControlModifier);  // its item is disabled
    EXPECT_TRUE(InMoveMode(*clock));
    QTest::keyClick(clock.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(InSizeMode(*clock));
    QTest::keyClick(clock.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(InSizeMode(*clock));
    QTest::keyClick(clock.get(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(InMoveMode(*clock));
}

TEST_F(ClockWindow, MenuKeyAndShiftF10OpenTheMenuAtTheCentre)
{
    auto clock = CreateClock();
    clock->show();
    clock->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(clock.get()));
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        QTest::keyClick(clock.get(), key.key(), key.keyboardModifiers());
        EXPECT_TRUE(clock->PopupMenu1->isVisible()) << QKeySequence(key).toString().toStdString();
        EXPECT_EQ(clock->PopupMenu1->pos(), clock->mapToGlobal(clock->rect().center()));
        clock->PopupMenu1->close();
    }
}

// Assistive technology reads the clock as the program's title, and the time
// it shows as its description, renewed with each new minute. Nothing of it is
// set before the window is shown: the first accessibility call brings up Qt's
// accessibility bridge, which Qt itself does only as it shows the window.
TEST_F(ClockWindow, TellsAssistiveTechnologyItsNameAndTime)
{
    const auto shortTime = [](int hour, int minute) { return QLocale().toString(QTime(hour, minute), QLocale::ShortFormat); };
    now = platform::TimeOfDay(10, 0, 30);
    auto clock = CreateClock();
    EXPECT_TRUE(clock->accessibleName().isEmpty());
    EXPECT_TRUE(clock->accessibleDescription().isEmpty()) << "described before it was shown";
    clock->show();
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(clock.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("Tockabelle"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader->text(QAccessible::Description) == shortTime(10, 0); }))
        << reader->text(QAccessible::Description).toStdString();
    now = platform::TimeOfDay(10, 1, 0);
    clock->PaintVobi();
    EXPECT_EQ(reader->text(QAccessible::Description), shortTime(10, 1));
}

// The menu's fourth row is empty and does nothing: a row of an item's height,
// which the arrow keys pass and assistive technology reads as a separator,
// not as an item without a name.
TEST_F(ClockWindow, MenuHasItsFiveItemsInOrder)
{
    auto clock = CreateClock();
    QMenu* menu = clock->PopupMenu1;
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 5);
    const QStringList captions{"移動", "サイズ変更", "設定", "", "終了"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(items[i]->text(), captions[i]) << i;
    EXPECT_TRUE(items[3]->isSeparator());

    clock->show();
    menu->popup(clock->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_EQ(menu->actionGeometry(items[3]).height(), menu->actionGeometry(items[2]).height());
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->childCount(), 5);
    EXPECT_EQ(reader->child(3)->role(), QAccessible::Separator);
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(reader->child(i)->role(), QAccessible::MenuItem) << i;
        EXPECT_FALSE(reader->child(i)->text(QAccessible::Name).isEmpty()) << i;
    }
    menu->setActiveAction(items[2]);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), items[4]) << "Down from Settings";
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->activeAction(), items[2]) << "Up from Exit";
    menu->close();
}

TEST_F(ClockWindow, PressInSizeModeResizesRebuildsAndFollowsAutoMode)
{
    const struct {
        bool autoMode;
        QPoint by;
        QSize size;
        bool moveModeAfter;
    } cases[] = {
        {true, {40, 30}, {296, 286}, true},
        {false, {40, 30}, {296, 286}, false},
        {true, {0, 0}, {256, 256}, true},       // a press without moving still ends in move mode
        {false, {-300, -300}, {50, 50}, false}, // never smaller than 50 x 50
    };
    for (const auto& c : cases) {
        // Each case from a first start: the end of the case before stored its size.
        std::filesystem::remove(StorePath());
        auto clock = CreateClock();
        clock->show();
        clock->Config.AutoMode = c.autoMode;
        clock->Size1->trigger();
        MarkHandsPicture(*clock);
        clock->FaceBuffer.Canvas().SetBrushColor(kMarker);
        clock->FaceBuffer.Canvas().FillRect(0, 0, 10, 10);

        Drag(*clock, {200, 200}, c.by);

        EXPECT_EQ(clock->size(), c.size) << c.by.x();
        EXPECT_EQ(clock->FaceBuffer.Width(), c.size.width());
        EXPECT_EQ(clock->FaceBuffer.Height(), c.size.height());
        EXPECT_EQ(clock->mask(), QRegion(QRect(QPoint(0, 0), c.size), QRegion::Ellipse));
        EXPECT_NE(clock->FaceBuffer.ToImage().pixel(0, 0) & 0xFFFFFF, 0x563412u) << "the face is drawn again";
        EXPECT_EQ(!clock->SizeMode, c.moveModeAfter);
        EXPECT_TRUE(c.moveModeAfter ? InMoveMode(*clock) : InSizeMode(*clock));
    }
}

TEST_F(ClockWindow, PressInMoveModeDragsTheWindow)
{
    auto clock = CreateClock();
    clock->show();
    Drag(*clock, {128, 128}, {25, -10});
    EXPECT_EQ(clock->pos(), QPoint(125, 90));
    EXPECT_EQ(clock->size(), QSize(256, 256));
}

TEST_F(ClockWindow, DoubleClickDoesNotStartASecondDrag)
{
    auto clock = CreateClock();
    clock->show();
    Drag(*clock, {128, 128}, {0, 0});
    SendMouse(*clock, QEvent::MouseButtonDblClick, {128, 128}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(*clock, QEvent::MouseMove, {168, 128}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(clock->pos(), QPoint(100, 100));
}

TEST_F(ClockWindow, RedrawsOnlyWhenTheSecondChanges)
{
    now = platform::TimeOfDay(10, 0, 0);
    auto clock = CreateClock();
    const struct {
        platform::LocalTimeRecord time;
        bool redraw;
    } ticks[] = {
        {platform::TimeOfDay(10, 0, 0, 500), false},  // the creation second
        {platform::TimeOfDay(10, 0, 1, 0), true},
        {platform::TimeOfDay(10, 0, 1, 900), false},  // same second
        {platform::TimeOfDay(10, 5, 1, 0), false},    // whole minutes later, same second
        {platform::TimeOfDay(10, 5, 2, 0), true},
        {platform::TimeOfDay(10, 5, 4, 0), true},     // a second skipped is simply not drawn
    };
    for (const auto& tick : ticks) {
        MarkHandsPicture(*clock);
        now = tick.time;
        clock->PaintVobi();
        EXPECT_EQ(Redrawn(*clock), tick.redraw)
            << tick.time.minute << ':' << tick.time.second << '.' << tick.time.milliseconds;
        EXPECT_EQ(clock->LastTime.second, tick.time.second);
    }
}

TEST_F(ClockWindow, HalfSecondIntervalStillRedrawsOncePerSecond)
{
    auto clock = CreateClock();
    clock->SetTimerInterval(500);
    EXPECT_EQ(clock->ClockTimer->interval(), 500);
    int redraws = 0;
    for (int tick = 1; tick <= 8; ++tick) {
        const int millis = 500 * tick;
        now = platform::TimeOfDay(10, 0, uint16_t(millis / 1000), uint16_t(millis % 1000));
        MarkHandsPicture(*clock);
        clock->PaintVobi();
        redraws += Redrawn(*clock);
    }
    EXPECT_EQ(redraws, 4);
}

TEST_F(ClockWindow, TimerIntervalZeroStopsAndNegativeIsARangeError)
{
    auto clock = CreateClock();
    clock->SetTimerInterval(0);
    EXPECT_FALSE(clock->ClockTimer->isActive());
    clock->SetTimerInterval(2000);
    EXPECT_TRUE(clock->ClockTimer->isActive());
    EXPECT_EQ(clock->ClockTimer->interval(), 2000);
    EXPECT_THROW(clock->SetTimerInterval(-1), platform::RangeError);
    EXPECT_TRUE(clock->ClockTimer->isActive());
    EXPECT_EQ(clock->ClockTimer->interval(), 2000);
}

TEST_F(ClockWindow, ErrorInATickIsReportedAfterItAndTheSecondIsNotStored)
{
    auto clock = CreateClock();
    shown.clear();
    bool failing = true;
    platform::SetLocalTimeSource([&] {
        if (failing) throw platform::Error("時刻を取得できません");
        return platform::TimeOfDay(10, 0, 7);
    });
    clock->SetTimerInterval(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 2000));
    failing = false;
    EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(shown[0].text, "時刻を取得できません.");
    EXPECT_EQ(clock->LastTime.second, 0);
    // The clock goes on: the next tick draws and stores its second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->LastTime.second == 7; }, 2000));
}

TEST_F(ClockWindow, ExitClosesAndStoresThePlace)
{
    auto clock = CreateClock();
    clock->show();
    Drag(*clock, {128, 128}, {233, 122});
    clock->Exit1->trigger();
    EXPECT_FALSE(clock->isVisible());
    const std::string store = ReadFile(StorePath());
    EXPECT_NE(store.find("\"PosX\"=dword:0000014d"), std::string::npos) << store;
    EXPECT_NE(store.find("\"PosY\"=dword:000000de"), std::string::npos) << store;
}

// The end of a drag is a confirmation: the store holds the new place at once,
// before any close (the end of the display would come without one). A click
// that moved nothing writes nothing.
TEST_F(ClockWindow, TheEndOfADragSavesThePlaceAtOnce)
{
    auto clock = CreateClock();
    clock->show();
    const std::string before = ReadFile(StorePath());
    Drag(*clock, {128, 128}, {0, 0});
    EXPECT_EQ(ReadFile(StorePath()), before) << "a click is no move";
    Drag(*clock, {128, 128}, {233, 122});
    const std::string store = ReadFile(StorePath());
    EXPECT_NE(store.find("\"PosX\"=dword:0000014d"), std::string::npos) << store;
    EXPECT_NE(store.find("\"PosY\"=dword:000000de"), std::string::npos) << store;
    clock->Size1->trigger();
    Drag(*clock, {200, 200}, {40, 30});
    EXPECT_NE(ReadFile(StorePath()).find("\"Width\"=dword:00000128"), std::string::npos) << ReadFile(StorePath());
}

// A move the clock did not ask for, once the window stands where the window
// system put it, is the user's (the window manager's Alt+drag, its menu, a
// wmctrl command): kept when things settle, with no close. A move that comes
// as the window appears is the window system's placement and is not.
TEST_F(ClockWindow, AMoveThroughTheWindowManagerAfterThePlacementIsKept)
{
    auto clock = CreateClock();
    shown.clear();  // the first-run notice
    clock->show();
    clock->move(300, 200);  // placed as it appears
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->Placed(); }, 5000));
    EXPECT_EQ(clock->Left(), 100) << "the placement is not the user's";
    const std::string before = ReadFile(StorePath());
    EXPECT_NE(before.find("\"PosX\"=dword:00000064"), std::string::npos) << before;

    clock->move(400, 250);  // the user moves it through the window manager
    EXPECT_EQ(clock->Left(), 400);
    EXPECT_EQ(clock->Top(), 250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(StorePath()) != before; }, 5000)) << "saved once the move is over";
    const std::string store = ReadFile(StorePath());
    EXPECT_NE(store.find("\"PosX\"=dword:00000190"), std::string::npos) << store;
    EXPECT_NE(store.find("\"PosY\"=dword:000000fa"), std::string::npos) << store;
    for (const ShownMessage& message : shown) ADD_FAILURE() << message.text;
}

namespace {

// The store with one value replaced, as another screen layout or a hand edit leaves it.
void StoreDword(const std::string& path, const std::string& name, uint32_t value)
{
    std::string store = ReadFile(path);
    const std::string key = "\"" + name + "\"=dword:";
    const auto at = store.find(key);
    ASSERT_NE(at, std::string::npos) << name;
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    store.replace(at + key.size(), 8, digits);
    WriteFile(path, store);
}

void UseScreens(std::vector<platform::ScreenArea> screens)
{
    platform::SetScreensSource([screens] { return screens; });
}

platform::ScreenArea WholeScreen(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return {{x, y, width, height}, {x, y, width, height}};
}

}  // namespace

TEST_F(ClockWindow, StoredPlaceOffTheScreensOrTooLargeIsCorrectedAtStart)
{
    const std::vector<platform::ScreenArea> small = {WholeScreen(0, 0, 1024, 768)};
    const std::vector<platform::ScreenArea> leftMonitor = {WholeScreen(0, 0, 1024, 768),
                                                           WholeScreen(-1920, 0, 1920, 1080)};
    const struct {
        const char* what;
        std::vector<platform::ScreenArea> screens;
        int32_t x, y, width, height;
        QRect shown;
    } cases[] = {
        {"off every screen", small, 1700, 900, 256, 256, QRect(768, 512, 256, 256)},
        {"far to the right", small, 5000, 100, 256, 256, QRect(768, 100, 256, 256)},
        {"partly on: stays", small, 900, 600, 256, 256, QRect(900, 600, 256, 256)},
        {"on a screen to the left: stays", leftMonitor, -1500, 200, 300, 300, QRect(-1500, 200, 300, 300)},
        {"an absurd width", small, 100, 100, 0x7FFFFFFF, 256, QRect(0, 100, 1024, 256)},
        {"20000 x 20000", small, 100, 100, 20000, 20000, QRect(0, 0, 1024, 768)},
    };
    CreateClock()->close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreDword(StorePath(), "PosX", uint32_t(c.x));
        StoreDword(StorePath(), "PosY", uint32_t(c.y));
        StoreDword(StorePath(), "Width", uint32_t(c.width));
        StoreDword(StorePath(), "Height", uint32_t(c.height));
        UseScreens(c.screens);
        shown.clear();
        auto clock = CreateClock();
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(clock->geometry(), c.shown);
        EXPECT_EQ(clock->FaceBuffer.Width(), c.shown.width()) << "the face is drawn at the corrected size only";
        EXPECT_EQ(clock->FaceBuffer.Height(), c.shown.height());
        EXPECT_EQ(clock->mask(), QRegion(QRect(QPoint(0, 0), c.shown.size()), QRegion::Ellipse));
    }
}

TEST_F(ClockWindow, ScreenRemovedOrShrunkWhileRunningBringsTheClockBack)
{
    const std::vector<platform::ScreenArea> two = {WholeScreen(0, 0, 1024, 768), WholeScreen(1024, 0, 1920, 1080)};
    UseScreens(two);
    CreateClock()->close();
    StoreDword(StorePath(), "PosX", 1500);
    StoreDword(StorePath(), "PosY", 600);
    StoreDword(StorePath(), "Width", 400);
    StoreDword(StorePath(), "Height", 400);
    shown.clear();  // the first-run notice
    auto clock = CreateClock();
    clock->show();
    platform::NotifyScreensChanged();
    EXPECT_EQ(clock->geometry(), QRect(1500, 600, 400, 400)) << "still on the second screen";

    UseScreens({WholeScreen(0, 0, 1024, 768)});  // the second screen is unplugged
    platform::NotifyScreensChanged();
    EXPECT_EQ(clock->geometry(), QRect(624, 368, 400, 400));
    EXPECT_EQ(clock->FaceBuffer.Width(), 400);

    UseScreens({WholeScreen(0, 0, 300, 200)});  // the remaining screen shrinks
    platform::NotifyScreensChanged();
    EXPECT_EQ(clock->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(clock->FaceBuffer.Width(), 300);
    EXPECT_EQ(clock->FaceBuffer.Height(), 200);

    UseScreens(two);  // and both come back
    platform::NotifyScreensChanged();
    EXPECT_EQ(clock->geometry(), QRect(1500, 600, 400, 400)) << "the clock returns to its place and size";
    EXPECT_EQ(clock->FaceBuffer.Width(), 400);

    UseScreens({WholeScreen(0, 0, 300, 200)});
    platform::NotifyScreensChanged();
    clock->move(20, 10);  // the window manager's doing, not the user's
    clock->Exit1->trigger();
    const std::string store = ReadFile(StorePath());
    for (const char* value : {"\"PosX\"=dword:000005dc", "\"PosY\"=dword:00000258", "\"Width\"=dword:00000190",
                              "\"Height\"=dword:00000190"})
        EXPECT_NE(store.find(value), std::string::npos) << value << " in\n" << store;
    for (const ShownMessage& message : shown) ADD_FAILURE() << message.text;
}

TEST_F(ClockWindow, WhereTheWindowSystemKeepsPlacesToItselfTheStoredPlaceStays)
{
    // A native Wayland client: the compositor places the window and never says where.
    platform::SetWindowPlacesKnown(false);
    auto clock = CreateClock();
    shown.clear();
    clock->show();
    clock->move(0, 0);
    Drag(*clock, {128, 128}, {40, 40});
    clock->Size1->trigger();
    Drag(*clock, {200, 200}, {30, 20});
    clock->Exit1->trigger();
    platform::SetWindowPlacesKnown(true);
    const std::string store = ReadFile(StorePath());
    for (const char* value : {"\"PosX\"=dword:00000064", "\"PosY\"=dword:00000064", "\"Width\"=dword:0000011e",
                              "\"Height\"=dword:00000114"})
        EXPECT_NE(store.find(value), std::string::npos) << value << " in\n" << store;
}
