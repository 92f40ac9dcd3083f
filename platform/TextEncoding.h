#pragma once
// UTF-8, the program's texts, and UTF-16, the registry's (the Windows registry
// keeps texts and names in UTF-16; a registry export file is UTF-16LE), with
// the registry's way of comparing names.

#include <string>
#include <string_view>

namespace platform {

// Malformed UTF-8 (a stray continuation byte, a cut-off sequence, an overlong
// form, a surrogate) becomes U+FFFD, one per bad byte sequence.
std::u16string Utf8ToUtf16(std::string_view text);

// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Names compared as the registry compares key and value names: without regard
// to case, for the letters that have a simple upper-case partner (Latin, Greek,
// Cyrillic, the full-width Latin letters).
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
