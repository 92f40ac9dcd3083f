/*
 * Shows Play and Stop buttons for a wave device it refers to but does not own, with at most one of
 * them enabled. Clicks drive the device, and its events come back through a subscription held from
 * constructor to destructor, so the device must outlive the control. A closed device enables
 * neither button, an open idle one Play, a playing one Stop. Glyph colours are separate state, set
 * by the owner.
 */
#include "WavePlayerControl.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include "core/system/ErrorGuard.h"
#include "core/system/MessageDialogs.h"
#include "platform/WaveDevice.h"

namespace {

// Both glyphs use fixed coordinates drawn for this size; changing it means changing them too.
constexpr int GlyphSize = 12;

QPixmap PlayGlyph(const QColor& color)
{
    QPixmap glyph(GlyphSize, GlyphSize);
    // A new pixmap's pixels are uninitialised until filled.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(3, 1);
    triangle.lineTo(11, 6);
    triangle.lineTo(3, 11);
    triangle.closeSubpath();
    painter.fillPath(triangle, color);
    return glyph;
}

QPixmap StopGlyph(const QColor& color)
{
    QPixmap glyph(GlyphSize, GlyphSize);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    // Eight pixels from offset 2 leave a margin of 2 on each side of the 12.
    painter.fillRect(2, 2, 8, 8, color);
    return glyph;
}

QToolButton* PlayerButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // Reached by Tab only, so a mouse click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(GlyphSize, GlyphSize));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

}  // namespace

WavePlayerControl::WavePlayerControl(QWidget* parent) : WavePlayerControl(platform::TheWaveDevice(), parent) {}

WavePlayerControl::WavePlayerControl(platform::WaveDevice& device, QWidget* parent)
    : QWidget(parent), device_(device), play_(PlayerButton(QStringLiteral("PlayButton"), this)),
      stop_(PlayerButton(QStringLiteral("StopButton"), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(play_);
    row->addWidget(stop_);
    setFocusProxy(play_);
    // The buttons show glyphs alone; assistive technology reads their names.
    play_->setAccessibleName(tr("再生"));
    stop_->setAccessibleName(tr("停止"));
    DrawGlyphs();

    connect(play_, &QToolButton::clicked, this, [this] { platform::Guarded([this] { PlayClick(); }); });
    connect(stop_, &QToolButton::clicked, this, [this] { platform::Guarded([this] { StopClick(); }); });
    // The handler captures this, so its subscription must end with the control. Opened, Ended and
    // Failed all leave a file that can be played, hence Play.
    subscription_ = device_.Subscribe([this](platform::WaveDevice::Event event) {
        switch (event) {
        case platform::WaveDevice::Event::Opened:
        case platform::WaveDevice::Event::Ended:
        case platform::WaveDevice::Event::Failed: SetAvailable(true, false); break;
        case platform::WaveDevice::Event::Closed: SetAvailable(false, false); break;
        }
    });
    // A new view on a device that is already playing (the alarm) offers Stop.
    if (!device_.IsOpen()) SetAvailable(false, false);
    else if (device_.IsPlaying()) SetAvailable(false, true);
    else SetAvailable(true, false);
}

// Without this the device would keep calling a handler whose control is gone.
WavePlayerControl::~WavePlayerControl() { device_.Unsubscribe(subscription_); }

void WavePlayerControl::setColoredButtons(Buttons buttons)
{
    colored_ = buttons;
    DrawGlyphs();
}

void WavePlayerControl::DrawGlyphs()
{
    // A button whose flag is not set gets a black glyph; whether it is enabled plays no part here.
    play_->setIcon(QIcon(PlayGlyph(colored_.testFlag(PlayButton) ? QColor(0, 128, 0) : QColor(Qt::black))));
    stop_->setIcon(QIcon(StopGlyph(colored_.testFlag(StopButton) ? QColor(0, 0, 160) : QColor(Qt::black))));
}

void WavePlayerControl::PlayClick()
{
    // Stop first: a Play that fails at once brings Play back before it returns.
    SetAvailable(false, true);
    // The failure callback may run after the control is destroyed; the QPointer is then null and
    // the report is dropped.
    QPointer<WavePlayerControl> control(this);
    device_.Play([control] {
        if (control) control->ReportFailure();
    });
}

void WavePlayerControl::ReportFailure()
{
    platform::ShowMessage(platform::MessageKind::Error, device_.ErrorReport(device_.FileName()));
}

void WavePlayerControl::StopClick()
{
    // The event handler has no case for a stop, so the buttons are set here. If Stop throws, they
    // stay as they were and Stop can be clicked again.
    device_.Stop();
    SetAvailable(true, false);
}

void WavePlayerControl::SetAvailable(bool play, bool stop)
{
    play_->setEnabled(play);
    stop_->setEnabled(stop);
}
