#pragma once
// The settings dialog's spin edit: a text box with two arrow buttons that
// holds whatever text it is given, unlike QSpinBox, which clamps and rejects.
// Only the arrows, the Up and Down keys and the loss of the focus bring its
// number into the range; the caller reads the text.

#include <QWidget>

class QLineEdit;
class QToolButton;

class SpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    int minValue() const { return min_; }
    void setMinValue(int value) { min_ = value; }
    int maxValue() const { return max_; }
    void setMaxValue(int value) { max_ = value; }

    // The text as a number; a text that is no number counts as the lower end.
    int value() const;
    // value() moved by `steps` and brought into the range, as text.
    void stepBy(int steps);
    // Replaces a number outside the range by the nearer end; any other text stays.
    void correct();

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Clamp(long long value) const;
    static bool MayBeTyped(const QString& text);

    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 0;
};
