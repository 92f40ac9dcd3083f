#pragma once
// A canvas that records every drawing call with its integer arguments and the
// pen and brush it draws with, and can pass each call on to another canvas, so
// that a picture is drawn and traced at once.

#include <string>
#include <vector>

#include "Canvas.h"

namespace platform {

class RecordingCanvas final : public Canvas {
public:
    enum class Kind { FillRect, Ellipse, Arc, Line };

    // One drawing call. A line runs from (x1, y1) to (x2, y2); the boxes are
    // given by their two corners as passed. Fields a call does not use keep the
    // canvas's state at the time.
    struct Call {
        Kind kind;
        int32_t x1, y1, x2, y2;
        Color pen;
        int32_t width;
        Color brush;
        bool operator==(const Call&) const = default;
    };

    explicit RecordingCanvas(Canvas* inner = nullptr) : inner_(inner) {}

    void SetPenColor(Color color) override;
    void SetPenWidth(int32_t width) override;
    void SetBrushColor(Color color) override;
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t startX, int32_t startY, int32_t endX, int32_t endY) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;

    const std::vector<Call>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }

    // The trace line of a call, colours as 8 lowercase hex digits:
    //   fillrect X1 Y1 X2 Y2 brush=CCCCCCCC
    //   ellipse X1 Y1 X2 Y2 pen=CCCCCCCC width=W brush=CCCCCCCC
    //   arc X1 Y1 X2 Y2 pen=CCCCCCCC width=W
    //   line X1 Y1 X2 Y2 pen=CCCCCCCC width=W
    static std::string Format(const Call& call);
    std::vector<std::string> Lines() const;

private:
    void Record(Kind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    Canvas* inner_;
    std::vector<Call> calls_;
    // The same start state as a fresh image canvas: black pen one pixel wide, white brush.
    Color pen_ = 0x00000000;
    int32_t width_ = 1;
    Color brush_ = 0x00FFFFFF;
    int32_t penX_ = 0;
    int32_t penY_ = 0;
};

}  // namespace platform
