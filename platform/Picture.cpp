/*
 * Holds a picture as a full image or as packed rows, and copies pixels between pictures while
 * rewriting as few of them as it can. changes_ keeps a version, the area drawn and the calls made,
 * while lastCopy_ keeps the source and version the pixels came from; CopyFrom weighs the two to
 * take back just the drawn area or the whole. A redraw runs from BeginRedraw through noted canvas
 * calls to FinishRedraw, and EndDeferring closes it early when a resize or a copy comes between.
 */
#include "Picture.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QPainter>

#include "core/picture/SpanRasteriser.h"

namespace platform {

Picture::Picture() : canvas_(image_, &changes_) { changes_.version = NextVersion(); }

void Picture::SetWidth(int32_t width) { Resize(std::max(width, 0), height_); }

void Picture::SetHeight(int32_t height) { Resize(width_, std::max(height, 0)); }

void Picture::Resize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    // Reset before EndDeferring, so that a redraw under way leaves no old calls to be given areas
    // at the new size.
    changes_ = PictureChanges{NextVersion(), ChangedArea(width, height), {}};
    EndDeferring();
    lastCopy_.Forget();
    packed_ = PackedRows();
    // SetWidth(200) on a new picture stops here because the height is still 0; SetHeight(100) then
    // allocates 200 x 100.
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    image_ = memory_ ? memory_->Provide(width, height) : QImage();
    if (image_.isNull()) image_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio_);
    image_.fill(Qt::white);
}

void Picture::SetDevicePixelRatio(double ratio)
{
    ratio_ = ratio > 0 ? ratio : 1.0;
    if (!image_.isNull()) image_.setDevicePixelRatio(ratio_);
}

namespace {

PixelRows RowsOf(QImage& image)
{
    return PixelRows{image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

}  // namespace

void Picture::Pack()
{
    // Null without pixels and also when already packed, so a second call leaves packed_ alone.
    if (image_.isNull()) return;
    const QImage& image = image_;
    // Read through constBits: a shared image is not detached for reading.
    packed_ = PackedRows(PixelRows{const_cast<uint8_t*>(image.constBits()), image.width(), image.height(),
                                   image.bytesPerLine()});
    image_ = QImage();
}

void Picture::Unpack()
{
    if (!Packed()) return;
    image_ = memory_ ? memory_->Provide(width_, height_) : QImage();
    if (image_.isNull()) image_ = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio_);
    packed_.UnpackAll(RowsOf(image_));
    // The version stays as it was, since no pixel changed: pictures copied from this one can still
    // take the short way.
    packed_ = PackedRows();
}

QImage Picture::ToImage() const
{
    if (!Packed()) return image_.copy();
    QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio_);
    packed_.UnpackAll(RowsOf(image));
    return image;
}

void Picture::CopyArea(const Picture& source, const ChangedArea& area)
{
    if (source.Packed()) {
        const PixelRows rows = RowsOf(image_);
        for (const PixelRect& rect : area.Rects())
            for (int row = rect.y; row < rect.y + rect.height; ++row)
                source.packed_.UnpackRow(row, rect.x, rect.x + rect.width - 1, rows.Row(row));
        return;
    }
    // One block copy needs equal strides; the provider's rows and Qt's own 32-bit rows are both
    // width * 4 bytes.
    if (area.IsWhole()) {
        std::memcpy(image_.bits(), source.image_.constBits(), size_t(image_.sizeInBytes()));
        return;
    }
    uchar* const bits = image_.bits();
    const uchar* const from = source.image_.constBits();
    const qsizetype stride = image_.bytesPerLine(), fromStride = source.image_.bytesPerLine();
    for (const PixelRect& rect : area.Rects()) {
        // Four bytes a pixel: a rectangle at x 10 and 5 wide starts 40 bytes into the row and
        // copies 20.
        const qsizetype offset = qsizetype(rect.x) * 4, length = qsizetype(rect.width) * 4;
        for (int row = rect.y; row < rect.y + rect.height; ++row)
            std::memcpy(bits + row * stride + offset, from + row * fromStride + offset, size_t(length));
    }
}

void Picture::EndDeferring()
{
    // The calls noted while deferred get their areas, whichever way the
    // redraw ends.
    if (redrawFrom_) lastCopy_.WorkOutAreas(changes_.marks, width_, height_);
    canvas_.Defer(false);
    redrawFrom_ = nullptr;
}

