// The program's real message boxes (offscreen): the text block stands between
// equal margins whatever the text's length and the box's kind, and a box for
// a short text is still wide enough for its whole caption.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/system/MessageDialogs.h"

namespace {

using platform::MessageKind;

struct BoxLook {
    int width = 0;
    int leftMargin = 0;   // from the box's left edge to the text block (icon included)
    int rightMargin = 0;  // from the text block to the box's right edge
    bool seen = false;
};

// Where the text (and the icon, if any) is drawn: the text's own rectangle
// inside its label, by the label's alignment and wrapping.
QRect TextBlock(QMessageBox* box)
{
    QRect block;
    if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")); icon && icon->isVisible())
        block = icon->contentsRect().translated(icon->pos());
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        block |= label->fontMetrics().boundingRect(label->contentsRect(), flags, label->text()).translated(label->pos());
    }
    return block;
}

// Shows the real box, measures it once it is on screen, and closes it with OK.
BoxLook ShowAndMeasure(MessageKind kind, const std::string& text)
{
    BoxLook look;
    QTimer::singleShot(0, [&look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        QCoreApplication::sendPostedEvents();  // the layout's own requests, which size the box anew
        const QRect block = TextBlock(box);
        look = {box->width(), block.left(), box->width() - 1 - block.right(), true};
        box->button(QMessageBox::Ok)->click();
    });
    platform::ShowMessage(kind, text);
    return look;
}

TEST(MessageDialogsTest, TextBlockStandsBetweenEqualMargins)
{
    const struct {
        MessageKind kind;
        std::string text;
    } cases[] = {
        {MessageKind::Custom, "朝"},  // a box widened for its caption
        {MessageKind::Custom, "Tockabelleの設定をシステムに登録します。"},
        {MessageKind::Custom, [] {  // wrapped at half the screen
             std::string text;
             for (int i = 0; i < 20; ++i) text += "起きる時間です。";
             return text;
         }()},
        {MessageKind::Custom, "一行目\r\n二行目の方がずっと長い行です"},
        {MessageKind::Error, "範囲エラー."},
        {MessageKind::Error, "指定したファイルが見つかりません。パスとファイル名が正しいか確認して下さい。\r\n(ｴﾗｰｺｰﾄﾞ:275)\r\n/tmp/x.wav"},
    };
    for (const auto& c : cases) {
        const BoxLook look = ShowAndMeasure(c.kind, c.text);
        ASSERT_TRUE(look.seen) << c.text;
        EXPECT_NEAR(look.leftMargin, look.rightMargin, 1) << c.text << ": box " << look.width;
        EXPECT_GT(look.leftMargin, 0) << c.text;
    }
}

TEST(MessageDialogsTest, ShortTextGetsABoxWideEnoughForItsCaption)
{
    // Qt alone gives a one-character text a box of about 150 px, in which a
    // window manager's title bar cuts "Tockabelle" to "To...lle".
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const BoxLook shortBox = ShowAndMeasure(MessageKind::Custom, "朝");
    ASSERT_TRUE(shortBox.seen);
    EXPECT_GE(shortBox.width, title.horizontalAdvance(QStringLiteral("Tockabelle")) + 100);
    // Both kinds take the same care.
    EXPECT_EQ(ShowAndMeasure(MessageKind::Error, "朝").width, shortBox.width);
}

}  // namespace
