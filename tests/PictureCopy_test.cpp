// Copying one picture onto another of the same size: a picture copied again
// from the same unchanged source takes back only what was drawn on it since,
// and must still end up equal to the source in every pixel.

#include <gtest/gtest.h>

#include <cmath>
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

// Something of every kind of drawing, some of it moving with the step, and
// one more stroke on odd steps.
void DrawScene(Picture& picture, int step)
{
    platform::Canvas& canvas = picture.Canvas();
    canvas.SetPenColor(0x00000000);
    canvas.SetBrushColor(0x00FFFFFF);
    canvas.SetPenWidth(1);
    canvas.Ellipse(5, 5, 25, 20);  // still
    canvas.SetBrushColor(0x0000FF00);
    canvas.FillRect(step % 50, 30, step % 50 + 7, 36);
    canvas.SetPenColor(0x00FF00FF);
    canvas.SetPenWidth(2);
    canvas.Arc(10 + step % 30, 8, 40 + step % 30, 28, 50, 8, 10, 28);  // a part of the outline
    canvas.SetPenColor(0x00000080);
    canvas.SetBrushColor(0x0080FFFF);
    canvas.Ellipse(40, 2 + step % 20, 52, 14 + step % 20);  // outlined and filled
    canvas.SetPenWidth(4);
    canvas.MoveTo(30, 20);
    canvas.LineTo(30 + int(25 * std::cos(step * 0.3)), 20 + int(18 * std::sin(step * 0.3)));
    if (step % 2) canvas.LineTo(58, 38);
}

TEST(PictureCopy, ARedrawEndsAsAFullDrawingAndTellsWhereItChanged)
{
    Picture source, target;
    DrawSource(source, 0x00FF0000);
    Size(target, 60, 40);
    target.CopyFrom(source);
    DrawScene(target, 0);
    QImage before = target.Image().copy();
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(step);
        // The source redrawn in between: the redraw starts from a whole copy.
        const bool sourceRedrawn = step == 20;
        if (sourceRedrawn) DrawSource(source, 0x0000FFFF);
        // A step that draws the same again.
        const int drawn = step == 10 ? 9 : step;

        target.BeginRedraw(source);
        DrawScene(target, drawn);
        const platform::ChangedArea changed = target.FinishRedraw();

        Picture full;
        Size(full, 60, 40);
        full.CopyFrom(source);
        DrawScene(full, drawn);
        ASSERT_EQ(target.Image(), full.Image());
        EXPECT_EQ(changed.IsWhole(), sourceRedrawn);
        EXPECT_EQ(changed.Empty(), step == 10);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (target.Image().pixel(x, y) != before.pixel(x, y)) {
                    ASSERT_TRUE(changed.Contains(x, y)) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(target.ChangedSinceCopy().Rects(), changed.Rects());
        before = target.Image().copy();
    }
    target.CopyFrom(source);
    EXPECT_EQ(target.Image(), source.Image()) << "the copy after redraws takes back all they drew";
}

TEST(PictureCopy, ACopyOrResizeInTheMiddleOfARedrawEndsIt)
{
    Picture source, target;
    DrawSource(source, 0x00FF0000);
    Size(target, 60, 40);
    target.CopyFrom(source);
    DrawHand(target, 55, 5);

    target.BeginRedraw(source);
    target.CopyFrom(source);
    DrawHand(target, 5, 35);  // drawn at once, as after any copy
    Picture full;
    Size(full, 60, 40);
    full.CopyFrom(source);
    DrawHand(full, 5, 35);
    EXPECT_EQ(target.Image(), full.Image());

    target.BeginRedraw(source);
    Size(target, 30, 20);
    DrawHand(target, 2, 2);
    EXPECT_NE(target.Image().pixel(2, 2), qRgb(255, 255, 255)) << "drawn on the resized picture at once";
}

// Packed, a source gives every pixel it gave unpacked: to whole copies, to
// redraws that take back only a few bands, to a copy of another size, and
// drawn on or cut again it unpacks with the same pixels.
TEST(PictureCopy, APackedSourceGivesThePixelsOfTheUnpackedOne)
{
    Picture plain, packed, target, expected;
    DrawSource(plain, 0x00FF0000);
    DrawSource(packed, 0x00FF0000);
    DrawHand(plain, 12, 30);
    DrawHand(packed, 12, 30);
    const QImage drawn = packed.Image().copy();
    packed.Pack();
    ASSERT_TRUE(packed.Packed());
    EXPECT_TRUE(packed.Image().isNull()) << "the full-size image is gone";
    EXPECT_EQ(packed.Width(), 60);
    EXPECT_EQ(packed.Height(), 40);
    EXPECT_EQ(packed.ToImage(), drawn);

    Size(target, 60, 40);
    Size(expected, 60, 40);
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE(step);
        target.BeginRedraw(packed);
        DrawScene(target, step);
        target.FinishRedraw();
        expected.BeginRedraw(plain);
        DrawScene(expected, step);
        expected.FinishRedraw();
        ASSERT_EQ(target.Image(), expected.Image());
    }
    target.CopyFrom(packed);
    EXPECT_EQ(target.Image(), drawn);

    Picture small;
    Size(small, 30, 20);
    small.CopyFrom(packed);
    Picture smallExpected;
    Size(smallExpected, 30, 20);
    smallExpected.CopyFrom(plain);
    EXPECT_EQ(small.Image(), smallExpected.Image()) << "stretched";

    DrawHand(packed, 58, 2);
    DrawHand(plain, 58, 2);
    EXPECT_FALSE(packed.Packed()) << "drawn on again";
    EXPECT_EQ(packed.Image(), plain.Image());
    packed.Pack();
    packed.CutToEllipse();
    plain.CutToEllipse();
    EXPECT_EQ(packed.Image(), plain.Image());
}

// A face drawn again and again at the same size, as each OK of the settings
// does, keeps the log of one drawing: each fill of the whole picture starts
// it again.
TEST(PictureCopy, TheLogHoldsTheDrawingSinceTheLastWholeFill)
{
    Picture picture;
    DrawSource(picture, 0x00FF0000);
    const size_t once = picture.LoggedCalls();
    EXPECT_EQ(once, 2u);
    for (int i = 0; i < 50; ++i) DrawSource(picture, 0x00FF0000);
    EXPECT_EQ(picture.LoggedCalls(), once);
    // A fill of a part of the picture hides nothing before it.
    picture.Canvas().FillRect(0, 0, 59, 40);
    EXPECT_EQ(picture.LoggedCalls(), once + 1);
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
