#pragma once
// The clock window: a borderless window clipped to the ellipse inscribed in
// it, showing the face with turning hands, dragged or resized with the left
// button, worked by a right-click menu. The window owns the clock's state:
// the settings record and its store, the time samples, the mode of the left
// button, the latest settings dialog and the tick scheduler.

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "app/TickScheduler.h"
#include "app/WindowPlacement.h"
#include "core/alarm/AlarmRule.h"
#include "core/picture/ChangedArea.h"
#include "core/store/VobiControlRegistry.h"
#include "core/system/ErrorGuard.h"
#include "core/system/LocalTime.h"
#include "picture/VobiGraph.h"

class QAction;
class QMenu;
class QTimer;
class TControlForm;

namespace platform {
class WindowPush;
struct PushState;
}  // namespace platform

class TVobiForm : public QWidget, public TWindowBounds {
    Q_OBJECT

public:
    explicit TVobiForm(QWidget* parent = nullptr);
    ~TVobiForm() override;

    // The clock's state.
    TConfig Config;  // all zero (black head, interval 0) until the store loads it
    std::unique_ptr<TVobiRegistry> VobiRegistry;  // made by FormCreate
    bool SizeMode = false;                        // true: size mode; false: move mode
    platform::LocalTimeRecord NowTime;            // sampled by the latest tick
    platform::LocalTimeRecord LastTime;           // its second: the second last drawn
    // The dialog of the latest Settings command; empty before the first and
    // once that dialog has been released.
    QPointer<TControlForm> ControlForm;

    // Components.
    QTimer* ClockTimer;
    QMenu* PopupMenu1;
    QAction* GoTo1;
    QAction* Size1;
    QAction* Exit1;
    QAction* Config1;

    // The two pictures, at the window's device-pixel size: the face, drawn
    // when the size or the look changes, and the hands over a copy of it,
    // drawn every second and shown.
    TFaceBuffer FaceBuffer;
    THandBuffer HandBuffer;

    void Alarm();
    void FormCreate();
    void Exit1Click();
    void GoTo1Click();
    void Size1Click();
    void Config1Click();
    void PaintVobi();
    void FormClose();

    void SetShape(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

    // The clock timer's interval as the settings give it: 0 stops the timer,
    // a negative value is a range error and changes nothing.
    void SetTimerInterval(int32_t milliseconds);
    // Whether a tick is planned: the running timer, or, while the picture
    // changes only once a minute, the wake-up at the next minute.
    bool TickPlanned() const;
    bool SleepsUntilNextMinute() const;

    // Asked to end from outside: closes as the menu's exit does; when the close
    // is already under way (its error box open), ends every event loop, so
    // the program never waits for a box that nobody will answer.
    void EndFromOutside();
    // Asked by a second start of the clock.
    void ComeToFront();

    // Whether the window has an alpha channel: it is then translucent outside
    // its ellipse and its rim smoothed.
    bool Translucent() const;
    // How the window's pixels reach it.
    platform::PushState WindowPushState() const;

    // Where the window stands now, on the desktop; where the window system
    // keeps that to itself (native Wayland), the screen that shows it.
    platform::DesktopRect ShownBounds() const;
    // Whether the window system has placed the window since it was shown or
    // the clock last asked for a place: moves from now on are the user's.
    bool Placed() const { return place_.IsPlaced(); }
    // Whether the latest drag was handed to the window manager.
    bool WindowManagerRunsTheDrag() const { return byWindowManager_; }

    // The window's outer bounds as the registry store reads and sets them:
    // the place and size the user chose, which the window shows wherever the
    // screens allow it.
    int32_t Left() const override;
    int32_t Top() const override;
    int32_t Width() const override;
    int32_t Height() const override;
    void SetLeft(int32_t value) override;
    void SetTop(int32_t value) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;

signals:
    // The close has begun: a later start now waits for this clock to end.
    void CloseBegins();

protected:
    // The widget has no paint engine of its own: Qt paints it through its
    // backing store, and where the window paints on screen the clock puts
    // the pixels itself.
    QPaintEngine* paintEngine() const override { return nullptr; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LeftButtonDown(const QPoint& globalPosition);
    // released: the button's release reached the window.
    void EndDrag(bool released, platform::ReportTiming timing = platform::ReportTiming::Now);
    // The place and size the window stands at now, as the window's own
    // (never its frame's): what is stored is what is asked for.
    platform::DesktopRect StandsAt() const;
    void ReportPlace();
    void AskPlace(const QRect& wanted);
    void WatchPlace();
    void PlaceQuiet();
    void SaveMovedPlace(platform::ReportTiming timing = platform::ReportTiming::Now);
    void SaveConfirmed(platform::ReportTiming timing = platform::ReportTiming::Now);
    void FinishResize();
    void RebuildForSize();
    void RebuildIfStale();
    void DrawFaceForWindow();
    QSize DeviceSize() const;
    void StartDirectPush();
    void FollowBlending(bool blends);
    void LeaveDirectPush();
    void PaintDirect(const QRegion& logical);
    void ShowChanged(const platform::ChangedArea& area);
    void RefreshHands();
    void KeepOnScreen();
    // Opens the stored wave if it is not the one open, and starts it. False
    // when it cannot be heard: the alarm's box then says why, after `message`.
    bool StartAlarmWave(const std::string& message);

    bool created_ = false;
    bool handsDrawn_ = false;  // the hands picture holds a finished clock
    uint16_t drawnHour_ = 0;    // the hour and minute the hands picture shows
    uint16_t drawnMinute_ = 0;
    bool closed_ = false;
    int screensWatch_ = 0;
    ChosenPlace place_;
    // Quiet after the latest move or resize: the window system has placed the
    // window, or a move by the window manager has ended (run again while a
    // pointer button is down).
    QTimer* placeWatch_;
    bool saveRefused_ = false;  // a save at a confirmation failed and was reported
    AlarmMark lastAlarm_;  // the alarm minute that fired last (Alarm.cpp)
    std::optional<platform::LocalTimeRecord> previousRedraw_;  // the time the redraw before sampled
    // The clock's own way onto the window, and the memory of the hands picture.
    std::unique_ptr<platform::WindowPush> push_;

    // The clock timer and the wake-ups; while the clock sleeps from one minute
    // to the next, a wake-up in a new minute draws whatever its second.
    TickScheduler ticks_;

    // Dragging by mouse events, where the window system will not do it.
    enum class Drag { None, Move, Resize };
    Drag drag_ = Drag::None;
    bool byWindowManager_ = false;      // the window manager runs the latest move or resize
    bool resizeFinishPending_ = false;  // the steps after a resize wait for the release
    QElapsedTimer lastDragEvent_;  // since the press or the drag's latest motion
    QPoint dragStartGlobal_;
    QPoint dragStartPosition_;
    QSize dragStartSize_;
};
