#pragma once
// The settings dialog TControlForm: edits a copy of the clock's record, with a
// hint line for the control under the mouse, the head colour and wave file
// choosers and a player for test-playing the alarm's wave. OK hands the
// edited record back (Confirmed); the caller takes it into its own.
//
// The wave itself lives on the program-wide wave device, not in the dialog:
// the alarm plays it and the program end closes it (CloseWave) whether or not
// a dialog exists. The clock window's Settings command creates a dialog for
// every run, runs it with exec() and releases it with deleteLater().
//
// The dialog's rules (record to controls and back, the refusals, the
// defaults, the hints, the alarm check's controls, the chooser's filters) are
// the core's (core/store/ControlModel.h), shared with every face; this class
// lays the controls out and reads and writes them.

#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/store/ControlModel.h"
#include "core/store/VobiControlRegistry.h"
#include "settings/Choosers.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class SpinEdit;
class WavePlayerControl;

namespace Ui {
class TControlForm;
}

class TControlForm : public QDialog {
    Q_OBJECT

public:
    // Edits a copy of `config`.
    explicit TControlForm(const TConfig& config, QWidget* parent = nullptr);
    ~TControlForm() override;

    // The record being edited: `config` until OK stores the controls in it.
    TConfig Config;
    // The record OK confirmed; none while the dialog has not been accepted.
    std::optional<TConfig> Confirmed() const;

    // The components of the layout.
    QGroupBox* MovementGroup;
    QCheckBox* AutoModeCheck;
    QLineEdit* IntervalEdit;
    QLabel* IntervalLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QGroupBox* AlarmGroup;
    QCheckBox* AlarmCheck;
    QLabel* AlarmLabel;
    QLabel* AlarmWaveLabel;
    QLineEdit* WaveNameEdit;
    QPushButton* FileFindButton;
    QStatusBar* StatusBar;
    QGroupBox* LooksGroup;
    FileChooser OpenDialog1;
    WavePlayerControl* WavePlayer;
    QLabel* TestPlayLabel;
    QCheckBox* SecondHandCheck;
    QLabel* HourLabel;
    QLabel* MinuteLabel;
    QLabel* AlarmMesLabel;
    QLineEdit* AlarmMesEdit;
    SpinEdit* AlarmHourEdit;
    SpinEdit* AlarmMinuteEdit;
    QCheckBox* TicksCheck;
    QPushButton* ColorButton;
    ColorChooser ColorDialog1;
    QCheckBox* SmoothMoveCheck;
    QCheckBox* EyeCheck;
    QPushButton* DefaultButton;

    // The head colour being edited; no control shows it.
    TColor ChosenColor = 0;

    // Record to controls: shows the dialog's record in the controls.
    void PopConfig();
    // Controls to record: stores the controls in the dialog's record. A
    // text that is no number, or a negative interval, stores nothing: the
    // error leaves with the offending control focused.
    void PushConfig();
    void AlarmEnable();
    void AlarmDisable();
    // Opens the file on the wave device; on failure shows the device's error
    // and brings back the file that was open before.
    void OpenWave(const std::string& name);
    // Closes the open wave, if any. Needs no dialog: the program end calls it.
    static void CloseWave();

    // Event handlers, bound in the constructor.
    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();
    void ColorButtonClick();
    void AlarmCheckClick();
    void FileFindButtonClick();
    void DefaultButtonClick();

    // Hint handlers: each puts its text into the status line.
    void SecondHandCheckMouseMove();
    void TicksCheckMouseMove();
    void ColorButtonMouseMove();
    void EyeCheckMouseMove();
    void SmoothMoveCheckMouseMove();
    void IntervalLabelMouseMove();
    void AutoModeCheckMouseMove();
    void AlarmGroupMouseMove();
    void AlarmCheckMouseMove();
    void AlarmLabelMouseMove();
    void AlarmWaveLabelMouseMove();
    void FileFindButtonMouseMove();
    void TestPlayLabelMouseMove();
    void AlarmMesLabelMouseMove();
    void OKButtonMouseMove();
    void CancelButtonMouseMove();
    void DefaultButtonMouseMove();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (TControlForm::*)();

    void FitCaptions();
    void SetAlarmControls(bool enabled);
    // What the controls hold, and the controls made to hold `values`.
    settings::ControlValues ControlsShown() const;
    void ShowControls(const settings::ControlValues& values);
    // Shows a hint on the status line; an empty one leaves it as it is.
    void Hint(const std::string& text);
    void MouseMovedOver(QWidget* widget);

    std::unique_ptr<Ui::TControlForm> ui_;
    // Each component the rules name, and the other way round: every component
    // that can receive the mouse.
    std::map<settings::Control, QWidget*> widgets_;
    std::map<const QWidget*, settings::Control> controls_;
};
