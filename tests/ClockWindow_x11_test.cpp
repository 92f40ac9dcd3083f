// The clock window on a real X server: what the server holds in the window
// is the picture, pixel for pixel: inside the ellipse, which the window's
// bounding shape cuts, where the window is 24-bit; the whole window, coverage
// alpha on the rim and transparent corners, where it is 32-bit, which it is
// only while a compositing manager runs (and then only its input shape is
// set). The pixels go the way the server allows (a buffer passed by
// descriptor, PutImage, or Qt's own painting when the direct push is
// switched off); a native window that goes takes its graphics context and
// shared segment with it; a compositing manager that starts or stops while
// the clock runs changes the window's visual and shape.
//
// tests/e2e/push_e2e.sh runs this program on Xvfb set up in several ways and
// tells it what to expect in TOCKABELLE_EXPECT ("depth=32 push=shared",
// push: shared, putimage or qt; "follow=xcompmgr" where it may start one).
// Elsewhere (offscreen) it skips.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

#if __has_include(<xcb/shm.h>) && __has_include(<xcb/shape.h>)
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#define TOCKABELLE_TEST_XCB 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/store/VobiControlRegistry.h"
#include "picture/VobiGraph.h"
#include "platform/WindowPush.h"
#include "support/ClockFixture.h"
#include "support/TestFiles.h"

#ifdef TOCKABELLE_TEST_XCB
namespace {

std::map<std::string, std::string> Expected()
{
    std::map<std::string, std::string> expected;
    const QStringList words = qEnvironmentVariable("TOCKABELLE_EXPECT").split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0) expected[word.left(equals).toStdString()] = word.mid(equals + 1).toStdString();
    }
    return expected;
}

// A connection of the test's own, to read back what the server holds.
class Server {
public:
    Server() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Server() { xcb_disconnect(connection_); }
    bool Ok() const { return !xcb_connection_has_error(connection_); }

    int Depth(uint32_t window)
    {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        const int depth = geometry ? geometry->depth : 0;
        std::free(geometry);
        return depth;
    }

    // The window's pixels as 32-bit words (the server gives every depth used
    // here 32 bits per pixel).
    QImage Pixels(uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        if (!reply) return QImage();
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        const uint8_t* data = xcb_get_image_data(reply);
        if (xcb_get_image_data_length(reply) == width * height * 4)
            std::memcpy(image.bits(), data, size_t(width) * size_t(height) * 4);
        std::free(reply);
        return image;
    }

    // The rectangles of the window's bounding or input shape; empty when
    // that shape is not set (the whole window).
    std::vector<QRect> Shape(uint32_t window, xcb_shape_kind_t kind)
    {
        std::vector<QRect> rects;
        xcb_shape_query_extents_reply_t* extents =
            xcb_shape_query_extents_reply(connection_, xcb_shape_query_extents(connection_, window), nullptr);
        const bool set = extents && (kind == XCB_SHAPE_SK_BOUNDING ? extents->bounding_shaped : true);
        std::free(extents);
        if (!set) return rects;
        xcb_shape_get_rectangles_reply_t* reply = xcb_shape_get_rectangles_reply(
            connection_, xcb_shape_get_rectangles(connection_, window, kind), nullptr);
        if (!reply) return rects;
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            rects.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
        std::free(reply);
        return rects;
    }

    // Whether freeing the resource fails because it no longer exists.
    bool GcGone(uint32_t gc) { return Fails(xcb_free_gc_checked(connection_, gc)); }
    bool SegmentGone(uint32_t segment) { return Fails(xcb_shm_detach_checked(connection_, segment)); }

private:
    bool Fails(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error != nullptr;
    }
    xcb_connection_t* connection_;
};

// The process's mappings of the memory it shares with the X server for its
// pictures, and whether address lies in one of them.
int SharedPictureMappings(const void* address, bool* holds)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    *holds = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.contains("memfd:tockabelle-picture")) continue;
        ++count;
        const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
        const auto at = quintptr(address);
        if (range.size() == 2 && at >= range[0].toULongLong(nullptr, 16) && at < range[1].toULongLong(nullptr, 16))
            *holds = true;
    }
    return count;
}

// The clock for one moment drawn from nothing by `config`, cut as the window cuts it.
QImage Expected(const TConfig& config, int width, int height, const platform::LocalTimeRecord& time, bool cut)
{
    TFaceBuffer face;
    THandBuffer hands;
    face.DrawFace(width, height, config);
    hands.MatchFace(face);
    if (cut) face.CutToEllipse();
    hands.CopyFrom(face);
    hands.DrawHands(time.hour, time.minute, time.second, config);
    return hands.Image().copy();
}

