#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QPainter>

namespace platform {

namespace {

// Antialiased edges keep the round face and the slanted hands smooth at every
// size the window allows; the pixel boxes handed in stay the same either way.
constexpr bool kAntialias = true;

QRectF CentreBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The path through the centres of the box's outermost pixels.
    const double left = std::min(x1, x2) + 0.5;
    const double top = std::min(y1, y2) + 0.5;
    const double width = std::max(std::abs(double(x2) - x1) - 1.0, 0.0);
    const double height = std::max(std::abs(double(y2) - y1) - 1.0, 0.0);
    return QRectF(left, top, width, height);
}

void Prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing, kAntialias);
}

}  // namespace

QColor ToQColor(Color color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Color FromQRgb(QRgb rgb)
{
    return Color(qRed(rgb)) | (Color(qGreen(rgb)) << 8) | (Color(qBlue(rgb)) << 16);
}

ImageCanvas::ImageCanvas(QImage& image)
    : image_(image), pen_(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), brush_(Qt::white)
{
}

void ImageCanvas::SetPenColor(Color color) { pen_.setColor(ToQColor(color)); }

void ImageCanvas::SetPenWidth(int32_t width)
{
    // Widths below one still draw one pixel wide.
    pen_.setWidth(std::max(width, 1));
}

void ImageCanvas::SetBrushColor(Color color) { brush_ = ToQColor(color); }

void ImageCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (image_.isNull()) return;
    QPainter painter(&image_);
    painter.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                           QSize(std::abs(x2 - x1), std::abs(y2 - y1))),
                     brush_);
}

void ImageCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (image_.isNull()) return;
    QPainter painter(&image_);
    Prepare(painter);
    painter.setPen(pen_);
    painter.setBrush(brush_);
    painter.drawEllipse(CentreBox(x1, y1, x2, y2));
}

void ImageCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    if (image_.isNull()) return;
    const QRectF box = CentreBox(x1, y1, x2, y2);
    QPainter painter(&image_);
    Prepare(painter);
    painter.setPen(pen_);
    painter.setBrush(Qt::NoBrush);
    if (startX == endX && startY == endY) {
        painter.drawEllipse(box);
        return;
    }
    // Angles of the two radials, measured on the ellipse scaled to a circle
    // (counter-clockwise from three o'clock, as Qt counts them).
    const QPointF centre = box.center();
    const double rx = std::max(box.width() / 2, 0.5);
    const double ry = std::max(box.height() / 2, 0.5);
    auto angle = [&](int32_t x, int32_t y) {
        return std::atan2(-(y + 0.5 - centre.y()) / ry, (x + 0.5 - centre.x()) / rx) * 180.0 / std::numbers::pi;
    };
    double span = angle(endX, endY) - angle(startX, startY);
    while (span <= 0) span += 360.0;
    painter.drawArc(box, int(std::lround(angle(startX, startY) * 16)), int(std::lround(span * 16)));
}

void ImageCanvas::MoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y;
}

void ImageCanvas::LineTo(int32_t x, int32_t y)
{
    if (!image_.isNull()) {
        QPainter painter(&image_);
        Prepare(painter);
        painter.setPen(pen_);
        painter.drawLine(QPointF(penX_ + 0.5, penY_ + 0.5), QPointF(x + 0.5, y + 0.5));
    }
    penX_ = x;
    penY_ = y;
}

Picture::Picture() : canvas_(image_) {}

void Picture::SetWidth(int32_t width) { Resize(std::max(width, 0), height_); }

void Picture::SetHeight(int32_t height) { Resize(width_, std::max(height, 0)); }

void Picture::Resize(int32_t width, int32_t height)
{
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (width == 0 || height == 0) {
        image_ = QImage();
        return;
    }
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
}

void Picture::CopyFrom(const Picture& source)
{
    if (&source == this || image_.isNull() || source.image_.isNull()) return;
    if (source.width_ == width_ && source.height_ == height_) {
        std::memcpy(image_.bits(), source.image_.constBits(), size_t(image_.sizeInBytes()));
        return;
    }
    QPainter painter(&image_);
    painter.drawImage(QRect(0, 0, width_, height_), source.image_);
}

}  // namespace platform
