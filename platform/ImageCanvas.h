#pragma once
// The canvas that paints a picture's QImage: it notes every drawing call in
// the picture's log (DrawingLog.h) and draws it with the span rasteriser
// (SpanRasteriser.h), or, while a redraw is deferred, only notes it.

#include <cstdint>
#include <initializer_list>

#include <QColor>
#include <QImage>
#include <QRegion>

#include "core/picture/Canvas.h"
#include "core/picture/ChangedArea.h"
#include "core/picture/DrawingLog.h"
#include "core/picture/SpanRasteriser.h"

namespace platform {

// 0x00BBGGRR <-> QColor: the canvas's pens and brushes, the settings
// dialog's colour chooser.
QColor ToQColor(Color color);
Color FromQColor(const QColor& color);
QRect ToQRect(const PixelRect& rect);
QRegion ToRegion(const ChangedArea& area);

// Paints a QImage, antialiased. Pixel (x, y) is the unit square whose centre
// is (x + 0.5, y + 0.5); lines and outlines run through pixel centres, and a
// box from (x1, y1) to (x2, y2) puts its outline through the centres of the
// columns x1 and x2 - 1 and the rows y1 and y2 - 1.
class ImageCanvas final : public Canvas {
public:
    // With changes given, every drawing is noted there.
    explicit ImageCanvas(QImage& image, PictureChanges* changes = nullptr);

    void SetPenColor(Color color) override;
    void SetPenWidth(int32_t width) override;
    void SetBrushColor(Color color) override;
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t startX, int32_t startY, int32_t endX, int32_t endY) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;

    // While deferred (and noting changes), drawing calls are noted, not drawn.
    void Defer(bool deferred) { deferred_ = deferred; }
    // Draws the calls noted since the changes were last cleared, in order,
    // changing only the pixels within clip.
    void DrawNoted(const ChangedArea& clip);

private:
    // Notes a drawing call, its kind and arguments with the pen and brush,
    // and the area it may change; draws it unless deferred.
    void Record(CallKind kind, std::initializer_list<int64_t> arguments);
    // Draws a call; with a clip, only the pixels within it.
    void Draw(const DrawingCall& call, const ChangedArea* clip);
    // The image's pixels, for the rasteriser.
    PixelRows Rows();

    QImage& image_;
    PictureChanges* changes_;
    QRgb pen_ = qRgb(0, 0, 0);
    int32_t penWidth_ = 1;
    QRgb brush_ = qRgb(255, 255, 255);
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    bool deferred_ = false;
};

}  // namespace platform
