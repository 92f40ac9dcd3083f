#pragma once
// An off-screen picture: a width, a height, 32-bit pixels with a
// premultiplied alpha channel (opaque wherever the picture is drawn) and a
// canvas that paints them. It stands in for the bitmap the clock's pictures
// derive from.

#include <cstdint>

#include <QImage>

#include "core/picture/Canvas.h"
#include "core/picture/ChangedArea.h"
#include "core/picture/DrawingLog.h"
#include "core/picture/IncrementalRedraw.h"
#include "core/picture/PackedRows.h"
#include "platform/ImageCanvas.h"

namespace platform {

// Where a picture keeps its pixels: by default in memory of its own; a
// provider may hand it memory it shares with the window system, so that the
// picture is drawn where the window system reads it and no copy is kept.
class PixelMemory {
public:
    virtual ~PixelMemory() = default;
    // An image of width x height pixels (Format_ARGB32_Premultiplied, rows
    // of width * 4 bytes) over the provider's memory, or a null image where
    // it has none to give. The memory stays valid as long as the image does.
    virtual QImage Provide(int width, int height) = 0;
};

class Picture {
public:
    Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // A picture without pixels (a zero width or height) reads back as 0 x 0;
    // the sizes set are kept, so that setting a width and then a height works.
    int32_t Width() const { return HasPixels() ? width_ : 0; }
    int32_t Height() const { return HasPixels() ? height_ : 0; }
    // A new size gives a picture of that many columns and rows, all white;
    // setting the current size again keeps the pixels. Negative sizes count as 0.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);

    // Where the picture's drawing goes: its own image canvas, or the canvas
    // attached in its place (a recorder, for tests and traces). A packed
    // picture is unpacked first, so that the drawing lands on its pixels.
    platform::Canvas& Canvas()
    {
        Unpack();
        return attached_ ? *attached_ : canvas_;
    }
    platform::Canvas& OwnCanvas()
    {
        Unpack();
        return canvas_;
    }
    void AttachCanvas(platform::Canvas* canvas) { attached_ = canvas; }

    // Copies the whole source onto the whole picture, stretching (nearest
    // pixel) when the sizes differ; equal sizes make it one plain copy. When
    // this picture was last copied from the same source, and the source has
    // not changed since, only what has been drawn here since that copy is
    // copied again: the hands picture, made from the face once a second, takes
    // back only where the last hands were.
    // Returns the area it rewrote.
    ChangedArea CopyFrom(const Picture& source);

    // What has been drawn on the picture since it was last copied onto.
    const ChangedArea& Drawn() const { return changes_.drawn; }
    // How many drawing calls the picture's log holds: those since it was
    // last copied onto or last filled whole.
    size_t LoggedCalls() const { return changes_.marks.size(); }

    // Where the picture now differs from what it was before its last copy:
    // after a copy that took back only the last drawings, the areas of the
    // drawings that differ from the last ones, call by call in order (a
    // pixel that no differing call touched went through the same calls on
    // the same source pixel); after any other copy, the whole picture.
    ChangedArea ChangedSinceCopy() const;

    // A redraw over the source: the drawing that follows BeginRedraw is
    // noted, not drawn, until FinishRedraw, which compares it call by call
    // with the drawing before, takes back the source and draws again only
    // where a call differs, and returns that area (ChangedSinceCopy). The
    // pixels come out as CopyFrom and the same drawing would leave them. When
    // the picture was not last copied from the same, unchanged source,
    // BeginRedraw copies it whole, the drawing goes on as usual and
    // FinishRedraw returns the whole picture.
    void BeginRedraw(const Picture& source);
    ChangedArea FinishRedraw();

    // From the next new size on, the pixels are kept in the memory this
    // provider gives (nullptr: the picture's own).
    void SetPixelMemory(PixelMemory* memory) { memory_ = memory; }

    // Cuts the picture to the ellipse inscribed in it, as a window with an
    // alpha channel shows it: a pixel the ellipse covers whole keeps its
    // colour, one outside it becomes transparent, and one on its rim takes
    // the share of it that the ellipse covers (premultiplied).
    void CutToEllipse();

    // The device pixels per window pixel the image is marked with: the
    // picture is drawn at the window's device-pixel size and shown at its size.
    void SetDevicePixelRatio(double ratio);
    double DevicePixelRatio() const { return ratio_; }

    // Keeps the pixels packed row by row in runs of one colour (PackedRows.h)
    // and lets the full-size image go: a picture that is only read from, as
    // the face is by the hands picture, then takes a small part of the
    // memory. It copies onto other pictures as before; drawing on it, cutting
    // it or copying onto it unpacks it again. Neither changes a pixel.
    void Pack();
    bool Packed() const { return !packed_.Empty(); }

    // The pixels; a null image while the picture has no pixels or is packed.
    const QImage& Image() const { return image_; }
    // The pixels as an image of their own, packed or not.
    QImage ToImage() const;

private:
    bool HasPixels() const { return !image_.isNull() || Packed(); }
    void Resize(int32_t width, int32_t height);
    void Unpack();
    // Copies the source's pixels within area, at the same places.
    void CopyArea(const Picture& source, const ChangedArea& area);
    void EndDeferring();

    int32_t width_ = 0;
    int32_t height_ = 0;
    double ratio_ = 1.0;
    QImage image_;
    PackedRows packed_;  // while packed, in place of the image
    PictureChanges changes_;
    // The source of the last copy, its version then, and the drawing before it.
    IncrementalRedraw lastCopy_;
    const Picture* redrawFrom_ = nullptr;  // while a redraw is under way
    platform::ImageCanvas canvas_;
    platform::Canvas* attached_ = nullptr;
    PixelMemory* memory_ = nullptr;
};

}  // namespace platform
