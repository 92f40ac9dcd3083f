// Copying one picture onto another of the same size: a picture copied again
// from the same unchanged source takes back only what was drawn on it since,
// and must still end up equal to the source in every pixel.

#include <gtest/gtest.h>

#include <functional>

#include "platform/Picture.h"

namespace {

using platform::Picture;

void Size(Picture& picture, int width, int height)
{
    picture.SetWidth(width);
    picture.SetHeight(height);
}

// A source with something on it everywhere, so that a pixel left out of a
// copy shows.
void DrawSource(Picture& source, platform::Color background)
{
    Size(source, 60, 40);
    source.Canvas().SetBrushColor(background);
    source.Canvas().FillRect(0, 0, 60, 40);
    source.Canvas().SetPenColor(0x000000FF);
    source.Canvas().SetPenWidth(3);
    source.Canvas().MoveTo(0, 0);
    source.Canvas().LineTo(59, 39);
}

void DrawHand(Picture& picture, int x, int y)
{
    picture.Canvas().SetPenColor(0x00000000);
    picture.Canvas().SetPenWidth(5);
    picture.Canvas().MoveTo(30, 20);
    picture.Canvas().LineTo(x, y);
}

TEST(PictureCopy, EndsEqualToTheSourceWhateverHappenedBetween)
{
    struct Case {
        const char* what;
        std::function<void(Picture& source, Picture& other, Picture& target)> between;
    };
    const Case cases[] = {
        {"hands drawn, same source", [](Picture&, Picture&, Picture& target) { DrawHand(target, 55, 5); }},
        {"hands drawn twice", [](Picture&, Picture&, Picture& target) { DrawHand(target, 2, 38); DrawHand(target, 58, 20); }},
        {"hands drawn at the very edge",
         [](Picture&, Picture&, Picture& target) { DrawHand(target, 0, 39); DrawHand(target, 59, 0); }},
        {"source redrawn at the same size",
         [](Picture& source, Picture&, Picture& target) {
             DrawHand(target, 55, 5);
             DrawSource(source, 0x0000FF00);
         }},
        {"copied from another source in between",
         [](Picture&, Picture& other, Picture& target) {
             target.CopyFrom(other);
             DrawHand(target, 10, 10);
         }},
        {"target resized and back",
         [](Picture&, Picture&, Picture& target) {
             Size(target, 30, 20);
             Size(target, 60, 40);
         }},
    };
    for (const Case& c : cases) {
        Picture source, other, target;
        DrawSource(source, 0x00FF0000);
        DrawSource(other, 0x00FFFFFF);
        Size(target, 60, 40);
        target.CopyFrom(source);
        c.between(source, other, target);
        target.CopyFrom(source);
        EXPECT_EQ(target.Image(), source.Image()) << c.what;
        // And once more, with nothing drawn since.
        target.CopyFrom(source);
        EXPECT_EQ(target.Image(), source.Image()) << c.what;
    }
}

TEST(PictureCopy, TellsWhatItRewrote)
{
    Picture source, target;
    DrawSource(source, 0x00FF0000);
    Size(target, 60, 40);
    EXPECT_TRUE(target.CopyFrom(source).IsWhole());  // the first copy is whole
    DrawHand(target, 55, 5);
    const platform::ChangedArea drawn = target.Drawn();
    // Every pixel the hand changed is in the area the picture reports.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (target.Image().pixel(x, y) != source.Image().pixel(x, y)) {
                EXPECT_TRUE(drawn.Contains(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(target.CopyFrom(source).Rects(), drawn.Rects());
    EXPECT_TRUE(target.Drawn().Empty());
    EXPECT_TRUE(target.CopyFrom(source).Empty());  // nothing drawn since: nothing to take back
}

TEST(PictureCopy, ChangedSinceCopyHoldsOnlyTheDrawingsThatDiffer)
{
    Picture source, target;
    DrawSource(source, 0x00FF0000);
    Size(target, 60, 40);
    target.CopyFrom(source);
    EXPECT_TRUE(target.ChangedSinceCopy().IsWhole()) << "after a whole copy";
    DrawHand(target, 55, 5);
    DrawHand(target, 5, 35);
    QImage before = target.Image().copy();

    // The same two hands again: nothing changed. One hand moved: every pixel
    // that differs lies in the area, and the hand that stayed is not in it.
    const struct {
        int x, y;
        bool changed;
    } seconds[] = {{55, 5, false}, {50, 2, true}, {50, 2, false}, {30, 2, true}};
    for (const auto& second : seconds) {
        target.CopyFrom(source);
        DrawHand(target, second.x, second.y);
        DrawHand(target, 5, 35);
        const platform::ChangedArea changed = target.ChangedSinceCopy();
        EXPECT_EQ(!changed.Empty(), second.changed) << second.x << "," << second.y;
        EXPECT_FALSE(changed.Contains(6, 34)) << "the hand that stayed";
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (target.Image().pixel(x, y) != before.pixel(x, y)) {
                    EXPECT_TRUE(changed.Contains(x, y)) << x << "," << y;
                }
            }
        }
        before = target.Image().copy();
    }
}

TEST(PictureCopy, DrawingOnTheCopyLeavesTheSourceAlone)
{
    Picture source, target;
    DrawSource(source, 0x00FF0000);
    const QImage before = source.Image().copy();
    Size(target, 60, 40);
    target.CopyFrom(source);
    DrawHand(target, 55, 5);
    EXPECT_EQ(source.Image(), before);
    EXPECT_NE(target.Image(), before);
}

}  // namespace
