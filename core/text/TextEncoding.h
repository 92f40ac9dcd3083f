#pragma once
// UTF-8, the program's texts, and UTF-16, the registry's (the Windows registry
// keeps texts and names in UTF-16; a registry export file is UTF-16LE), with
// the registry's way of comparing names. Both registry backends take their
// conversions and their case folding from here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Malformed UTF-8 (a stray continuation byte, a cut-off sequence, an overlong
// form, a surrogate) becomes U+FFFD, one per byte that starts no well-formed
// sequence.
std::u16string Utf8ToUtf16(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The same over bytes in UTF-16LE, as a registry export file and REG_SZ data
// hold them: up to the first NUL unit when `stopAtNul`; an odd last byte is
// not read.
std::string Utf16LeToUtf8(std::string_view bytes, bool stopAtNul);
// With the terminating NUL, as REG_SZ is stored.
std::vector<uint8_t> Utf8ToUtf16Le(std::string_view text);

// The code point of the well-formed UTF-8 sequence at text[i]; i moves past
// it. Nothing (and i stays) when the bytes there are not well-formed UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i);
void AppendUtf8(std::string& out, char32_t code);

// The text with every byte that starts no well-formed UTF-8 sequence replaced
// by U+FFFD, so that only readable text goes on.
std::string ValidUtf8(std::string_view text);

// The text with letters folded to lower case, as the registry compares key
// and value names: the letters that have a simple one-letter partner (Latin-1,
// Latin Extended-A, Greek, Cyrillic, the full-width Latin letters); nothing
// turns into several letters ("ß" is not "ss"). Bytes that are not UTF-8
// stay as they are. Two names are the same when their folds are.
std::string FoldCase(std::string_view text);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

#ifdef _WIN32
// The wide-character calls of Windows take UTF-16 in wchar_t, with the same
// replacements as above.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
#endif

}  // namespace platform
