// Qt's standard dialogs speak the program's language once Qt's own Japanese
// translations are loaded, whatever the user's locale.

#include <gtest/gtest.h>

#include <algorithm>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/DesktopSetup.h"

namespace {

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
        EXPECT_TRUE(std::any_of(c.shown.begin(), c.shown.end(), [](QChar ch) { return ch.unicode() > 0xFF; }))
            << c.where << ": " << c.shown.toStdString();
    }
}

}  // namespace
