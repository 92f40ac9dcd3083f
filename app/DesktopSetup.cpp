#include "DesktopSetup.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include "platform/FittedMessageBox.h"
#include "platform/MessageDialogs.h"

#ifndef TOCKABELLE_DESKTOP_ID
#define TOCKABELLE_DESKTOP_ID "tockabelle"
#endif

namespace {

// The sizes rendered at build time, the same as the installed hicolor icons.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// A window that stays hidden (started minimized) gets its icon all the same.
constexpr int kLatestFinishMs = 1000;

// The first paint of a window: the window system has mapped it and shows it
// as soon as this paint is done. The setup follows once it has been handled,
// so that it holds up neither the map nor the first face.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            QTimer::singleShot(0, QCoreApplication::instance(), FinishDesktopSetup);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

bool LoadQtTranslations()
{
    // The program speaks Japanese whatever the user's locale, so its standard
    // dialogs must too.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const bool loaded = translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

QIcon ClockIcon()
{
    QIcon icon;
    for (int size : kIconSizes) {
        const QString file = QStringLiteral(":/icons/hicolor/%1x%1/apps/tockabelle.png").arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}

void PresentAsDesktopProgram()
{
    // The menu entry's name (without .desktop), so the window system ties
    // the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TOCKABELLE_DESKTOP_ID));
    // A box may come before the clock is on screen: its buttons are named
    // as it is built, and its window takes the icon as it is made.
    platform::SetSystemMessagePresenter([](platform::MessageKind kind, const std::string& text) {
        FinishDesktopSetup();
        platform::ShowFittedMessageBox(kind, text);
    });
}

void FinishDesktopSetup()
{
    static bool finished = false;
    if (finished || !QCoreApplication::instance()) return;
    finished = true;
    LoadQtTranslations();
    // Reading the pictures loads Qt's image format plugins, and a window that
    // has an icon hands all seven sizes to the window system as it is made:
    // milliseconds that the first face need not wait for.
    QApplication::setWindowIcon(ClockIcon());
}

void FinishDesktopSetupOnceShown(QWidget& window)
{
    new FirstPaintWatch(&window);
    QTimer::singleShot(kLatestFinishMs, QCoreApplication::instance(), FinishDesktopSetup);
}
