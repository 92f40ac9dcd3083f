#include "MessageDialogs.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace platform {

namespace {

MessagePresenter& Presenter()
{
    static MessagePresenter presenter;
    return presenter;
}

std::string& Title()
{
    static std::string title = "Tockabelle";
    return title;
}

// Room a window manager's title bar takes beside the caption: the window's
// icon, its buttons and their padding, in lines of the caption's font. Qt
// alone allows 50 px, which cuts "Tockabelle" on an ordinary title bar.
constexpr int kTitleBarRoomInLines = 8;

// QMessageBox as the program's boxes need it: at least as wide as the whole
// caption needs, the text block (with its icon, if any) between equal
// margins. Qt indents a text without an icon by a spacer on its left only and
// sizes the box as it is shown; so the indent goes before Qt's sizing, and
// after it the box is widened for the caption and the margins evened out.
class FittedMessageBox : public QMessageBox {
protected:
    void showEvent(QShowEvent* event) override
    {
        if (icon() == QMessageBox::NoIcon) DropTextIndent();
        QMessageBox::showEvent(event);
        FitCaptionAndCentre();
    }

private:
    void DropTextIndent()
    {
        QLayout* grid = layout();
        for (int i = grid->count() - 1; i >= 0; --i) {
            if (QSpacerItem* indent = grid->itemAt(i)->spacerItem()) {
                grid->removeItem(indent);
                delete indent;
            }
        }
    }

    QRect TextBlock() const
    {
        QRect block;
        for (const char* name : {"qt_msgbox_label", "qt_msgboxex_icon_label"}) {
            const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
            if (label && !label->isHidden()) block |= label->geometry();
        }
        return block;
    }

    // The text block keeps its width (and the box its height); the margins
    // take what is left, alike on both sides.
    void FitCaptionAndCentre()
    {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int needed = metrics.horizontalAdvance(windowTitle()) + kTitleBarRoomInLines * metrics.height();
        const int boxWidth = std::max(width(), needed);
        // The box is not on screen yet: lay it out now to measure it.
        layout()->setGeometry(rect());
        const QRect block = TextBlock();
        if (block.isEmpty()) return;
        const int left = (boxWidth - block.width()) / 2;
        const int right = boxWidth - block.width() - left;
        const QMargins margins = layout()->contentsMargins();
        layout()->setContentsMargins(std::max(0, margins.left() + left - block.left()), margins.top(),
                                     std::max(0, margins.right() + right - (width() - 1 - block.right())), margins.bottom());
        setFixedSize(boxWidth, height());
        layout()->setGeometry(rect());
    }
};

void ShowQtMessageBox(MessageKind kind, const std::string& text)
{
    FittedMessageBox box;
    box.setWindowTitle(QString::fromStdString(Title()));
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // The text wraps at half the screen's width at most, and the box stands in
    // the screen's centre, not over the clock. The box settles its size only
    // as it is shown, so it is centred, frame included, once it is on screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setMaximumWidth(area.width() / 2);
        QTimer::singleShot(0, &box, [&box, area] {
            box.move(area.center() - box.frameGeometry().center() + box.pos());
        });
    }
    box.exec();
}

}  // namespace

void ShowMessage(MessageKind kind, const std::string& text)
{
    if (const MessagePresenter& presenter = Presenter()) {
        presenter(kind, text);
        return;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;  // nowhere to show it
    ShowQtMessageBox(kind, text);
}

void ShowMessageLater(MessageKind kind, const std::string& text, std::function<void()> closed)
{
    auto show = [kind, text, closed = std::move(closed)] {
        ShowMessage(kind, text);
        if (closed) closed();
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        show();
        return;
    }
    QTimer::singleShot(0, app, std::move(show));
}

void SetMessagePresenter(MessagePresenter presenter) { Presenter() = std::move(presenter); }

const std::string& ApplicationTitle() { return Title(); }

void SetApplicationTitle(const std::string& title) { Title() = title; }

}  // namespace platform
