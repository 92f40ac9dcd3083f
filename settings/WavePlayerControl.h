#pragma once
// The settings dialog's wave player: Play and Stop buttons over the
// program-wide wave device. The control is only a view: destroying it leaves
// the device and its open file as they are.
//
// Availability follows the device: neither button while nothing is open; Play
// once a file is open; Stop after a click on Play; Play again after a click on
// Stop or when the sound ends. A Play started elsewhere (the alarm) leaves the
// buttons as they are until the sound ends. A sound that cannot be heard (no
// sound output, or one lost while playing) brings Play back; when it was this
// control's Play, the device's error is shown as a file that fails to open is.

#include <QWidget>

class QToolButton;

namespace platform {
class WaveDevice;
}

class WavePlayerControl : public QWidget {
    Q_OBJECT

public:
    enum Button { NoButton = 0, PlayButton = 1, StopButton = 2 };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit WavePlayerControl(QWidget* parent = nullptr);  // on TheWaveDevice()
    WavePlayerControl(platform::WaveDevice& device, QWidget* parent);
    ~WavePlayerControl() override;

    // The buttons whose glyphs are drawn in colour; the others are drawn black.
    void setColoredButtons(Buttons buttons);
    Buttons coloredButtons() const { return colored_; }

    QToolButton* playButton() const { return play_; }
    QToolButton* stopButton() const { return stop_; }
    platform::WaveDevice& device() const { return device_; }

private:
    void PlayClick();
    void StopClick();
    void ReportFailure();
    void SetAvailable(bool play, bool stop);
    void DrawGlyphs();

    platform::WaveDevice& device_;
    QToolButton* play_;
    QToolButton* stop_;
    Buttons colored_ = Buttons(PlayButton) | StopButton;
    int subscription_ = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(WavePlayerControl::Buttons)
