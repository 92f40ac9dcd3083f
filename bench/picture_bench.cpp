// What the clock's pictures cost: drawing the face, which happens only at
// start, after a resize and after the settings dialog; and the work of one
// tick, which happens every second all day: the face copied into the hands
// picture, the hands drawn over it, and the result painted into the window's
// backing image the way the clock window's paint handler does it. Beside the
// tick runs one plain copy of a picture of the same size, the floor a tick is
// measured against: a tick makes two whole-picture copies, so it can never cost
// less than about twice one copy. After the runs a table gives tick / copy for
// every size.
//
//   build/bin/picture_bench                               all of it
//   build/bin/picture_bench --benchmark_filter=Tick       one group
//   build/bin/picture_bench --benchmark_repetitions=5     medians of 5 runs

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "picture/VobiGraph.h"

namespace {

const std::vector<int64_t> Sides = {50, 256, 1024, 2048};

// The two pictures at side x side with the face drawn, as after the window's
// creation, with the settings a new store starts with.
struct Pictures {
    const TConfig config = DefaultConfig();
    TFaceBuffer face;
    THandBuffer hands;

    explicit Pictures(int side)
    {
        face.DrawFace(side, side, config);
        hands.MatchFace(face);
        // As the clock keeps it: packed, read only where the hands leave it.
        face.Pack();
    }
};

// A time that moves on by one second per call, so that the hands sweep every
// direction (slanted hands cover more rows than upright ones).
struct Seconds {
    int count = 0;
    void Next(uint16_t& h, uint16_t& m, uint16_t& s)
    {
        ++count;
        s = uint16_t(count % 60);
        m = uint16_t(count / 60 % 60);
        h = uint16_t(count / 3600 % 24);
    }
};

// The window's backing image where Qt paints the window (Wayland, the direct
// push switched off): a translucent window's backing store holds
// premultiplied ARGB pixels. On X11 the server reads the hands picture
// itself and this copy is not made.
QImage WindowImage(int side)
{
    QImage window(side, side, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::gray);
    return window;
}

// The window's share of a tick where Qt paints it: the changed rectangles of
// the hands picture copied to the window's pixels.
void PaintWindow(QImage& window, const platform::Picture& hands, const platform::ChangedArea& area)
{
    const QImage& picture = hands.Image();
    for (const platform::PixelRect& rect : area.Rects()) {
        const size_t bytes = size_t(rect.width) * 4;
        for (int row = rect.y; row < rect.y + rect.height; ++row)
            std::memcpy(window.scanLine(row) + rect.x * 4, picture.constScanLine(row) + rect.x * 4, bytes);
    }
}

void SetBytes(benchmark::State& state, int side, int copiesPerIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4 * copiesPerIteration);
}

void BM_DrawFace(benchmark::State& state)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    for (auto _ : state) {
        pictures.face.DrawFace(side, side, pictures.config);
        benchmark::ClobberMemory();
    }
}

// Brings the hands picture to each next second with redraw, which returns
// where the picture changed, and paints the window there.
template <class Redraw>
void RunTicks(benchmark::State& state, Redraw redraw)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    QImage window = WindowImage(side);
    Seconds clock;
    uint16_t h = 0, m = 0, s = 0;
    for (auto _ : state) {
        clock.Next(h, m, s);
        PaintWindow(window, pictures.hands, redraw(pictures, h, m, s));
        benchmark::ClobberMemory();
    }
    SetBytes(state, side, 2);
}

// The clock's tick: the face taken back and the hands drawn again only
// where a hand moved.
void BM_Tick(benchmark::State& state)
{
    RunTicks(state, [](Pictures& pictures, uint16_t h, uint16_t m, uint16_t s) {
        pictures.hands.BeginRedraw(pictures.face);
        pictures.hands.DrawHands(h, m, s, pictures.config);
        return pictures.hands.FinishRedraw();
    });
}

// The tick as it was before redraws kept to where a hand moved: the face
// taken back where all the last hands were, and all hands drawn again.
void BM_TickAllHands(benchmark::State& state)
{
    RunTicks(state, [](Pictures& pictures, uint16_t h, uint16_t m, uint16_t s) {
        pictures.hands.CopyFrom(pictures.face);
        pictures.hands.DrawHands(h, m, s, pictures.config);
        return pictures.hands.ChangedSinceCopy();
    });
}

