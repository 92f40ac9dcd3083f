// What the clock window shows: the finished clock from its first paint, and
// after every redraw exactly the picture a fresh full render gives, although
// each redraw repaints only the part it changed. Run at a device pixel ratio
// of 1 and, as a second test entry, at QT_SCALE_FACTOR=2.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "core/store/VobiControlRegistry.h"
#include "picture/VobiGraph.h"
#include "support/ClockFixture.h"
#include "support/PixelCompare.h"

namespace {

using ClockPaint = ClockFixture;

// The window's pixels as a screen keeps them: each repaint replaces only the
// device pixels of the region it was asked to repaint, with the hands picture
// as it stands when the repaint runs.
class ScreenCopy : public QObject {
public:
    explicit ScreenCopy(TVobiForm& window) : window_(window) { window.installEventFilter(this); }
    QImage screen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        const QImage& picture = window_.HandBuffer.Image();
        if (screen.size() != picture.size()) screen = QImage(picture.size(), QImage::Format_RGB32);
        const double ratio = picture.devicePixelRatio();
        for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
            const QRect device = QRect(QPoint(int(std::floor(r.left() * ratio)), int(std::floor(r.top() * ratio))),
                                       QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1,
                                              int(std::ceil((r.bottom() + 1) * ratio)) - 1)) &
                                 picture.rect();
            for (int y = device.top(); y <= device.bottom(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + device.left(), device.width(),
                            reinterpret_cast<QRgb*>(screen.scanLine(y)) + device.left());
        }
        return false;
    }

private:
    TVobiForm& window_;
};

// The clock for one moment drawn from nothing by `config`, as tockabelle-render draws it.
QImage FullRender(const TConfig& config, int width, int height, const platform::LocalTimeRecord& time)
{
    TFaceBuffer face;
    THandBuffer hands;
    face.DrawFace(width, height, config);
    hands.MatchFace(face);
    hands.CopyFrom(face);
    hands.DrawHands(time.hour, time.minute, time.second, config);
    return hands.Image().copy();
}

}  // namespace

TEST_F(ClockPaint, ScreenEqualsAFullRenderFromTheFirstPaintAndAfterEveryRedraw)
{
    const struct {
        QSize size;
        bool secondHand;
        bool smooth;
    } cases[] = {
        {{256, 256}, true, false},
        {{300, 200}, true, true},   // a wide ellipse, hands moving every second
        {{61, 97}, false, true},    // small and tall, no second hand
        {{160, 160}, true, false},  // the hour and minute hands jump at the minute's turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        now = platform::TimeOfDay(9, 59, 50, 500);
        auto clock = CreateClock();
        clock->Config.SecondHand = c.secondHand;
        clock->Config.SmoothMove = c.smooth;
        clock->resize(c.size);
        ScreenCopy copy(*clock);
        clock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
        clock->repaint();
        const double ratio = clock->devicePixelRatioF();
        const int width = int(std::lround(c.size.width() * ratio)), height = int(std::lround(c.size.height() * ratio));
        ASSERT_EQ(clock->HandBuffer.Width(), width) << "the picture holds the device pixels";
        EXPECT_EQ(clock->HandBuffer.Image().devicePixelRatio(), ratio);

        // The first paint already shows the clock, at the creation time.
        EXPECT_EQ(DifferentPixels(copy.screen, FullRender(clock->Config, width, height, now)), 0);

        // Seconds from 9:59:51 to 10:01:05 with a skipped second and a tick
        // in an unchanged second among them.
        for (int step = 1; step <= 75; ++step) {
            const int second = 9 * 3600 + 59 * 60 + 50 + step + (step > 30 ? 1 : 0);
            now = platform::TimeOfDay(uint16_t(second / 3600), uint16_t(second / 60 % 60), uint16_t(second % 60),
                                      step == 40 ? 900 : 500);
            clock->PaintVobi();
            QCoreApplication::processEvents();
            ASSERT_EQ(DifferentPixels(copy.screen, FullRender(clock->Config, width, height, now)), 0)
                << now.hour << ':' << now.minute << ':' << now.second;
        }
        clock->close();
    }
}

TEST_F(ClockPaint, HandsThatMoveOnceAMinuteSleepUntilTheNextMinute)
{
    now = platform::TimeOfDay(10, 0, 0, 500);
    auto clock = CreateClock();
    clock->Config.SecondHand = false;
    clock->Config.SmoothMove = false;
    clock->SetTimerInterval(1000);
    EXPECT_TRUE(clock->SleepsUntilNextMinute());
    EXPECT_FALSE(clock->ClockTimer->isActive()) << "no tick in between";
    EXPECT_TRUE(clock->TickPlanned());
    EXPECT_EQ(clock->ClockTimer->interval(), 1000);

    // The wake-up in the next minute draws, though its second is the second last drawn.
    const QImage before = clock->HandBuffer.Image().copy();
    now = platform::TimeOfDay(10, 1, 0, 500);
    clock->PaintVobi();
    EXPECT_NE(clock->HandBuffer.Image(), before);
    const THandBuffer& hands = clock->HandBuffer;
    EXPECT_EQ(DifferentPixels(hands.Image(), FullRender(clock->Config, hands.Width(), hands.Height(), now)), 0);

    // Whatever can move again ticks again, and an interval of 0 still stops everything.
    const struct {
        bool secondHand, smooth;
        int interval;
        bool sleeps, timer;
    } cases[] = {
        {true, false, 1000, false, true},
        {false, true, 1000, false, true},
        {false, false, 500, true, false},
        {false, false, 120000, false, true},  // a timer slower than a minute keeps its own pace
        {false, false, 0, false, false},
    };
    for (const auto& c : cases) {
        clock->Config.SecondHand = c.secondHand;
        clock->Config.SmoothMove = c.smooth;
        clock->SetTimerInterval(c.interval);
        EXPECT_EQ(clock->SleepsUntilNextMinute(), c.sleeps) << c.secondHand << c.smooth << ' ' << c.interval;
        EXPECT_EQ(clock->ClockTimer->isActive(), c.timer) << c.secondHand << c.smooth << ' ' << c.interval;
    }
}
