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
#include "core/system/MessageDialogs.h"

namespace {

bool HasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
}

// The program as it starts: nothing has loaded the translations, and a first
// box comes before the clock is up, as the first-run notice does. Seen once,
// before any test runs, so that no test depends on running first.
struct FirstBox {
    bool seen = false;
    QString cancelBefore;  // what the box's Cancel is named from before it comes
    QString cancelWhileShown;
};
FirstBox firstBox;

class ProgramStart : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (firstBox.seen) return;
        PresentAsDesktopProgram();
        firstBox.cancelBefore = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QTimer::singleShot(0, [] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!shown) return;
            firstBox.seen = true;
            firstBox.cancelWhileShown = QCoreApplication::translate("QPlatformTheme", "Cancel");
            shown->button(QMessageBox::Ok)->click();
        });
        platform::ShowMessage(platform::MessageKind::Custom, "設定を作成しました");
    }
};
::testing::Environment* const programStart = ::testing::AddGlobalTestEnvironment(new ProgramStart);

// (The icon is compiled into the program only; desktop_e2e.sh checks it on
// the real first-run notice.)
TEST(DesktopSetupTest, BoxBeforeTheClockIsUpSpeaksJapanese)
{
    // Not needed for the clock's first face, so not loaded before the box.
    EXPECT_EQ(firstBox.cancelBefore, QStringLiteral("Cancel"));
    ASSERT_TRUE(firstBox.seen);
    EXPECT_TRUE(HasJapanese(firstBox.cancelWhileShown)) << firstBox.cancelWhileShown.toStdString();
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