// The same tick with both copies whole: the face is copied from one of two
// equal face pictures by turns, so the hands picture cannot take back only
// where the last hands were. This is the tick as the rasteriser alone makes it.
void BM_TickWholeCopies(benchmark::State& state)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    TFaceBuffer otherFace;
    otherFace.DrawFace(side, side, pictures.config);
    otherFace.Pack();
    const TFaceBuffer* faces[2] = {&pictures.face, &otherFace};
    QImage window = WindowImage(side);
    Seconds clock;
    uint16_t h = 0, m = 0, s = 0;
    for (auto _ : state) {
        clock.Next(h, m, s);
        pictures.hands.CopyFrom(*faces[clock.count % 2]);
        pictures.hands.DrawHands(h, m, s, pictures.config);
        PaintWindow(window, pictures.hands, platform::ChangedArea::Whole(side, side));
        benchmark::ClobberMemory();
    }
    SetBytes(state, side, 2);
}

// One plain copy of a picture of the same size: every byte of it, the floor
// of each of the tick's two copies.
void BM_Copy(benchmark::State& state)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    const QImage source = pictures.face.ToImage();
    QImage target = source.copy();
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), size_t(target.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    SetBytes(state, side, 1);
}

// The tick's parts one by one, to show where its time goes.
void BM_DrawHands(benchmark::State& state)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    pictures.hands.CopyFrom(pictures.face);
    Seconds clock;
    uint16_t h = 0, m = 0, s = 0;
    for (auto _ : state) {
        clock.Next(h, m, s);
        pictures.hands.DrawHands(h, m, s, pictures.config);
        benchmark::ClobberMemory();
    }
}

void BM_PaintWindow(benchmark::State& state)
{
    const int side = int(state.range(0));
    Pictures pictures(side);
    pictures.hands.CopyFrom(pictures.face);
    QImage window = WindowImage(side);
    for (auto _ : state) {
        PaintWindow(window, pictures.hands, platform::ChangedArea::Whole(side, side));
        benchmark::ClobberMemory();
    }
    SetBytes(state, side, 1);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int64_t side : Sides) b->Arg(side);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DrawFace)->Apply(Sizes);
BENCHMARK(BM_Tick)->Apply(Sizes);
BENCHMARK(BM_TickAllHands)->Apply(Sizes);
BENCHMARK(BM_TickWholeCopies)->Apply(Sizes);
BENCHMARK(BM_Copy)->Apply(Sizes);
BENCHMARK(BM_DrawHands)->Apply(Sizes);
BENCHMARK(BM_PaintWindow)->Apply(Sizes);

// The console report, followed by the table of tick / copy. With repetitions
// the medians are compared; otherwise the single runs. CPU time, not wall
// time: on a shared machine a run that waits for the processor would
// otherwise count the wait.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.str();
            if (median || !medians_.count(name)) {
                (median ? medians_ : singles_)[name] = run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nCPU time per call; tick / copy is the tick's cost in plain copies of the picture.\n");
        std::printf("%-11s %10s %10s %12s %16s %18s\n", "size", "copy (us)", "tick (us)", "tick / copy",
                    "whole-copy tick", "whole-copy / copy");
        for (int64_t side : Sides) {
            const std::string arg = "/" + std::to_string(side);
            const double copy = Time("BM_Copy" + arg), tick = Time("BM_Tick" + arg);
            const double whole = Time("BM_TickWholeCopies" + arg);
            if (copy <= 0) continue;
            std::printf("%4lld x %-4lld %10.2f %10.2f %12.2f %16.2f %18.2f\n", static_cast<long long>(side),
                        static_cast<long long>(side), copy, tick, tick / copy, whole, whole / copy);
        }
    }

private:
    double Time(const std::string& name) const
    {
        if (auto it = medians_.find(name); it != medians_.end()) return it->second;
        if (auto it = singles_.find(name); it != singles_.end()) return it->second;
        return 0;
    }

    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
