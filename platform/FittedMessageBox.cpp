#include "FittedMessageBox.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <optional>

#include "core/system/Screen.h"

namespace platform {

namespace {

// Room a window manager's title bar takes beside the caption: the window's
// icon, its buttons and their padding, in lines of the caption's font. Qt
// alone allows 50 px, which cuts "Tockabelle" on an ordinary title bar.
constexpr int kTitleBarRoomInLines = 10;

// QMessageBox as the program's boxes need it: at least as wide as the whole
// caption needs, the text block (with its icon, if any) between equal
// margins. Qt indents a text without an icon on its left only and sizes the
// box as it is shown; so the indent goes before Qt's sizing, and after it the
// box is widened for its caption and the text block centred in it.
class FittedMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override
    {
        if (icon() == QMessageBox::NoIcon) DropTextIndent();
        QMessageBox::showEvent(event);
        WidenForCaptionAndCentre();
    }

    // QMessageBox sizes itself anew whenever its layout asks for it.
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) WidenForCaptionAndCentre();
        return handled;
    }

private:
    QGridLayout* Grid() const { return qobject_cast<QGridLayout*>(layout()); }

    QLabel* Part(const char* name) const
    {
        auto* label = findChild<QLabel*>(QString::fromLatin1(name));
        return label && !label->isHidden() ? label : nullptr;
    }

    // The indent is a spacer in a column of its own; the text then spans the
    // whole row, as the buttons below it do.
    void DropTextIndent()
    {
        QGridLayout* grid = Grid();
        QLabel* text = Part("qt_msgbox_label");
        if (!grid || !text) return;
        for (int i = grid->count() - 1; i >= 0; --i) {
            if (QSpacerItem* indent = grid->itemAt(i)->spacerItem()) {
                grid->removeItem(indent);
                delete indent;
            }
        }
        grid->removeWidget(text);
        grid->addWidget(text, 0, 0, 1, grid->columnCount());
    }

    // Where the text is drawn inside its label, and the icon beside it.
    QRect TextBlock(const QLabel* icon, const QLabel* text) const
    {
        const int flags = int(text->alignment()) | (text->wordWrap() ? Qt::TextWordWrap : 0);
        QRect block = text->fontMetrics().boundingRect(text->contentsRect(), flags, text->text()).translated(text->pos());
        if (icon) block |= icon->contentsRect().translated(icon->pos());
        return block;
    }

    void WidenForCaptionAndCentre()
    {
        QGridLayout* grid = Grid();
        QLabel* icon = Part("qt_msgboxex_icon_label");
        QLabel* text = Part("qt_msgbox_label");
        if (!grid || !text) return;
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int needed = metrics.horizontalAdvance(windowTitle()) + kTitleBarRoomInLines * metrics.height();
        if (width() < needed) setFixedSize(needed, height());
        // The room beyond the block goes to the text's column alone; half of
        // it moves before the block, as the margin of the block's first part.
        // (A wrapped text loses no more width than its longest line leaves
        // free, so its lines stay as they are.)
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
        if (grid->columnStretch(column) != 1) grid->setColumnStretch(column, 1);
        grid->setGeometry(rect());  // not on screen yet: lay it out to measure it
        const QRect block = TextBlock(icon, text);
        QLabel* first = icon ? icon : text;
        const int shift = std::max(0, first->contentsMargins().left() + (width() - block.width()) / 2 - block.left());
        if (shift == first->contentsMargins().left()) return;
        first->setContentsMargins(shift, 0, 0, 0);
        grid->setGeometry(rect());
    }
};

}  // namespace

void ShowFittedMessageBox(MessageKind kind, const std::string& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;  // nowhere to show it
    FittedMessageBox box;
    box.setWindowTitle(QString::fromStdString(ApplicationTitle()));
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // The one button stands under the centred text, as in the message boxes
    // the program was made for.
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
    // The text wraps at half the screen's width at most, and the box stands in
    // the centre of the screen that shows the clock, not over the clock. The
    // box settles its size only as it is shown, so it is centred, frame
    // included, once it is on screen.
    if (const std::optional<ScreenArea> screen = MainWindowScreen()) {
        const QRect area(screen->total.x, screen->total.y, screen->total.width, screen->total.height);
        if (QScreen* showing = QGuiApplication::screenAt(area.center())) box.setScreen(showing);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setMaximumWidth(area.width() / 2);
        QTimer::singleShot(0, &box, [&box, area] {
            box.move(area.center() - box.frameGeometry().center() + box.pos());
        });
    }
    box.exec();
}


}  // namespace platform
