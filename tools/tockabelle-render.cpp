// tockabelle-render: draws the clock's picture for one moment to a PNG file,
// with the same picture code as the clock, and can trace every canvas call.
// Runs without a display.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <QGuiApplication>
#include <QImage>

#include "core/picture/RecordingCanvas.h"
#include "core/system/LocalTime.h"
#include "picture/VobiGraph.h"

namespace {

// The defaults named here are set in Options and ParseArguments; change them together.
constexpr const char* kUsage =
    "usage: tockabelle-render [--size WxH] [--time HH:MM:SS] [--head-color 0xBBGGRR] [--second-hand 0|1] "
    "[--ticks 0|1] [--smooth 0|1] [--move-eyes 0|1] [--trace] [--transparent] [--output FILE.png] "
    "(defaults: 256x256, the current local time, blue head, second hand on, no marks, not smooth, "
    "pupils drawn, output tockabelle.png in the current directory; W and H from 1 to 8192; "
    "--transparent: outside the ellipse transparent, as the clock window is cut)";

struct Options {
    int32_t width = 256;
    int32_t height = 256;
    // Empty means the current local time, read only when drawing starts.
    std::optional<platform::LocalTimeRecord> time;
    TConfig config;
    bool trace = false;
    bool transparent = false;
    std::string output = "tockabelle.png";
};

// Not derived from std::exception, so main can tell a bad command line (exit status 2) from a
// failed drawing (1).
struct UsageError {
    std::string message;
};

// A decimal number of 1 to maxDigits digits, nothing else.
std::optional<long> Decimal(std::string_view text, size_t maxDigits)
{
    // The digit limit also keeps `value` from overflowing; callers ask for at most 5 digits, so
    // 99999 is the largest result.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Takes a lower-case x only: "640x480" splits at index 3 into 640 and 480. A second x fails as a
// non-digit. The options change only once both numbers have passed.
bool ParseSize(std::string_view text, Options& options)
{
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto w = Decimal(text.substr(0, x), 5);
    const auto h = Decimal(text.substr(x + 1), 5);
    if (!w || !h || *w < 1 || *w > 8192 || *h < 1 || *h > 8192) return false;
    options.width = int32_t(*w);
    options.height = int32_t(*h);
    return true;
}

bool ParseTime(std::string_view text, Options& options)
{
    // The length and both colons are fixed, so each part has exactly two digits: "09:05:30" passes
    // and "9:05:30" does not.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    const auto h = Decimal(text.substr(0, 2), 2);
    const auto m = Decimal(text.substr(3, 2), 2);
    const auto s = Decimal(text.substr(6, 2), 2);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return false;
    options.time = platform::TimeOfDay(uint16_t(*h), uint16_t(*m), uint16_t(*s));
    return true;
}

bool ParseColor(std::string_view text, Options& options)
{
    // 0x and one to six hex digits, so the value never exceeds 0xFFFFFF.
    if (text.size() < 3 || text.size() > 8 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    TColor value = 0;
    for (char c : text.substr(2)) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Each digit moves the earlier ones up four bits: "0x1F" goes from 1 to 1 * 16 + 15 = 31.
        value = value * 16 + TColor(digit);
    }
    options.config.HeadColor = value;
    return true;
}

// On any text but 0 or 1 the field keeps its value.
bool ParseSwitch(std::string_view text, bool& field)
{
    if (text != "0" && text != "1") return false;
    field = text == "1";
    return true;
}

// Accepts both "--name=value" and "--name value"; a repeated option takes its last value. The
// first bad argument ends the parse with a UsageError.
Options ParseArguments(int argc, char** argv)
{
    Options options;
    // The clock's default record.
    options.config.SecondHand = true;
    // Blue is the high byte in this order, so this is pure blue.
    options.config.HeadColor = 0x00FF0000;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--trace") {
            options.trace = true;
            continue;
        }
        if (arg == "--transparent") {
            options.transparent = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // Splits at the first equals sign, so a file name may contain more of them. The two plain
        // flags were matched whole above, so "--trace=1" ends as an unknown argument.
        if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool known = name == "--size" || name == "--time" || name == "--head-color" ||
                           name == "--second-hand" || name == "--ticks" || name == "--smooth" ||
                           name == "--move-eyes" || name == "--output";
        // Checked before the value is fetched, so a misspelt last option is reported as unknown
        // rather than as lacking a value.
        if (!known) throw UsageError{"unknown argument '" + std::string(arg) + "'"};
        if (!value) {
            if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
            // Advancing i here keeps the loop from reading the value as an option of its own.
            value = argv[++i];
        }
        bool ok = false;
        if (name == "--size") ok = ParseSize(*value, options);
        else if (name == "--time") ok = ParseTime(*value, options);
        else if (name == "--head-color") ok = ParseColor(*value, options);
        else if (name == "--second-hand") ok = ParseSwitch(*value, options.config.SecondHand);
        else if (name == "--ticks") ok = ParseSwitch(*value, options.config.Ticks);
        else if (name == "--smooth") ok = ParseSwitch(*value, options.config.SmoothMove);
        else if (name == "--move-eyes") ok = ParseSwitch(*value, options.config.MoveEyes);
        else if (name == "--output") {
            ok = !value->empty();
            options.output = std::string(*value);
        }
        if (!ok) throw UsageError{"bad value '" + std::string(*value) + "' for " + std::string(name)};
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help is looked for before any parsing, so it is printed even beside bad arguments, and
    // without starting Qt.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        }
    }
    Options options;
    try {
        options = ParseArguments(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tockabelle-render: %s; %s\n", error.message.c_str(), kUsage);
        return 2;
    }

    // Must come before the application object, which picks its platform plugin when constructed. A
    // platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    try {
        const platform::LocalTimeRecord time = options.time ? *options.time : platform::GetLocalTime();

        TFaceBuffer face;
        THandBuffer hands;
        // Each recorder is built on its buffer's own canvas, but is put in its place only for
        // --trace.
        platform::RecordingCanvas faceTrace(&face.OwnCanvas());
        platform::RecordingCanvas handTrace(&hands.OwnCanvas());
        if (options.trace) {
            face.AttachCanvas(&faceTrace);
            hands.AttachCanvas(&handTrace);
        }

        // The clock's own order for one second: face (and the hands picture
        // sized to it), packed, copy, hands.
        face.DrawFace(options.width, options.height, options.config);
        hands.MatchFace(face);
        // As a window with an alpha channel shows it: the ellipse alone, its
        // rim smoothed.
        if (options.transparent) face.CutToEllipse();
        face.Pack();
        hands.CopyFrom(face);
        hands.DrawHands(time.hour, time.minute, time.second, options.config);

        if (options.trace) {
            // All face calls come first, then all hand calls. They are printed before the save, so
            // the trace appears even if the file cannot be written.
            for (const std::string& line : faceTrace.Lines()) std::printf("%s\n", line.c_str());
            for (const std::string& line : handTrace.Lines()) std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
        // RGB32 has no alpha channel, so without --transparent the file is opaque throughout.
        const QImage picture =
            options.transparent ? hands.Image() : hands.Image().convertToFormat(QImage::Format_RGB32);
        // The format is named outright, so the file is a PNG whatever its extension.
        if (!picture.save(QString::fromStdString(options.output), "PNG")) {
            std::fprintf(stderr, "tockabelle-render: cannot write %s\n", options.output.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tockabelle-render: %s\n", error.what());
        return 1;
    }
    return 0;
}
