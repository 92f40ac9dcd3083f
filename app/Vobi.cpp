#include "Vobi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTime>
#include <QTimer>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/WindowPlacement.h"
#include "core/picture/SpanRasteriser.h"
#include "core/system/ErrorGuard.h"
#include "core/system/Errors.h"
#include "core/system/MessageDialogs.h"
#include "core/system/Screen.h"
#include "core/text/Translation.h"
#include "picture/VobiGraph.h"
#include "platform/SystemMoveResize.h"
#include "platform/WindowBlending.h"
#include "platform/WindowPush.h"
#include "settings/VobiControlForm.h"

namespace {

constexpr int MinimumSide = 50;

// Each redraw with the time it sampled; off unless enabled with
// QT_LOGGING_RULES="tockabelle.tick.debug=true".
Q_LOGGING_CATEGORY(TickLog, "tockabelle.tick", QtInfoMsg)
// When the window has been placed and when a moved place is saved; off
// unless enabled with QT_LOGGING_RULES="tockabelle.place.debug=true".
Q_LOGGING_CATEGORY(PlaceLog, "tockabelle.place", QtInfoMsg)

// How long the window's place stays still before the window system is taken
// to have placed it (after it is shown, or the clock asked for a place), or a
// move by the window manager to have ended. A compositor that centres a new
// window does so within a few frames of its first picture.
constexpr int PlaceQuietMs = 1000;

// A pause in the motions of a drag handed to the window manager this long
// means that the window manager held the pointer meanwhile.
constexpr int HandOverPauseMs = 250;

// A tick of the clock timer, or a wake-up in its place (TickScheduler.h):
// draws, and reports its errors once it has returned.
void Tick(TVobiForm* form)
{
    platform::Guarded([form] { form->PaintVobi(); }, platform::ReportTiming::AfterHandler);
}

// Deletes a Qt object once the event now being handled is done, as a
// window's deferred release does.
struct ReleaseLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// What assistive technology reads out for the clock: the time it shows (its
// name is the window's title). Only on a window that is shown: the first
// accessibility call brings up Qt's accessibility bridge, which looks for the
// session bus; Qt does that itself once the window is shown, and the clock
// must not do it earlier and keep its first map waiting.
void DescribeTime(QWidget& clock, const platform::LocalTimeRecord& time)
{
    if (!clock.isVisible()) return;
    clock.setAccessibleDescription(QLocale().toString(QTime(time.hour, time.minute), QLocale::ShortFormat));
}

// Describes the clock as soon as it has been shown, after Qt's own show is
// done (see DescribeTime).
class DescribeWhenShown : public QObject {
public:
    explicit DescribeWhenShown(TVobiForm& clock) : QObject(&clock), clock_(clock) { clock.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &clock_ && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { DescribeTime(clock_, clock_.NowTime); }, Qt::QueuedConnection);
        return false;
    }

private:
    TVobiForm& clock_;
};

// The menu's fourth row, empty, which does nothing: a row of an item's
// height, but a separator to the keyboard (the arrow keys pass it) and to
// assistive technology (readers skip it), not an item without a name.
QAction* EmptyRow(QMenu& menu)
{
    auto* row = new QWidgetAction(&menu);
    auto* blank = new QWidget;
    QStyleOptionMenuItem item;
    item.initFrom(&menu);
    item.menuItemType = QStyleOptionMenuItem::Normal;
    const QSize text(0, menu.fontMetrics().height());
    const int height = menu.style()->sizeFromContents(QStyle::CT_MenuItem, &item, text, &menu).height();
    // The menu lays out a row only where its widget has some width.
    blank->setMinimumSize(1, height);
    blank->setMaximumHeight(height);
    row->setDefaultWidget(blank);
    row->setSeparator(true);
    return row;
}

// The window pixels that hold any part of a rectangle of device pixels, and
// the device pixels that any part of a rectangle of window pixels covers, at
// that pixel ratio.
QRect WindowRectOf(const platform::PixelRect& device, qreal ratio)
{
    return QRect(QPoint(int(std::floor(device.x / ratio)), int(std::floor(device.y / ratio))),
                 QPoint(int(std::ceil((device.x + device.width) / ratio)) - 1,
                        int(std::ceil((device.y + device.height) / ratio)) - 1));
}

QRect DeviceRectOf(const QRect& logical, qreal ratio)
{
    return QRect(QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
                 QPoint(int(std::ceil((logical.right() + 1) * ratio)) - 1,
                        int(std::ceil((logical.bottom() + 1) * ratio)) - 1));
}

