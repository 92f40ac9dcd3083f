#include "DesktopSetup.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>

#include "core/system/MessageDialogs.h"
#include "core/text/Catalogue.h"
#include "core/text/Translation.h"
#include "platform/FittedMessageBox.h"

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

// The English texts, compiled from translations/tockabelle_en.ts into the
// program's resources.
constexpr auto kEnglishTexts = ":/i18n/tockabelle_en.qm";

// The language the program speaks, for the whole run; its one writer is
// SpeakLanguage (main's first step, a test's choice).
ProgramLanguage spokenLanguage = ProgramLanguage::Japanese;

// The English of the Qt face's own texts (tr(), the settings dialog's layout),
// read through the application object. The texts of platform::Tr (the core's,
// the command line's) come from the core's catalogue of the same file, on
// every face (core/text/Catalogue.h).
QTranslator& ProgramTranslator()
{
    static QTranslator translator;
    return translator;
}

void InstallIntoApplication()
{
    if (QCoreApplication::instance() && spokenLanguage == ProgramLanguage::English)
        QCoreApplication::installTranslator(&ProgramTranslator());
}

// The texts, and the names the user writes in a message or a file name, are
// mostly Japanese: without a font for them every one of them is a row of
// boxes. Fontconfig tells Qt which fonts cover Japanese.
void WarnWithoutJapaneseFont()
{
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty()) return;
    const std::string warning = platform::Tr("DesktopSetup", "Tockabelle: 日本語を表示できるフォントがありません。fonts-ipafont-gothic（または fonts-noto-cjk、fonts-vlgothic）をインストールして下さい。");
    std::fprintf(stderr, "%s\n", warning.c_str());
}

// Looks for a Japanese font once, as the first window with text comes up (the
// menu, a dialog, a message box). The clock's own window draws no text, and
// Qt's font list, which the check reads, costs the clock a megabyte that it
// need not carry before any text is shown.
class FirstTextWindowWatch : public QObject {
public:
    FirstTextWindowWatch() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && (qobject_cast<QMenu*>(watched) || qobject_cast<QDialog*>(watched))) {
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            WarnWithoutJapaneseFont();
        }
        return false;
    }
};

}  // namespace

ProgramLanguage LanguageFor(const QStringList& uiLanguages)
{
    if (uiLanguages.isEmpty()) return ProgramLanguage::English;
    return QLocale(uiLanguages.first()).language() == QLocale::Japanese ? ProgramLanguage::Japanese : ProgramLanguage::English;
}

ProgramLanguage UserLanguage() { return LanguageFor(QLocale::system().uiLanguages()); }

void SpeakLanguage(ProgramLanguage language)
{
    QTranslator& translator = ProgramTranslator();
    if (QCoreApplication::instance()) QCoreApplication::removeTranslator(&translator);
    platform::SetTranslator({});
    spokenLanguage = language;
    if (language == ProgramLanguage::Japanese || !translator.load(QString::fromLatin1(kEnglishTexts))) {
        // Japanese: the source texts themselves.
        spokenLanguage = ProgramLanguage::Japanese;
        return;
    }
    platform::SpeakEnglish();
    InstallIntoApplication();
}

ProgramLanguage SpokenLanguage() { return spokenLanguage; }

bool LoadQtTranslations()
{
    // Qt's own language is English.
    if (spokenLanguage != ProgramLanguage::Japanese) return true;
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
    // Read as PNG, by Qt's own reader, and never probed: a picture whose
    // format is left to guess loads every image format plugin Qt has (and
    // the libraries they need, libjpeg's among them) to ask each one.
    QIcon icon;
    for (int size : kIconSizes) {
        QImageReader reader(QStringLiteral(":/icons/hicolor/%1x%1/apps/tockabelle.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

void PresentAsDesktopProgram()
{
    // The menu entry's name (without .desktop), so the window system ties
    // the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(TOCKABELLE_DESKTOP_ID));
    InstallIntoApplication();
    new FirstTextWindowWatch;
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
