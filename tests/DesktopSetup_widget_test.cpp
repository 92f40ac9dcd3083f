// Qt's standard dialogs speak the program's language once Qt's own Japanese
// translations are loaded, while the program speaks Japanese (as it does
// here: this program never chooses another language); the translations and
// the window icon wait until they are needed, and a message box that comes
// before the clock is on screen still has both.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/DesktopSetup.h"
#include "platform/MessageDialogs.h"

namespace {

bool HasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
}

// First in this program: nothing has loaded the translations yet. (The icon
// is compiled into the program only; desktop_e2e.sh checks it on the real
// first-run notice.)
TEST(DesktopSetupTest, BoxBeforeTheClockIsUpSpeaksJapanese)
{
    PresentAsDesktopProgram();
    // Not needed for the clock's first face, so not loaded yet.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    // What the box's buttons are named from, while it is on screen.
    bool seen = false;
    QString cancel;
    QTimer::singleShot(0, [&seen, &cancel] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown) return;
        seen = true;
        cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        shown->button(QMessageBox::Ok)->click();
    });
    platform::ShowMessage(platform::MessageKind::Custom, "設定を作成しました");

    ASSERT_TRUE(seen);
    EXPECT_TRUE(HasJapanese(cancel)) << cancel.toStdString();
}

TEST(DesktopSetupTest, StandardDialogsSpeakJapanese)
{
    ASSERT_TRUE(LoadQtTranslations());

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    auto* buttons = files.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);

    QColorDialog colors;
    colors.setOption(QColorDialog::DontUseNativeDialog);

    const struct {
        const char* where;
        QString shown;
        const char* english;
    } cases[] = {
        {"file dialog title", files.windowTitle(), "Open"},
        {"file dialog folder label", lookIn->text(), "Look in:"},
        {"file dialog cancel button", buttons->button(QDialogButtonBox::Cancel)->text(), "Cancel"},
        {"colour dialog title", colors.windowTitle(), "Select Color"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.shown.isEmpty()) << c.where;
        EXPECT_NE(QString(c.shown).remove(QLatin1Char('&')).toStdString(), c.english) << c.where;
        // Japanese text: at least one character outside Latin-1.
        EXPECT_TRUE(HasJapanese(c.shown)) << c.where << ": " << c.shown.toStdString();
    }
}

}  // namespace