// A stored place or size as a window can be asked for it: a store may hold
// any 32-bit number, and a window's rectangle must hold its far edge too.
// The screens' fit corrects whatever is out of reach once the window stands.
int AskableCoordinate(int32_t value) { return std::clamp<int32_t>(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }
int AskableSide(int32_t value) { return std::clamp<int32_t>(value, 0, QWIDGETSIZE_MAX); }

// Where the window stands when the store could not tell.
constexpr int DesignLeft = 324;
constexpr int DesignTop = 172;
constexpr int DesignWidth = 216;
constexpr int DesignHeight = 183;

}  // namespace

TVobiForm::TVobiForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      PopupMenu1(new QMenu(this)),
      GoTo1(new QAction(tr("移動"), this)),
      Size1(new QAction(tr("サイズ変更"), this)),
      Exit1(new QAction(tr("終了"), this)),
      Config1(new QAction(tr("設定"), this)),
      place_(platform::WindowPlacesKnown(), {DesignLeft, DesignTop, DesignWidth, DesignHeight}),
      placeWatch_(new QTimer(this)),
      ticks_(*this, [this] { Tick(this); }, [this] { return Config.SecondHand || Config.SmoothMove; })
{
    // The timer is created stopped; FormCreate enables it as its last step.
    ClockTimer = ticks_.Timer();
    placeWatch_->setSingleShot(true);
    placeWatch_->setInterval(PlaceQuietMs);
    connect(placeWatch_, &QTimer::timeout, this,
            [this] { platform::Guarded([this] { PlaceQuiet(); }, platform::ReportTiming::AfterHandler); });
    setObjectName(QStringLiteral("VobiForm"));
    // The window manager lists the program under the application's title.
    setWindowTitle(QStringLiteral("Tockabelle"));
    setGeometry(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    setMinimumSize(MinimumSide, MinimumSide);
    setContextMenuPolicy(Qt::NoContextMenu);  // the menu opens on release, below
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Translucent outside the ellipse where the window system blends the
    // window's alpha (a compositing manager on X11, the compositor on
    // Wayland); elsewhere the shape alone cuts it. A compositing manager that
    // starts or stops later is followed.
    setAttribute(Qt::WA_TranslucentBackground, platform::WindowSystemBlends());
    new platform::BlendingWatch(this, [this](bool blends) {
        platform::Guarded([this, blends] { FollowBlending(blends); });
    });
    push_ = std::make_unique<platform::WindowPush>(*this);

    GoTo1->setObjectName(QStringLiteral("GoTo1"));
    Size1->setObjectName(QStringLiteral("Size1"));
    Config1->setObjectName(QStringLiteral("Config1"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    GoTo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    Size1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Config1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    GoTo1->setCheckable(true);
    Size1->setCheckable(true);
    GoTo1->setChecked(true);
    GoTo1->setEnabled(false);

    QAction* unnamedItem = EmptyRow(*PopupMenu1);
    for (QAction* item : {GoTo1, Size1, Config1, unnamedItem, Exit1}) {
        item->setShortcutVisibleInContextMenu(true);
        PopupMenu1->addAction(item);
    }
    // The shortcuts act while the clock has the focus, menu open or not.
    addActions({GoTo1, Size1, Config1});
    // The keyboard opens the menu too, at the clock's centre.
    auto* openMenu = new QAction(this);
    openMenu->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    connect(openMenu, &QAction::triggered, this, [this] { PopupMenu1->popup(mapToGlobal(rect().center())); });
    addAction(openMenu);
    new DescribeWhenShown(*this);

    auto bind = [this](QAction* item, void (TVobiForm::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { platform::Guarded([this, handler] { (this->*handler)(); }); });
    };
    bind(GoTo1, &TVobiForm::GoTo1Click);
    bind(Size1, &TVobiForm::Size1Click);
    bind(Config1, &TVobiForm::Config1Click);
    bind(Exit1, &TVobiForm::Exit1Click);

    // A screen removed or made smaller must not take the clock with it, and
    // one that comes back brings the clock back to its place.
    screensWatch_ = platform::WatchScreens([this] {
        if (created_) platform::Guarded([this] { KeepOnScreen(); });
    });
}

TVobiForm::~TVobiForm()
{
    platform::StopWatchingScreens(screensWatch_);
    // The store, the pictures and the tick scheduler are members and go with
    // the window; the latest settings dialog is watched, never owned.
}

void TVobiForm::FormCreate()
{
    VobiRegistry = std::make_unique<TVobiRegistry>(*this, Config);
    // A load that stops on a damaged or incomplete store has been reported;
    // the clock still starts with every value that can be read and the
    // defaults for the others, and the next close repairs the store.
    if (!platform::Guarded([this] { VobiRegistry->ReadConfig(); })) {
        platform::Guarded([this] { VobiRegistry->RecoverConfig(); });
        KeepOnScreen();
    }

    platform::Guarded([this] {
        KeepOnScreen();
        StartDirectPush();
        SetShape(0, 0, width(), height());
        SizeMode = false;
        HandBuffer.SetPixelMemory(push_.get());
        DrawFaceForWindow();
        LastTime = platform::GetLocalTime();
        // The window shows the clock from its first paint: the hands for the
        // creation time are drawn now, and ticks go on from there.
        NowTime = LastTime;
        HandBuffer.CopyFrom(FaceBuffer);
        HandBuffer.DrawHands(NowTime.hour, NowTime.minute, NowTime.second, Config);
        handsDrawn_ = true;
        drawnHour_ = NowTime.hour;
        drawnMinute_ = NowTime.minute;
        // A redraw like the ticks': an alarm minute that a resume or a step of
        // the clock jumps over before the first tick still rings.
        previousRedraw_ = NowTime;
        DescribeTime(*this, NowTime);
        qCDebug(TickLog, "redraw %02d:%02d:%02d.%03d", NowTime.hour, NowTime.minute, NowTime.second, NowTime.milliseconds);
        ticks_.Enable();
        if (!ticks_.SleepsUntilNextMinute() && ClockTimer->timerId() <= 0) throw platform::ResourceError(platform::Tr("TVobiForm", "ﾀｲﾏｰを取得できません"));
    });
    created_ = true;
}

namespace {

// Every window pixel that holds a device pixel the inscribed ellipse of a
// width x height window touches, at that pixel ratio, at (left, top).
QRegion EllipseCoverRegion(int left, int top, int width, int height, qreal ratio)
{
    const int deviceWidth = qRound(width * ratio), deviceHeight = qRound(height * ratio);
    std::vector<QRect> rows(size_t(std::max(height, 0)));
    for (const platform::PixelRect& r : platform::EllipseCover(deviceWidth, deviceHeight)) {
        const QRect covered = WindowRectOf(r, ratio);
        for (int row = std::max(covered.top(), 0); row <= std::min(covered.bottom(), height - 1); ++row) {
            QRect& span = rows[size_t(row)];
            span = span.isNull() ? QRect(QPoint(covered.left(), row), QPoint(covered.right(), row))
                                 : QRect(QPoint(std::min(span.left(), covered.left()), row),
                                         QPoint(std::max(span.right(), covered.right()), row));
        }
    }
    QList<QRect> rects;
    for (const QRect& span : rows)
        if (!span.isNull()) rects.append(span.translated(left, top));
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

}  // namespace

void TVobiForm::SetShape(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    // With an alpha channel the picture's own alpha cuts the window, and the
    // rim's pixels fade with the share the ellipse covers of them: the shape
    // only keeps clicks in the corners from the clock, and holds every pixel
    // the ellipse touches. Without one the shape cuts the window.
    if (Translucent())
        platform::ShapeInputOnly(*this, EllipseCoverRegion(X1, Y1, X2 - X1, Y2 - Y1, devicePixelRatioF()));
    else
        setMask(QRegion(X1, Y1, X2 - X1, Y2 - Y1, QRegion::Ellipse));
    update();
}

void TVobiForm::PaintVobi()
{
    NowTime = platform::GetLocalTime();
    const bool newMinute = NowTime.hour != drawnHour_ || NowTime.minute != drawnMinute_;
    if (NowTime.second == LastTime.second && !(ticks_.SleepsUntilNextMinute() && newMinute)) return;
    // Only where a hand moved is the face taken back and drawn again, and the
    // window takes the picture there: where the hands that moved were and
    // where they are now. The window's last put must be done first: the
    // server may read the picture until then.
    push_->WaitForPuts();
    HandBuffer.BeginRedraw(FaceBuffer);
    HandBuffer.DrawHands(NowTime.hour, NowTime.minute, NowTime.second, Config);
    const platform::ChangedArea changed = HandBuffer.FinishRedraw();
    ShowChanged(handsDrawn_ ? changed : platform::ChangedArea::Whole(HandBuffer.Width(), HandBuffer.Height()));
    if (newMinute) DescribeTime(*this, NowTime);
    handsDrawn_ = true;
    drawnHour_ = NowTime.hour;
    drawnMinute_ = NowTime.minute;
    qCDebug(TickLog, "redraw %02d:%02d:%02d.%03d", NowTime.hour, NowTime.minute, NowTime.second, NowTime.milliseconds);
    if (Config.AlarmOn) Alarm();
    previousRedraw_ = NowTime;
    LastTime.second = NowTime.second;
}

void TVobiForm::GoTo1Click()
{
    SizeMode = false;
    GoTo1->setChecked(true);
    GoTo1->setEnabled(false);
    Size1->setChecked(false);
    Size1->setEnabled(true);
}

void TVobiForm::Size1Click()
{
    SizeMode = true;
    Size1->setChecked(true);
    Size1->setEnabled(false);
    GoTo1->setChecked(false);
    GoTo1->setEnabled(true);
}

void TVobiForm::Config1Click()
{
    // Released once the command has been handled, however it ends: a step
    // after the modal run that fails (a negative interval) leaves no dialog behind.
    const std::unique_ptr<TControlForm, ReleaseLater> dialog(new TControlForm(Config));
    ControlForm = dialog.get();
    dialog->exec();
    if (const std::optional<TConfig> confirmed = dialog->Confirmed()) {
        Config = *confirmed;
        // Kept at once: the end of the display would end the clock before its close.
        SaveConfirmed();
    }
    SetTimerInterval(Config.Interval);
    DrawFaceForWindow();
    RefreshHands();
}

void TVobiForm::Exit1Click() { close(); }

void TVobiForm::EndFromOutside()
{
    if (!closed_) {
        close();
        return;
    }
    // Every running loop returns, a box's too, and no new one waits.
    QCoreApplication::exit(0);
}

void TVobiForm::ComeToFront()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TVobiForm::FormClose()
{
    // The save first: closing the sound output waits for the buffer it is
    // playing, and the settings must not wait on the sound.
    platform::Guarded([this] { VobiRegistry->WriteConfig(); });
    platform::Guarded([] { TControlForm::CloseWave(); });
}

void TVobiForm::SaveConfirmed(platform::ReportTiming timing)
{
    // A store that cannot be written is reported at the first confirmation
    // only, not at every drag after it; the close tries again and says so.
    if (!VobiRegistry || closed_ || saveRefused_) return;
    if (!platform::Guarded([this] { VobiRegistry->WriteConfig(); }, timing)) saveRefused_ = true;
}

void TVobiForm::SaveMovedPlace(platform::ReportTiming timing)
{
    if (!place_.TakeChange()) return;
    qCDebug(PlaceLog, "saving %d,%d %dx%d", Left(), Top(), Width(), Height());
    SaveConfirmed(timing);
}

void TVobiForm::SetTimerInterval(int32_t milliseconds)
{
    if (milliseconds < 0) throw platform::RangeError(platform::Tr("TVobiForm", "範囲チェックエラー"));
    ticks_.SetInterval(milliseconds);
}

bool TVobiForm::TickPlanned() const { return ticks_.Planned(); }

bool TVobiForm::SleepsUntilNextMinute() const { return ticks_.SleepsUntilNextMinute(); }

void TVobiForm::RefreshHands()
{
    // The new face shows at once with the time last drawn, so that a resized or
    // restyled clock is never seen stretched or blank until the next second.
    if (!handsDrawn_) return;
    push_->WaitForPuts();
    HandBuffer.CopyFrom(FaceBuffer);
    HandBuffer.DrawHands(NowTime.hour, NowTime.minute, NowTime.second, Config);
    update();
}

QSize TVobiForm::DeviceSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void TVobiForm::DrawFaceForWindow()
{
    // Both pictures hold the window's device pixels, so that every edge is
    // drawn at the screen's own resolution.
    const qreal ratio = devicePixelRatioF();
    FaceBuffer.SetDevicePixelRatio(ratio);
    HandBuffer.SetDevicePixelRatio(ratio);
    const QSize device = DeviceSize();
    FaceBuffer.DrawFace(device.width(), device.height(), Config);
    HandBuffer.MatchFace(FaceBuffer);
    if (Translucent()) FaceBuffer.CutToEllipse();
    // From here on the face is only read, where the hands leave it: packed,
    // it takes a small part of a full-size picture's memory.
    FaceBuffer.Pack();
}

bool TVobiForm::Translucent() const { return platform::HasAlphaChannel(*this); }

void TVobiForm::FollowBlending(bool blends)
{
    // The window's visual is chosen as its native window is made, so the
    // window is made again, hidden meanwhile, in the same place; the push
    // follows it to the new window.
    if (testAttribute(Qt::WA_TranslucentBackground) == blends) return;
    setAttribute(Qt::WA_TranslucentBackground, blends);
    if (!created_ || !windowHandle() || !windowHandle()->handle()) return;
    const bool shown = isVisible();
    const QRect placed = geometry();
    if (shown) hide();
    windowHandle()->destroy();
    // The attribute adds an alpha channel to the format the window asks
    // for, but does not take it away again.
    QSurfaceFormat format = windowHandle()->requestedFormat();
    format.setAlphaBufferSize(blends ? 8 : -1);
    windowHandle()->setFormat(format);
    winId();
    setGeometry(placed);
    RebuildForSize();
    if (shown) show();
}

platform::PushState TVobiForm::WindowPushState() const { return push_->State(); }

void TVobiForm::StartDirectPush()
{
    // The native window now, so that its visual is known: whether it has an
    // alpha channel, and whether the clock can put its pixels onto it itself.
    // Where it does, Qt keeps no backing store for the window. Whether a
    // compositing manager blends it is asked again just before.
    if (!windowHandle() || !windowHandle()->handle())
        setAttribute(Qt::WA_TranslucentBackground, platform::WindowSystemBlends());
    winId();
    setAttribute(Qt::WA_PaintOnScreen, push_->Start());
}

void TVobiForm::LeaveDirectPush()
{
    push_->Stop();
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}

void TVobiForm::ShowChanged(const platform::ChangedArea& area)
{
    const QImage& picture = HandBuffer.Image();
    if (push_->Direct() && picture.size() == DeviceSize() && push_->Push(picture, area.Rects())) return;
    // Elsewhere the widget repaints the window pixels that hold the changed device pixels.
    const qreal ratio = picture.isNull() ? 1.0 : picture.devicePixelRatio();
    QRegion region;
    for (const platform::PixelRect& r : area.Rects()) region += WindowRectOf(r, ratio);
    update(region);
}

void TVobiForm::RebuildForSize()
{
    SetShape(0, 0, width(), height());
    DrawFaceForWindow();
    RefreshHands();
}

void TVobiForm::RebuildIfStale()
{
    if (!created_) return;
    const QSize device = DeviceSize();
    if (FaceBuffer.Width() == device.width() && FaceBuffer.Height() == device.height() &&
        FaceBuffer.DevicePixelRatio() == devicePixelRatioF())
        return;
    RebuildForSize();
}

void TVobiForm::FinishResize()
{
    RebuildForSize();
    if (Config.AutoMode) GoTo1Click();
}

void TVobiForm::KeepOnScreen()
{
    const platform::DesktopRect placed = place_.Fit(platform::AllScreens());
    const QRect corrected(placed.x, placed.y, placed.width, placed.height);
    if (corrected != geometry()) setGeometry(corrected);
    WatchPlace();
}

platform::DesktopRect TVobiForm::StandsAt() const
{
    // geometry() is the window's own; pos() would be its frame's, and a window
    // manager may frame even an undecorated window (weston's shadow margin).
    const QRect own = geometry();
    return {own.x(), own.y(), own.width(), own.height()};
}

void TVobiForm::ReportPlace()
{
    place_.Reported(StandsAt());
    WatchPlace();
}

void TVobiForm::AskPlace(const QRect& wanted)
{
    // setGeometry asks for the window's own place (move() would place its frame).
    place_.Placing();
    setGeometry(wanted);
    WatchPlace();
}

void TVobiForm::WatchPlace()
{
    if (isVisible()) placeWatch_->start();
}

void TVobiForm::PlaceQuiet()
{
    if (!isVisible()) return;
    if (drag_ != Drag::None) {
        // A drag handed to the window manager is over for the store when its
        // move is: the button as the server sees it tells (the release may
        // have gone with the move). The drag itself ends at the next motion.
        if (platform::LeftButtonHeld().value_or(true)) placeWatch_->start();
        else SaveMovedPlace(platform::ReportTiming::AfterHandler);
        return;
    }
    // A move or resize by the window manager still runs while a button is down.
    if (platform::AnyButtonHeld().value_or(false)) {
        placeWatch_->start();
        return;
    }
    if (!place_.IsPlaced()) {
        place_.Placed();
        const platform::DesktopRect at = StandsAt();
        qCDebug(PlaceLog, "placed at %d,%d %dx%d", at.x, at.y, at.width, at.height);
    }
    SaveMovedPlace(platform::ReportTiming::AfterHandler);
}

platform::DesktopRect TVobiForm::ShownBounds() const
{
    QRect shown = geometry();
    if (!platform::WindowPlacesKnown() && screen()) shown = screen()->geometry();
    return {shown.x(), shown.y(), shown.width(), shown.height()};
}

// --- the window's outer bounds, for the registry store ---

int32_t TVobiForm::Left() const { return place_.Chosen().x; }
int32_t TVobiForm::Top() const { return place_.Chosen().y; }
int32_t TVobiForm::Width() const { return place_.Chosen().width; }
int32_t TVobiForm::Height() const { return place_.Chosen().height; }

void TVobiForm::SetLeft(int32_t value)
{
    place_.SetLeft(value);
    AskPlace(QRect(AskableCoordinate(value), geometry().y(), geometry().width(), geometry().height()));
}

void TVobiForm::SetTop(int32_t value)
{
    place_.SetTop(value);
    AskPlace(QRect(geometry().x(), AskableCoordinate(value), geometry().width(), geometry().height()));
}

// The window is never smaller than its minimum size, and neither is its place.
void TVobiForm::SetWidth(int32_t value)
{
    place_.SetWidth(std::max<int32_t>(value, MinimumSide));
    AskPlace(QRect(geometry().topLeft(), QSize(AskableSide(value), geometry().height())));
}

void TVobiForm::SetHeight(int32_t value)
{
    place_.SetHeight(std::max<int32_t>(value, MinimumSide));
    AskPlace(QRect(geometry().topLeft(), QSize(geometry().width(), AskableSide(value))));
}

// --- events ---

void TVobiForm::PaintDirect(const QRegion& logical)
{
    if (!handsDrawn_) return;
    const QImage& picture = HandBuffer.Image();
    if (picture.size() != DeviceSize() || picture.devicePixelRatio() != devicePixelRatioF()) {
        // A new pixel ratio (the window moved to another screen) comes without a resize.
        QMetaObject::invokeMethod(this, [this] { platform::Guarded([this] { RebuildIfStale(); }); }, Qt::QueuedConnection);
        return;
    }
    // Only the region asked for: what a new shape uncovers is a thin ring,
    // whose bounding box is the whole window.
    std::vector<platform::PixelRect> rects;
    for (const QRect& r : logical) {
        const QRect area = DeviceRectOf(r, picture.devicePixelRatio()) & picture.rect();
        if (!area.isEmpty()) rects.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    if (!rects.empty() && !push_->Push(picture, rects)) LeaveDirectPush();
}

void TVobiForm::paintEvent(QPaintEvent* event)
{
    if (push_->Direct()) {
        PaintDirect(event->region());
        return;
    }
    QPainter painter(this);
    // The picture's own alpha: transparent outside the ellipse.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!handsDrawn_) {
        painter.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    const QImage& picture = HandBuffer.Image();
    const qreal ratio = picture.devicePixelRatio();
    if (picture.size() != DeviceSize() || ratio != devicePixelRatioF()) {
        painter.drawImage(rect(), picture);  // stretched while a resize or a move to another screen is under way
        // A new pixel ratio (the window moved to another screen) comes without a resize.
        QMetaObject::invokeMethod(this, [this] { platform::Guarded([this] { RebuildIfStale(); }); }, Qt::QueuedConnection);
        return;
    }
    // One plain copy, in bands: Qt's raster engine hands a copy of more rows
    // to its thread pool, and waking those threads once a second costs the
    // clock more than the copy itself.
    constexpr int Band = 48;
    const QRect area = DeviceRectOf(event->rect(), ratio) & picture.rect();
    for (int top = area.top(); top <= area.bottom(); top += Band) {
        const QRect band(area.left(), top, area.width(), std::min(Band, area.bottom() + 1 - top));
        painter.drawImage(QPointF(band.left() / ratio, band.top() / ratio), picture, band);
    }
}

void TVobiForm::resizeEvent(QResizeEvent*)
{
    ReportPlace();
    platform::Guarded([this] { RebuildIfStale(); });
}

void TVobiForm::moveEvent(QMoveEvent*) { ReportPlace(); }

void TVobiForm::showEvent(QShowEvent*)
{
    // The window system places a window as it appears (sway centres a new
    // floating window); that place is its own, not the user's.
    place_.Placing();
    WatchPlace();
}

void TVobiForm::closeEvent(QCloseEvent* event)
{
    emit CloseBegins();
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
    // Closing the clock ends the program, even with a message box still open.
    QCoreApplication::quit();
}

void TVobiForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint global = event->globalPosition().toPoint();
    platform::Guarded([this, global] { LeftButtonDown(global); });
}

void TVobiForm::LeftButtonDown(const QPoint& globalPosition)
{
    drag_ = SizeMode ? Drag::Resize : Drag::Move;
    // Where the user drags the window to is the clock's place from now on.
    if (SizeMode) place_.UserResizes();
    else place_.UserMoves();
    lastDragEvent_.start();
    dragStartGlobal_ = globalPosition;
    dragStartPosition_ = geometry().topLeft();
    dragStartSize_ = size();
    QWindow* window = windowHandle();
    // On X11 the window runs a resize itself (WindowResizesItself says why).
    const bool byWindowManager =
        window && (SizeMode ? !platform::WindowResizesItself() && window->startSystemResize(Qt::BottomEdge | Qt::RightEdge)
                            : window->startSystemMove());
    // The window manager runs the resize after this returns and the window
    // follows each size it reaches (resizeEvent), so the steps after a resize
    // can run at once. Where the window manager does not take the pointer, the
    // mouse events keep coming here and the window follows them itself, until
    // the release.
    resizeFinishPending_ = SizeMode && !byWindowManager;
    byWindowManager_ = byWindowManager;
    if (SizeMode && byWindowManager) FinishResize();
    // The window manager's move may end with no event here at all.
    if (byWindowManager) placeWatch_->start();
}

void TVobiForm::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == Drag::None) return;
    // A motion without the button ends the drag. A window manager that ran the
    // move (mutter) took the pointer and the release with it, and Qt still
    // counts the button as held: a motion that comes after such a pause, with
    // the button up as the server sees it, is the first after the window
    // manager's move. While motions keep coming the window follows them, even
    // where Xwayland says the button is up. A resize the window runs itself
    // (on X11) ends only at the release or a motion without the button.
    const bool afterPause = lastDragEvent_.elapsed() >= HandOverPauseMs;
    qCDebug(PlaceLog, "drag motion %lld ms after the last, held: Qt %d, server %d, by the window manager %d",
            static_cast<long long>(lastDragEvent_.elapsed()), int((event->buttons() & Qt::LeftButton) != 0),
            int(platform::LeftButtonHeld().value_or(true)), int(byWindowManager_));
    lastDragEvent_.restart();
    if (!(event->buttons() & Qt::LeftButton) ||
        (byWindowManager_ && afterPause && !platform::LeftButtonHeld().value_or(true))) {
        platform::Guarded([this] { EndDrag(false); });
        return;
    }
    const QPoint offset = event->globalPosition().toPoint() - dragStartGlobal_;
    if (drag_ == Drag::Move) {
        setGeometry(QRect(dragStartPosition_ + offset, size()));
    } else {
        resize(dragStartSize_ + QSize(offset.x(), offset.y()));
        resizeFinishPending_ = true;
    }
}

void TVobiForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        PopupMenu1->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    platform::Guarded([this] { EndDrag(true); });
}

void TVobiForm::EndDrag(bool released, platform::ReportTiming timing)
{
    drag_ = Drag::None;
    // The release reached the window, so the window manager never saw it: a
    // move or resize it started after the button came up would go on without
    // a button held. Ended otherwise, the window manager's move is left
    // alone: a compositor that runs it holds the button to itself, so that
    // Xwayland may report it up while the user still drags.
    if (byWindowManager_ && released) platform::CancelSystemMoveResize(winId());
    byWindowManager_ = false;
    if (resizeFinishPending_) {
        resizeFinishPending_ = false;
        FinishResize();
    }
    // The end of a move or resize confirms the place.
    SaveMovedPlace(timing);
}

void TVobiForm::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double-click starts neither a move nor a resize.
}
