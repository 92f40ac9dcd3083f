/*
 * Pairs a free text box with two arrow buttons and steps the number in it. The box's text is the
 * only store: a step parses it, adds, clamps the sum to min_ and max_ and writes it back. The
 * arrows and, through an event filter on the box, the Up and Down keys end in stepBy; Enter and a
 * real loss of focus end in correct. setText goes round both the range and the key check, so
 * text() may return a number outside the range or no number.
 */
#include "SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/system/ErrorGuard.h"
#include "core/system/Errors.h"
#include "core/text/IntText.h"

namespace {

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A click leaves the focus in the text box; taking it would run correct before the step.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setFixedWidth(15);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

}  // namespace

SpinEdit::SpinEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(ArrowButton(Qt::UpArrow, this)), down_(ArrowButton(Qt::DownArrow, this))
{
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(up_);
    arrows->addWidget(down_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit_);
    row->addLayout(arrows);

    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    // The arrows show no text; assistive technology reads what they do.
    up_->setAccessibleName(tr("増やす"));
    down_->setAccessibleName(tr("減らす"));
    edit_->setText(QStringLiteral("0"));
    edit_->installEventFilter(this);
    connect(up_, &QToolButton::clicked, this, [this] { platform::Guarded([this] { stepBy(1); }); });
    connect(down_, &QToolButton::clicked, this, [this] { platform::Guarded([this] { stepBy(-1); }); });
}

QString SpinEdit::text() const { return edit_->text(); }

void SpinEdit::setText(const QString& text) { edit_->setText(text); }

// With a range of 0 to 23, 24 gives 23 and -1 gives 0. Both ends start at 0, so until a range is
// set every step ends at 0.
int SpinEdit::Clamp(long long value) const
{
    if (value < min_) return min_;
    if (value > max_) return max_;
    return static_cast<int>(value);
}

int SpinEdit::value() const
{
    try {
        return platform::StrToInt(edit_->text().toStdString());
    } catch (const platform::ConversionError&) {
        // A step up from "abc" in a range starting at 0 therefore gives 1.
        return min_;
    }
}

void SpinEdit::stepBy(int steps)
{
    // The sum is formed in long long, so stepping past the largest int clamps instead of
    // overflowing.
    edit_->setText(QString::number(Clamp(static_cast<long long>(value()) + steps)));
    edit_->selectAll();
}

void SpinEdit::correct()
{
    // Text that is no number reads as min_, which clamping leaves alone, so it stays in the box.
    const int current = value();
    if (Clamp(current) != current) edit_->setText(QString::number(Clamp(current)));
}

// Digits, the signs and the decimal separator; control keys pass.
bool SpinEdit::MayBeTyped(const QString& text)
{
    const QString decimal = QLocale().decimalPoint();
    for (const QChar c : text) {
        // Backspace and Delete arrive as control characters. Keys without text, such as Left or
        // Shift, never enter the loop and pass.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimal.contains(c)) continue;
        return false;
    }
    return true;
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            platform::Guarded([&] { stepBy(key->key() == Qt::Key_Up ? 1 : -1); });
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter confirms the dialog: the number is brought into the range
            // first, as leaving the box would.
            platform::Guarded([this] { correct(); });
            return false;
        }
        // Shortcuts such as Ctrl+C carry a modifier and skip the check.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !MayBeTyped(key->text())) {
            QApplication::beep();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // A box or menu opening over the dialog is not a leaving of the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            platform::Guarded([this] { correct(); });
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
