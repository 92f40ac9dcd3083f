/*
 * Converts between UTF-8 and UTF-16 and compares UTF-8 names regardless of case, using fixed
 * ranges instead of the locale. Malformed input never stops a conversion: what cannot be decoded
 * becomes U+FFFD. The comparison reads through the same decoder as the conversion, then folds each
 * code point with Upper.
 */
#include "TextEncoding.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i` and moves past it; a malformed sequence yields
// U+FFFD and moves past its first byte only.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    // Where char is signed, a byte such as 0xC3 would be negative and pass for ASCII in the test
    // below; the cast prevents that.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    // `smallest` is the least value that needs this length, so an overlong form like C0 80 (value
    // 0, below 0x80) is refused later. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is U+00E9.
    if ((lead & 0xE0) == 0xC0) length = 2, point = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, point = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, point = lead & 0x07, smallest = 0x10000;
    // Length 0 means a stray continuation byte or an impossible lead. The size test must come
    // before the loop, which reads the following bytes unchecked.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Moving one byte only keeps what follows: C3 41 gives U+FFFD, then "A".
            ++i;
            return kReplacement;
        }
        point = point << 6 | (byte(i + k) & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return point;
}

void AppendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | point >> 6);
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | point >> 12);
        out += char(0x80 | (point >> 6 & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | point >> 18);
        out += char(0x80 | (point >> 12 & 0x3F));
        out += char(0x80 | (point >> 6 & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// The upper-case partner of a letter that has a simple one, else the letter.
char32_t Upper(char32_t c)
{
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;                  // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {                                             // Latin Extended-A
        // Pairs are neighbours here, but which one is lower case changes: U+0101 goes to U+0100,
        // while in these two runs U+013A goes to U+0139.
        const bool evenIsLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // The odd-even rule would turn U+0131 into U+0130 and U+0149 into U+0148, which are not
        // their partners.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (evenIsLower ? (c & 1) == 0 : (c & 1) == 1) return c - 1;
        return c;
    }
    // Final sigma is left out, since 0x3C2 - 0x20 is 0x3A2, which is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;                // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                              // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;                            // full-width Latin
    return c;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t point = DecodeUtf8(text, i);
        if (point < 0x10000) {
            out += char16_t(point);
        } else {
            // U+1F600 less 0x10000 is 0xF600: the top ten bits give D83D, the low ten DE00.
            out += char16_t(0xD800 + ((point - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t point = text[i];
        // Only a high surrogate directly followed by a low one is joined; one alone, or last in
        // the text, becomes U+FFFD below.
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

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b) return true;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (Upper(DecodeUtf8(a, i)) != Upper(DecodeUtf8(b, j))) return false;
    }
    // Both must be used up, or "ab" would equal "ABC".
    return i == a.size() && j == b.size();
}

}  // namespace platform
