#include "MessageDialogs.h"

#include <QCoreApplication>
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

void ShowQtMessageBox(MessageKind kind, const std::string& text)
{
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(Title()));
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // The text wraps at half the screen's width at most, and the box stands in
    // the screen's centre, not over the clock. QMessageBox settles its size only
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