class ClockOnX11 : public ClockFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (push_e2e.sh)";
        expected = Expected();
        ASSERT_TRUE(expected.count("depth") && expected.count("push")) << "TOCKABELLE_EXPECT is not set";
        ClockFixture::SetUp();
        ASSERT_TRUE(server.Ok());
    }

    // Pixels of the window that differ from what it should show: within its
    // shape, every word where the window has an alpha channel (the rim's
    // partial alpha included), the colour where it has none. The window's
    // own puts travel on a connection of their own, so the comparison is
    // repeated for a while until the server has them.
    int Differing(TVobiForm& clock, int* rimPixels = nullptr)
    {
        const qreal ratio = clock.devicePixelRatioF();
        const int width = qRound(clock.width() * ratio), height = qRound(clock.height() * ratio);
        const bool alpha = clock.Translucent();
        const QImage want = Expected(clock.Config, width, height, now, alpha);
        // With an alpha channel the window has no bounding shape: all of it shows.
        const QRegion shape = alpha ? QRegion(clock.rect()) : clock.mask();
        int differing = -1;
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents();
            const QImage shown = server.Pixels(uint32_t(clock.winId()), width, height);
            if (shown.isNull()) return -1;
            differing = 0;
            int rim = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    if (!shape.contains(QPoint(int(x / ratio), int(y / ratio)))) continue;
                    const QRgb a = reinterpret_cast<const QRgb*>(shown.constScanLine(y))[x];
                    const QRgb b = reinterpret_cast<const QRgb*>(want.constScanLine(y))[x];
                    differing += alpha ? a != b : (a & 0xFFFFFF) != (b & 0xFFFFFF);
                    rim += qAlpha(b) > 0 && qAlpha(b) < 255;
                }
            if (rimPixels) *rimPixels = rim;
            if (differing == 0) break;
            QTest::qWait(20);
        } while (waited.elapsed() < 3000);
        return differing;
    }

    // What a window of the clock's should be cut by at that depth: a 32-bit
    // one by its alpha alone, with an input shape of one rectangle per row
    // that leaves the corners to the desktop; a 24-bit one by its bounding
    // shape.
    void ExpectShapeFor(TVobiForm& clock, int depth)
    {
        const auto window = uint32_t(clock.winId());
        const std::vector<QRect> bounding = server.Shape(window, XCB_SHAPE_SK_BOUNDING);
        const std::vector<QRect> input = server.Shape(window, XCB_SHAPE_SK_INPUT);
        const int deviceHeight = qRound(clock.height() * clock.devicePixelRatioF());
        auto holdsCorner = [](const std::vector<QRect>& rects) {
            return std::any_of(rects.begin(), rects.end(), [](const QRect& r) { return r.contains(0, 0); });
        };
        if (depth == 32) {
            EXPECT_TRUE(bounding.empty()) << "no bounding shape clips the puts";
            EXPECT_TRUE(clock.mask().isEmpty());
            EXPECT_FALSE(input.empty());
            EXPECT_FALSE(holdsCorner(input)) << "a click in the corner passes through";
            EXPECT_LE(int(input.size()), deviceHeight);
        } else {
            EXPECT_FALSE(bounding.empty());
            EXPECT_FALSE(holdsCorner(bounding));
        }
    }

    std::map<std::string, std::string> expected;
    Server server;
};

// Waits, handling events, until `done` holds or 10 s have gone.
template <typename Done>
bool WaitFor(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) QTest::qWait(20);
    return done();
}

TEST_F(ClockOnX11, ShowsThePictureInsideTheEllipseAtTwoSizes)
{
    const int depth = std::stoi(expected["depth"]);
    const std::string& push = expected["push"];
    for (const QSize size : {QSize(200, 200), QSize(151, 123)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        now = platform::TimeOfDay(9, 59, 57, 500);
        bool unused = false;
        const int mappingsBefore = SharedPictureMappings(nullptr, &unused);
        auto clock = CreateClock();
        clock->resize(size);
        clock->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));

        EXPECT_EQ(server.Depth(uint32_t(clock->winId())), depth);
        EXPECT_EQ(clock->Translucent(), depth == 32);
        ExpectShapeFor(*clock, depth);
        const platform::PushState state = clock->WindowPushState();
        EXPECT_EQ(state.direct, push != "qt");
        EXPECT_EQ(state.sharedMemory, push == "shared");
        // Where the clock puts its own pixels, Qt keeps no backing store.
        EXPECT_EQ(clock->testAttribute(Qt::WA_PaintOnScreen), push != "qt");
        // The hands are drawn into the memory the server reads: no mirror of
        // them, and the buffer of the size before the resize is gone.
        bool shared = false;
        const int mappings = SharedPictureMappings(clock->HandBuffer.Image().constBits(), &shared);
        EXPECT_EQ(shared, push == "shared");
        EXPECT_EQ(mappings - mappingsBefore, push == "shared" ? 1 : 0);

        int rim = 0;
        EXPECT_EQ(Differing(*clock, &rim), 0) << "first paint";
        if (depth == 32) {
            EXPECT_GT(rim, 0) << "the rim's pixels are partly transparent";
        }
        // Redraws across the turn of a minute, the hour and minute hands included.
        for (int second = 58; second <= 63; ++second) {
            now = platform::TimeOfDay(second < 60 ? 9 : 10, second < 60 ? 59 : 0, uint16_t(second % 60), 500);
            clock->PaintVobi();
            ASSERT_EQ(Differing(*clock), 0) << "redraw at second " << second;
        }
        // An expose repaints from the picture.
        clock->repaint();
        EXPECT_EQ(Differing(*clock), 0) << "after a repaint";
        clock->close();
    }
}

