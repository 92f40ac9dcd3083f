/*
 * Converts between UTF-8 and UTF-16 and folds letters for comparing names. UTF-8 is read through
 * NextCodePoint, which leaves the index in place on malformed bytes, so each caller steps over one
 * byte itself; otherwise its loop would never end. The conversions turn such a byte into U+FFFD,
 * while FoldCase keeps it. The UTF-16LE functions only join or split bytes and leave the rest to
 * the UTF-16 ones.
 */
#include "TextEncoding.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i`, moving past it; a malformed sequence yields U+FFFD
// and moves past its first byte only.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    if (const std::optional<char32_t> code = NextCodePoint(text, i)) return *code;
    ++i;
    return kReplacement;
}

void AppendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out += char16_t(code);
    } else {
        // Above U+FFFF the code is split into two surrogates of ten bits each: U+1F600 less
        // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
        out += char16_t(0xD800 + ((code - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
}

// The lower-case partner of a letter that has a simple one, else the letter.
char32_t FoldLetter(char32_t c)
{
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c < 0xC0) return c;
    if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;  // Latin-1, without '×'
    // Its partner lies back in Latin-1, so it must be caught before the pair rule below, which
    // would give 0x179.
    if (c == 0x178) return 0xFF;                      // 'Ÿ'
    if (c >= 0x100 && c <= 0x17F) {                   // Latin Extended-A: pairs, upper case first
        // These have no simple partner in this block; without the exception the even 0x130 and
        // 0x138 would turn into their neighbours.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // In these two runs the upper-case letter is the odd one (0x139 becomes 0x13A), elsewhere
        // the even one (0x100 becomes 0x101).
        const bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c & 1) == (oddIsUpper ? 1u : 0u) ? c + 1 : c;
    }
    // 0x3A2 is a gap in the Greek capitals; adding 0x20 would turn it into the final sigma, 0x3C2.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;                // Cyrillic
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;  // full-width Latin
    return c;
}

}  // namespace

// The index must be below text.size(), as the first byte is read unchecked. It moves only once the
// whole sequence has passed the tests.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return char32_t(text[i++]);
    std::size_t length;
    char32_t code;
    // The high bits of the first byte give the length, its low bits the top of the code. A stray
    // continuation byte (10xxxxxx) matches no pattern.
    if ((c & 0xE0) == 0xC0) length = 2, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) length = 3, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) length = 4, code = c & 0x07;
    else return std::nullopt;
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (next & 0x3F);
    }
    // The smallest code that needs each length, indexed by length. The bytes C0 80 decode to 0,
    // below 0x80, and are refused as overlong.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    i += length;
    return code;
}

// Encodes the code unchecked, surrogates included, so callers replace those first.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) AppendUtf16(out, DecodeUtf8(text, i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        // A high surrogate counts only with a low one right after it; the pair is then taken
        // together. Any other surrogate falls to the branch below and is replaced alone.
        if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (point >= 0xD800 && point <= 0xDFFF) {
            point = kReplacement;
        }
        AppendUtf8(out, point);
    }
    return out;
}

#ifdef _WIN32
std::wstring Utf8ToWide(std::string_view text)
{
    const std::u16string units = Utf8ToUtf16(text);
    // wchar_t has 16 bits on Windows, so each unit is copied unchanged.
    return std::wstring(units.begin(), units.end());
}

std::string WideToUtf8(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }
#endif

std::string Utf16LeToUtf8(std::string_view bytes, bool stopAtNul)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first. The casts to unsigned char keep a byte of 0x80 or more from being
        // sign-extended into the other half.
        const auto unit = char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0 && stopAtNul) break;
        units += unit;
    }
    // Converted only when all units are collected, because a surrogate pair spans two of them.
    return Utf16ToUtf8(units);
}

std::vector<uint8_t> Utf8ToUtf16Le(std::string_view text)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2 + 2);
    for (const char16_t unit : units) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::string ValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // On success the index stands just past the sequence, so the bytes from start are copied
        // without encoding them again.
        if (NextCodePoint(text, i)) {
            valid.append(text.substr(start, i - start));
        } else {
            AppendUtf8(valid, kReplacement);
            ++i;
        }
    }
    return valid;
}

std::string FoldCase(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::optional<char32_t> code = NextCodePoint(text, i)) {
            AppendUtf8(folded, FoldLetter(*code));
        } else {
            folded += text[i++];  // not text: compared as it is
        }
    }
    return folded;
}

// Equal bytes settle it without building two folded copies.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return a == b || FoldCase(a) == FoldCase(b); }

}  // namespace platform