ChangedArea Picture::CopyFrom(const Picture& source)
{
    EndDeferring();
    Unpack();
    // Nothing is copied here, so the area returned is empty.
    if (&source == this || image_.isNull() || !source.HasPixels()) return ChangedArea(width_, height_);
    const bool sameSize = source.width_ == width_ && source.height_ == height_;
    ChangedArea area = ChangedArea::Whole(width_, height_);
    if (sameSize) {
        const bool onlyDrawn = lastCopy_.FollowsCopyOf(&source, source.changes_.version);
        if (onlyDrawn) area = changes_.drawn;
        CopyArea(source, area);
        // The old calls are handed on rather than dropped: ChangedSinceCopy compares the next
        // drawing with them.
        if (onlyDrawn) lastCopy_.CopiedDrawn(&source, source.changes_.version, std::move(changes_.marks));
        else lastCopy_.CopiedWhole(&source, source.changes_.version);
    } else {
        QImage stretched = source.Packed() ? source.ToImage() : source.image_;
        stretched.setDevicePixelRatio(1.0);
        // At a ratio of 2 the painter would take the rectangle below in window pixels and draw
        // twice too large, so both images count device pixels meanwhile.
        image_.setDevicePixelRatio(1.0);
        {
            QPainter painter(&image_);
            // Source mode replaces the alpha too, where the default mode would blend with the old
            // pixels.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QRect(0, 0, width_, height_), stretched);
        }
        image_.setDevicePixelRatio(ratio_);
        lastCopy_.CopiedWhole(nullptr, 0);
    }
    changes_ = PictureChanges{NextVersion(), ChangedArea(width_, height_), {}};
    return area;
}

void Picture::BeginRedraw(const Picture& source)
{
    Unpack();
    const bool fromSameSource = &source != this && !image_.isNull() && source.HasPixels() &&
                                source.width_ == width_ && source.height_ == height_ &&
                                lastCopy_.FollowsCopyOf(&source, source.changes_.version);
    if (!fromSameSource) {
        CopyFrom(source);
        return;
    }
    // The pixels still hold the last drawing until the redraw finishes, so
    // what has been drawn since the copy keeps its area till then (a copy in
    // between takes back that area, and the noted calls were never drawn).
    lastCopy_.CopiedDrawn(&source, source.changes_.version, std::move(changes_.marks));
    changes_ = PictureChanges{NextVersion(), std::move(changes_.drawn), {}};
    // Just the address is kept: the source must live, unchanged, until FinishRedraw reads it.
    redrawFrom_ = &source;
    canvas_.Defer(true);
}

ChangedArea Picture::FinishRedraw()
{
    // No redraw is deferred when BeginRedraw copied the whole or a later copy ended it; the
    // drawing is then on the pixels already.
    if (!redrawFrom_) return ChangedSinceCopy();
    const Picture& source = *redrawFrom_;
    EndDeferring();
    // Outside the changed area every pixel went through the same calls on the
    // same source pixel as before: only the area is taken back and drawn again.
    ChangedArea changed = ChangedSinceCopy();
    // Rebuilt from all the calls, not just the differing ones: unchanged drawings still cover the
    // source, and the next CopyFrom has to take them back as well.
    changes_.drawn = ChangedArea(width_, height_);
    for (const DrawingMark& mark : changes_.marks) changes_.drawn.Join(mark.area);
    if (changed.Empty()) return changed;
    CopyArea(source, changed);
    canvas_.DrawNoted(changed);
    return changed;
}

void Picture::CutToEllipse()
{
    Unpack();
    if (image_.isNull()) return;
    // A new version makes pictures copied from this one copy it whole next time.
    changes_.version = NextVersion();
    const InscribedEllipse ellipse(width_, height_);
    for (int y = 0; y < height_; ++y) {
        QRgb* const line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        int left, right, innerLeft, innerRight;
        ellipse.Row(y, left, right, innerLeft, innerRight);
        for (int x = 0; x < width_; ++x) {
            // Skips the fully covered run: with 20 to 79 inside, x jumps from 20 to 79 and the
            // loop goes on at 80.
            if (x >= innerLeft && x <= innerRight) {
                x = innerRight;
                continue;
            }
            const uint32_t alpha = x < left || x > right ? 0 : ellipse.Alpha(x, y);
            if (alpha == 255) continue;
            const QRgb pixel = line[x];
            // The stored colour counts as opaque and is scaled once: red 200 at alpha 128 becomes
            // 100.
            line[x] = alpha == 0 ? 0 : qPremultiply(qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), int(alpha)));
        }
    }
}

ChangedArea Picture::ChangedSinceCopy() const { return lastCopy_.ChangedSinceCopy(changes_.marks, width_, height_); }

}  // namespace platform