TEST_F(ClockOnX11, ANativeWindowThatGoesTakesItsGraphicsContextAndSegment)
{
    if (expected["push"] != "shared") GTEST_SKIP() << "no shared buffer here";
    now = platform::TimeOfDay(10, 0, 0, 500);
    auto clock = CreateClock();
    clock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
    clock->PaintVobi();
    const platform::PushState before = clock->WindowPushState();
    ASSERT_NE(before.gc, 0u);
    ASSERT_NE(before.segment, 0u);

    // Hidden, its native window destroyed, and shown again on a new one.
    clock->hide();
    clock->windowHandle()->destroy();
    clock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
    now = platform::TimeOfDay(10, 0, 1, 500);
    clock->PaintVobi();
    EXPECT_EQ(Differing(*clock), 0) << "the new window shows the clock";
    const platform::PushState after = clock->WindowPushState();
    EXPECT_NE(after.window, before.window);
    EXPECT_NE(after.gc, before.gc);
    EXPECT_TRUE(server.GcGone(before.gc));
    EXPECT_TRUE(server.SegmentGone(before.segment));
    clock->close();
}

// A window manager that ran the clock's move took the pointer and the
// button's release with it (mutter does): Qt's events go on saying the left
// button is held. The first motion after it, with the button up on the server,
// ends the drag and moves nothing.
TEST_F(ClockOnX11, AMotionWithTheButtonUpOnTheServerEndsTheDrag)
{
    auto clock = CreateClock();
    clock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
    const QRect before = clock->geometry();
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(local), QPointF(clock->mapToGlobal(local)), button, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(clock.get(), &event);
    };
    send(QEvent::MouseButtonPress, {128, 128}, Qt::LeftButton);
    if (!clock->WindowManagerRunsTheDrag()) GTEST_SKIP() << "no window manager runs moves here";
    QTest::qWait(300);  // the window manager's move, which holds the pointer to itself
    send(QEvent::MouseMove, {168, 148}, Qt::NoButton);  // no button is down on the server
    send(QEvent::MouseMove, {228, 188}, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock->geometry(), before);
    clock->close();
    for (const char* value : {"\"PosX\"=dword:00000064", "\"PosY\"=dword:00000064"})
        EXPECT_NE(ReadFile(StorePath()).find(value), std::string::npos) << value;
}

TEST_F(ClockOnX11, PutsOntoTheServerQtOpenedWhateverDisplaySays)
{
    // Qt follows -display; $DISPLAY may name another server, where the
    // window's id could be another program's window.
    if (expected["push"] == "qt") GTEST_SKIP() << "Qt paints the window here";
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000");
    now = platform::TimeOfDay(10, 0, 2, 500);
    auto clock = CreateClock();
    clock->show();
    const bool exposed = QTest::qWaitForWindowExposed(clock.get());
    qputenv("DISPLAY", display);
    ASSERT_TRUE(exposed);
    EXPECT_TRUE(clock->WindowPushState().direct);
    clock->PaintVobi();
    EXPECT_EQ(Differing(*clock), 0);
    clock->close();
}

TEST_F(ClockOnX11, FollowsACompositingManagerThatStartsAndStops)
{
    if (expected["follow"] != "xcompmgr") GTEST_SKIP() << "push_e2e.sh tells where xcompmgr may start";
    now = platform::TimeOfDay(10, 0, 0, 500);
    auto clock = CreateClock();
    clock->resize(180, 160);
    clock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
    const QRect placed = clock->geometry();
    ASSERT_EQ(server.Depth(uint32_t(clock->winId())), 24);

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(compositor.waitForStarted()) << "xcompmgr (scripts/common.sh installs it)";
    // The depth the window has once xcompmgr runs, and once it has stopped.
    for (const int depth : {32, 24}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        if (depth == 24) {
            compositor.terminate();
            ASSERT_TRUE(compositor.waitForFinished());
        }
        ASSERT_TRUE(WaitFor([&] { return server.Depth(uint32_t(clock->winId())) == depth && clock->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(clock.get()));
        EXPECT_EQ(clock->Translucent(), depth == 32);
        EXPECT_EQ(clock->geometry(), placed);
        ExpectShapeFor(*clock, depth);
        const platform::PushState state = clock->WindowPushState();
        EXPECT_TRUE(state.direct);
        now = platform::TimeOfDay(10, 0, uint16_t(depth), 500);
        clock->PaintVobi();
        EXPECT_EQ(Differing(*clock), 0) << "the new window shows the clock";
        EXPECT_EQ(clock->WindowPushState().window, uint32_t(clock->winId()));
    }
    clock->close();
}

}  // namespace
#endif
