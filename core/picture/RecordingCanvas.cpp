/*
 * Keeps its own copy of the pen, brush and position, so that every recorded call is complete in
 * itself. Each method updates that state or the record first, then forwards the same arguments to
 * the inner canvas if there is one. Lines later turns the records into text through Format, in
 * drawing order.
 */
#include "RecordingCanvas.h"

#include <cstdio>

namespace platform {

void RecordingCanvas::SetPenColor(Color color)
{
    pen_ = color;
    if (inner_) inner_->SetPenColor(color);
}

void RecordingCanvas::SetPenWidth(int32_t width)
{
    width_ = width;
    if (inner_) inner_->SetPenWidth(width);
}

void RecordingCanvas::SetBrushColor(Color color)
{
    brush_ = color;
    if (inner_) inner_->SetBrushColor(color);
}

void RecordingCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Record(Kind::FillRect, x1, y1, x2, y2);
    if (inner_) inner_->FillRect(x1, y1, x2, y2);
}

void RecordingCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Record(Kind::Ellipse, x1, y1, x2, y2);
    if (inner_) inner_->Ellipse(x1, y1, x2, y2);
}

void RecordingCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          int32_t startX, int32_t startY, int32_t endX, int32_t endY)
{
    // Just the box is recorded; the start and end points go to the inner canvas alone.
    Record(Kind::Arc, x1, y1, x2, y2);
    if (inner_) inner_->Arc(x1, y1, x2, y2, startX, startY, endX, endY);
}

void RecordingCanvas::MoveTo(int32_t x, int32_t y)
{
    penX_ = x;
    penY_ = y;
    if (inner_) inner_->MoveTo(x, y);
}

void RecordingCanvas::LineTo(int32_t x, int32_t y)
{
    // Recorded before the position moves on: MoveTo(1, 2), LineTo(5, 6), LineTo(9, 6) gives 1 2 5
    // 6, then 5 6 9 6.
    Record(Kind::Line, penX_, penY_, x, y);
    penX_ = x;
    penY_ = y;
    if (inner_) inner_->LineTo(x, y);
}

void RecordingCanvas::Record(Kind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // The values follow the field order of Call, so the two must change together.
    calls_.push_back(Call{kind, x1, y1, x2, y2, pen_, width_, brush_});
}

std::string RecordingCanvas::Format(const Call& call)
{
    // The longest line, an ellipse with every number at 11 characters, takes 101 characters and
    // the terminator.
    char text[160];
    const char* name = "";
    switch (call.kind) {
    case Kind::FillRect: name = "fillrect"; break;
    case Kind::Ellipse: name = "ellipse"; break;
    case Kind::Arc: name = "arc"; break;
    case Kind::Line: name = "line"; break;
    }
    int n = std::snprintf(text, sizeof text, "%s %d %d %d %d", name, call.x1, call.y1, call.x2, call.y2);
    // n leaves out the terminator, so the second part overwrites it and continues the same line.
    const auto rest = sizeof text - size_t(n);
    switch (call.kind) {
    case Kind::FillRect:
        std::snprintf(text + n, rest, " brush=%08x", call.brush);
        break;
    case Kind::Ellipse:
        std::snprintf(text + n, rest, " pen=%08x width=%d brush=%08x", call.pen, call.width, call.brush);
        break;
    case Kind::Arc:
    case Kind::Line:
        std::snprintf(text + n, rest, " pen=%08x width=%d", call.pen, call.width);
        break;
    }
    return text;
}

std::vector<std::string> RecordingCanvas::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const Call& call : calls_) lines.push_back(Format(call));
    return lines;
}

}  // namespace platform
